# Exports the engine's documentation and searches it twice, as a developer
# would from the console, then quits.
def tick args
  return unless args.state.tick_count == 1

  Kernel.export_docs!
  found = Kernel.docs_search("frame_index")
  $tarvik.log_info("search found frame_index: #{found.include?('[[Numeric.docs_frame_index]]')}")
  found = Kernel.docs_search("render target")
  $tarvik.log_info("search found render targets: #{found.include?('[[TARVIK::ReadMe.docs_render_targets]]')}")
  $tarvik.request_quit
end
