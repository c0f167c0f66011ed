# Needs nothing of part.rb: it ticks once its require went through.
require "app/part.rb"

def tick args
  $tarvik.log_info("main opt tick #{args.state.tick_count}") if args.state.tick_count % 10 == 0
end
