require "app/part.rb"

# Its boot lasts until the driver has saved a file: it says it is booting
# in booting.txt (the log is written only after the step), and the driver
# creates app/saved.txt once it has saved.
def boot args
  $tarvik.write_file("booting.txt", "booting\n")
  started = Time.now
  until $tarvik.file_size("app/saved.txt") || Time.now - started > 120
  end
end

def tick args
  $tarvik.log_info("main slow boot tick #{args.state.tick_count}: #{part_label}") if args.state.tick_count % 10 == 0
end
