# Exports the engine's documentation and searches it once, as a developer
# would from the console, then quits.
def tick args
  return unless args.state.tick_count == 1

  Kernel.export_docs!
  found = Kernel.docs_search("frame_index")
  $tarvik.log_info("search found frame_index: #{found.include?('[[Numeric.docs_frame_index]]')}")
  $tarvik.request_quit
end
