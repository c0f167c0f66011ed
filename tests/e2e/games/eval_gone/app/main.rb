# Run with --eval app/gone.rb or --test app/gone.rb, a file the case puts
# into a copy of this game. It is there when the engine starts; this file
# loads before it and removes it, so it is gone when its turn to load comes.
gone = File.join($tarvik.get_game_dir, "app/gone.rb")
File.delete(gone) if File.exist?(gone)
$tarvik.log_info("main.rb removed app/gone.rb")

def tick args
  $tarvik.log_info("game ticks: #{args.state.tick_count}")
end
