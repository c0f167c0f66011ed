# Run with --eval app/setup.rb, which raises: the game may tick only once a
# fix was saved. Each tick is logged; the game ends itself at tick 5.
def tick args
  $tarvik.log_info("game ticks: #{args.state.tick_count}")
  $tarvik.request_quit if args.state.tick_count == 5
end
