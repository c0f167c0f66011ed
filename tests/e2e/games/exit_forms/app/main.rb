# Run with --eval naming a script that calls `exit`: the game must not tick
# once the script has loaded. Each tick is logged; should the exit be lost,
# the game ends itself at tick 120 (with status 0, which no case expects).
def tick args
  $tarvik.log_info("game ticks: #{args.state.tick_count}")
  $tarvik.request_quit if args.state.tick_count == 120
end
