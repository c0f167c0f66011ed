# Run with --eval app/callbacks.rb --no-tick: the callback runs at tick 3,
# notes it in the game's folder, and then the program ends by itself.
$tarvik.schedule_callback(3) do
  $tarvik.write_file("callback.txt", "callback at tick #{Kernel.tick_count}")
  $tarvik.log_info("callback ran at tick #{Kernel.tick_count}")
end
$tarvik.log_info("script scheduled its callback")
