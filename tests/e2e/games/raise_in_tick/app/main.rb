# Raises in tick 10; any tick after that means the game was not paused.
def tick args
  args.state.marker ||= "state before the raise"
  raise "boom in tick 10" if args.state.tick_count == 10
  $tarvik.log_info("ticked after the raise: #{args.state.tick_count}") if args.state.tick_count > 10
end
