# Plays sounds on a fixed timetable of ticks, then falls silent and quits:
# a 440 Hz tone file (0.5 s, ends by itself), a generated 660 Hz tone that
# is paused and resumed and then deleted, and the legacy calls (an 880 Hz
# one-shot through outputs.sounds, 1100 Hz music that loops until stopped).
# Each event is logged with the host's clock ("at NAME SECONDS"), and so is
# every step ("step TICK SECONDS"), so the case can hold the mix to when the
# events really happened.
GEN_RATE = 48000
# Half a second per call: the stream's two buffers then hold more than the
# half second it plays before its pause, so a simulation step that comes late
# on a busy machine does not starve it (starvation is the audio tests' subject,
# not this case's). 800 samples are exactly 11 periods of 660 Hz, so the same
# samples follow on from each other without a seam.
def generated_660
  $samples_660 ||= (0...800).map { |i| 0.4 * Math.sin(2 * Math::PI * 660 * i / GEN_RATE) } * 30
end

def event(name)
  $tarvik.log_info(format("at %s %.3f", name, $tarvik.framerate_clock))
end

def tick args
  t = args.state.tick_count
  audio = args.audio
  # Every step's clock as well: a change made in a tick takes effect in that
  # step, between its clock and the next one's.
  $tarvik.log_info(format("step %d %.3f", t, $tarvik.framerate_clock)) if t >= 29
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
