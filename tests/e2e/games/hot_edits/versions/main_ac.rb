# a.rb and c.rb both require b.rb; d.rb requires nothing.
require "app/a.rb"
require "app/c.rb"
require "app/d.rb"

def tick args
  return unless args.state.tick_count % 10 == 0

  $tarvik.log_info("main ac tick #{args.state.tick_count}: #{a_label} #{b_label} #{c_label} #{d_label}")
end
