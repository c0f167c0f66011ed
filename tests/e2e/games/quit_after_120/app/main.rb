# Quits by itself after 120 ticks; reports what Integer division gives and,
# near the end, the render frame rate (held to the display's by vsync).
def tick args
  $tarvik.log_info("1 / 4 is #{(1 / 4).inspect}") if args.state.tick_count == 0
  $tarvik.log_info("render fps #{args.tarvik.current_framerate_render}") if args.state.tick_count == 110
  $tarvik.request_quit if args.state.tick_count == 120
end
