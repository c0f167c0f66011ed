$tarvik.log_info("second.rb loads at sdl_tick #{$tarvik.sdl_tick.inspect}")

def second_file_greeting
  "the second file"
end
