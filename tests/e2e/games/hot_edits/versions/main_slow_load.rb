# Its load lasts until the driver has saved the file again: it says it is
# loading in loading.txt (the log is written only after the step), and the
# driver creates app/saved.txt once it has saved.
$tarvik.write_file("loading.txt", "main.rb is loading\n")
started = Time.now
until $tarvik.file_size("app/saved.txt") || Time.now - started > 120
end

def tick args
  $tarvik.log_info("main slow load tick #{args.state.tick_count}") if args.state.tick_count % 10 == 0
end
