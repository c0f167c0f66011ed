# Starts the iOS wizard as a developer would from the console. Without
# Xcode it must stop at its first check, show the instructions in the
# console and offer the same command again; then the case quits.
def tick args
  return unless args.state.tick_count == 1

  $wizards.ios.start(env: :dev)
  $tarvik.log_info("console first line: #{$console.log[0]}")
  $tarvik.log_info("prompt: #{$console.current_input_str}")
  $tarvik.request_quit
end
