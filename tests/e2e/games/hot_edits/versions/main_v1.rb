# The end-to-end cases save the files of versions/ over the game's own while it runs.
def tick args
  $tarvik.log_info("main v1 tick #{args.state.tick_count}") if args.state.tick_count % 10 == 0
end
