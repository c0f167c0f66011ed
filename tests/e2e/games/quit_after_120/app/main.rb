# Quits by itself after 120 ticks; reports what Integer division gives.
def tick args
  $tarvik.log_info("1 / 4 is #{(1 / 4).inspect}") if args.state.tick_count == 0
  $tarvik.request_quit if args.state.tick_count == 120
end
