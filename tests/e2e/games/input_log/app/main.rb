# Logs what args.inputs saw in each tick, one line per kind of input, so a
# driver outside the program can compare it with what it sent. Escape quits.
def tick args
  inputs = args.inputs
  keyboard = inputs.keyboard
  mouse = inputs.mouse
  $tarvik.log_info("ready for input") if args.state.tick_count == 30

  down = keyboard.key_down.truthy_keys - [:char, :raw_key]
  $tarvik.log_info("key_down #{down.sort.join(',')} char=#{keyboard.key_down.char.inspect}") unless down.empty?
  up = keyboard.key_up.truthy_keys
  $tarvik.log_info("key_up #{up.sort.join(',')}") unless up.empty?
  $tarvik.log_info("text #{inputs.text.join.inspect}") unless inputs.text.empty?
  $tarvik.log_info("mouse moved to #{mouse.x.to_i},#{mouse.y.to_i}") if mouse.moved
  $tarvik.log_info("click at #{inputs.click.map(&:to_i).join(',')} buttons=#{mouse.button_bits}") if inputs.click
  $tarvik.log_info("mouse up buttons=#{mouse.button_bits}") if mouse.up
  $tarvik.log_info("wheel y=#{mouse.wheel[:y]}") if mouse.wheel
  $tarvik.request_quit if keyboard.key_up.escape
end
