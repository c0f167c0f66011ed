# The end-to-end case rewrites this file while the game runs: "v1" becomes "v2".
def tick args
  $tarvik.log_info("v1 tick #{args.state.tick_count}")
end
