# The required file loads after this one, in the same step (same sdl_tick).
$tarvik.log_info("main.rb loads at sdl_tick #{$tarvik.sdl_tick.inspect}")
require "app/second.rb"
$tarvik.log_info("main.rb done")

def tick args
  $tarvik.log_info("tick sees #{second_file_greeting}") if args.state.tick_count == 0
  $tarvik.request_quit if args.state.tick_count == 5
end
