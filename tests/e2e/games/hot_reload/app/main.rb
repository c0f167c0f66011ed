# The end-to-end case rewrites this file while the game runs: "v1" becomes "v2".
# The tick also goes to a file, read by the driver right after its edit: log
# lines reach the output later, on a low-priority thread, so the last logged
# tick says too little about when the edit happened.
def tick args
  $tarvik.write_file("tick.txt", args.state.tick_count.to_s)
  $tarvik.log_info("v1 tick #{args.state.tick_count}")
end
