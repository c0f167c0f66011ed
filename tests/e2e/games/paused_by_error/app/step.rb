def step args
  raise "step breaks at tick 10" if args.state.tick_count == 10
  $tarvik.log_info("stepped #{args.state.tick_count}")
  $tarvik.request_quit if args.state.tick_count == 40
end
