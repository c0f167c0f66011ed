# This file does not compile (the `if` is never closed): a script or a test
# run against the game must fail and name the syntax error.
def tick args
  if args.state.tick_count == 0
    $tarvik.log_info("game ticks")
end
