# Plays two one-second songs, too long to decode within a step, and a file no
# decoder reads, then logs in the next tick what the game sees: each song's
# length and which entries are left. The case copies the songs into sounds/.
SONGS = { mp3: "sounds/song.mp3", ogg: "sounds/song.ogg", flac: "sounds/flac.ogg" }

def tick args
  audio = args.audio
  case args.state.tick_count
  when 30
    SONGS.each { |key, path| audio[key] = { input: path } }
  when 31
    lengths = %i[mp3 ogg].map { |key| format("%.3f", (audio[key] && audio[key][:length]) || -1) }
    $tarvik.log_info("song lengths #{lengths.join(' ')} keys #{audio.keys.join(' ')}")
  when 40
    $tarvik.request_quit
  end
end
