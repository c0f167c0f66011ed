require "app/part.rb"

def tick args
  $tarvik.log_info("main part2 tick #{args.state.tick_count}: #{part_label}") if args.state.tick_count % 10 == 0
end
