# Ticks until the process is told to stop.
def tick args
  $tarvik.log_info("running") if args.state.tick_count == 30
end
