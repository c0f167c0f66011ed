# Logs what args.inputs saw in each tick, one line per kind of input, so a
# driver outside the program can compare it with what it sent. Each line also
# goes to inputs.txt in the game directory at once, so the driver need not
# wait for the log writer. Escape quits.
def note(text)
  $tarvik.log_info(text)
  $tarvik.append_file("inputs.txt", "#{text}\n")
end

def tick args
  inputs = args.inputs
  keyboard = inputs.keyboard
  mouse = inputs.mouse
  note("ready for input") if args.state.tick_count == 30

  down = keyboard.key_down.truthy_keys - [:char, :raw_key]
  note("key_down #{down.sort.join(',')} char=#{keyboard.key_down.char.inspect}") unless down.empty?
  up = keyboard.key_up.truthy_keys
  note("key_up #{up.sort.join(',')}") unless up.empty?
  note("text #{inputs.text.join.inspect}") unless inputs.text.empty?
  note("mouse moved to #{mouse.x.to_i},#{mouse.y.to_i}") if mouse.moved
  note("click at #{inputs.click.map(&:to_i).join(',')} buttons=#{mouse.button_bits}") if inputs.click
  note("mouse up buttons=#{mouse.button_bits}") if mouse.up
  note("wheel y=#{mouse.wheel[:y]}") if mouse.wheel
  $tarvik.request_quit if keyboard.key_up.escape
end
