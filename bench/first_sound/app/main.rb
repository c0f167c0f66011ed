# First-sound benchmark game: times the start of each of its ticks, asks for
# its first sound at tick 60 (sounds/tone.wav, put there by run.sh) and quits
# at tick 120, printing the longest gap between two tick starts around that
# sound (ticks 56 to 68: the step that asks reconciles the audio after its
# tick, so its cost shows as the gap to the next tick) and the longest gap
# among the other ticks after the first 10, as a yardstick.
def tick(args)
  s = args.state
  s.count ||= 0
  s.count += 1
  s.stamps ||= []
  s.stamps << Time.now.to_f
  args.audio[:first] = { input: "sounds/tone.wav" } if s.count == 60
  return unless s.count == 120

  around = 0.0
  elsewhere = 0.0
  (10...s.stamps.length).each do |i|
    gap = (s.stamps[i] - s.stamps[i - 1]) * 1000.0
    if i >= 56 && i <= 68
      around = gap if gap > around
    elsif gap > elsewhere
      elsewhere = gap
    end
  end
  puts "first_sound around_ms #{around.round(1)} elsewhere_ms #{elsewhere.round(1)}"
  $tarvik.request_quit
end
