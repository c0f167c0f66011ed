# Plays sounds on a fixed timetable of ticks, then falls silent and quits:
# a 440 Hz tone file (0.5 s, ends by itself), a generated 660 Hz tone that
# is paused and resumed and then deleted, and the legacy calls (an 880 Hz
# one-shot through outputs.sounds, 1100 Hz music that loops until stopped).
# Each event is logged with the host's clock ("at NAME SECONDS"), so the
# case can hold the mix to when the events really happened.
GEN_RATE = 48000

def generated_660
  (0...2400).map do
    $phase += 1
    0.4 * Math.sin(2 * Math::PI * 660 * $phase / GEN_RATE)
  end
end

def event(name)
  $tarvik.log_info(format("at %s %.3f", name, $tarvik.framerate_clock))
end

def tick args
  t = args.state.tick_count
  audio = args.audio
  # A sound that has played to its end deletes its own entry.
  if t > 31 && !$tone_gone && !audio.key?(:tone)
    $tone_gone = true
    event("tone_gone")
  end
  case t
  when 30
    audio[:tone] = { input: "sounds/tone440.wav" }
    event("tone")
  when 31
    $tarvik.log_info("tone length #{audio[:tone][:length]} cptr #{audio[:tone][:cptr].class}")
  when 90
    $phase = 0
    audio[:gen] = { input: [1, GEN_RATE, -> { generated_660 }] }
    event("gen")
  when 120
    audio[:gen][:paused] = true
    event("pause")
  when 150
    audio[:gen][:paused] = false
    event("resume")
  when 180
    audio.delete(:gen)
    event("delete")
  when 210
    args.outputs.sounds << "sounds/tone880.wav"
    args.tarvik.queue_music("sounds/music1100.ogg", true)
    event("legacy")
  when 211
    $tarvik.log_info("legacy keys #{audio.keys.sort.join(' ')}")
  when 270
    args.tarvik.stop_music
    event("stop")
  when 330
    $tarvik.request_quit
  end
end
