# A white screen that logs every key and text it is given, reports when
# `args.state.answer` appears, and screenshots itself once the console has
# fully opened and again well after it closed. Escape quits. Every tick it
# also writes what the driver's keys did so far to status.txt, which the
# driver reads at once (log lines reach the output later); the mouse position
# there tells the driver which of its inputs the tick had seen.
def tick args
  state = args.state
  keyboard = args.inputs.keyboard
  args.outputs.solids << { x: 0, y: 0, w: 1280, h: 720, r: 255, g: 255, b: 255 }
  $tarvik.log_info("ready for input") if state.tick_count == 30

  down = keyboard.key_down.truthy_keys - [:char, :raw_key]
  $tarvik.log_info("game key_down #{down.sort.join(',')}") unless down.empty?
  up = keyboard.key_up.truthy_keys - [:char, :raw_key]
  $tarvik.log_info("game key_up #{up.sort.join(',')}") unless up.empty?
  held = keyboard.key_held.truthy_keys - [:char, :raw_key]
  $tarvik.log_info("game key_held #{held.sort.join(",")}") unless held.empty?
  $tarvik.log_info("game text #{args.inputs.text.join.inspect}") unless args.inputs.text.empty?
  if state.answer && !state.answer_reported
    state.answer_reported = true
    $tarvik.log_info("game sees answer #{state.answer}")
  end

  console = $tarvik.console
  if console.current_input_str != state.last_prompt.to_s
    state.last_prompt = console.current_input_str
    $tarvik.log_info("prompt now #{console.current_input_str.inspect}")
  end
  if console.ready? && !state.open_shot
    state.open_shot = true
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shots/open.png" }
    $tarvik.log_info("open shot taken")
  end
  state.closed_at ||= state.tick_count if state.open_shot && !console.visible?
  if state.closed_at && state.tick_count == state.closed_at + 90
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shots/closed.png" }
    $tarvik.log_info("closed shot taken")
  end
  $tarvik.request_quit if keyboard.key_up.escape
  state.quit ||= keyboard.key_up.escape
  $tarvik.write_file("status.txt", "mouse=#{args.inputs.mouse.x.to_i},#{args.inputs.mouse.y.to_i} " \
                                   "console=#{console.visible? ? 'open' : 'closed'} " \
                                   "answer=#{state.answer.inspect} quit=#{state.quit ? 'yes' : 'no'}")
end
