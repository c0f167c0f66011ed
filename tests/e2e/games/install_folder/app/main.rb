# Copied into the install folder itself: what it writes must be what the
# engine then reads back.
def tick args
  $tarvik.write_file("written_by_game.txt", "hello from the game") if args.state.tick_count == 0
  if args.state.tick_count == 2
    $tarvik.log_info("game directory: #{$tarvik.get_game_dir}")
    $tarvik.log_info("read back: #{$tarvik.read_file('written_by_game.txt').inspect}")
    $tarvik.request_quit
  end
end
