# Logs one TICKLOG line per tick with everything args.inputs holds and a
# random number, so a recorded run and its replays can be compared line by
# line. Escape quits.
def tick args
  inputs = args.inputs
  keyboard = inputs.keyboard
  mouse = inputs.mouse
  $tarvik.log_info("ready for input") if args.state.tick_count == 30

  down = (keyboard.key_down.truthy_keys - [:char, :raw_key]).sort.join(",")
  held = (keyboard.key_held.truthy_keys - [:char, :raw_key]).sort.join(",")
  up = keyboard.key_up.truthy_keys.sort.join(",")
  click = inputs.click ? inputs.click.map(&:to_i).join(",") : "-"
  wheel = mouse.wheel ? "#{mouse.wheel[:x]},#{mouse.wheel[:y]}" : "-"
  args.state.total ||= 0
  args.state.total += rand(100)
  $tarvik.log_info("TICKLOG #{args.state.tick_count} total=#{args.state.total} down=#{down} held=#{held} up=#{up} " \
                   "mouse=#{mouse.x},#{mouse.y} bits=#{mouse.button_bits} click=#{click} wheel=#{wheel}")
  $tarvik.request_quit if keyboard.key_up.escape
end
