# A game that would tick: a run with --no-tick must never log this.
def tick args
  $tarvik.log_info("game ticks: #{args.state.tick_count}")
end
