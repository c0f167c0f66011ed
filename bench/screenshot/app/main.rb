# Screenshots while the game runs: a full scene (a background, 400 solids,
# 60 labels) with a 1280 x 720 screenshot every --every ticks, while the
# game measures text every tick, as a game laying out its labels does.
# Started by bench/screenshot/run_screenshot_bench.sh with
#   --seconds S     how long to measure before writing the figures and quitting (default 8)
#   --every N       ticks between two screenshots; 0 takes none (default 60)
# It writes "screenshot_bench.txt" (one "key value" line each) into the game
# directory: the simulation and render frame rates read once a second, the
# longest gap between two ticks, the longest single calcstringbox call (of
# all measured ticks, and of those after the first screenshot's second), how
# many screenshots were asked for, and the wall clock at which measuring
# began and ended (the run script keeps the render frames between the two).

WARM_UP_TICKS = 120

def median(values)
  sorted = values.sort
  return 0 if sorted.empty?

  middle = sorted.size.idiv(2)
  sorted.size.odd? ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
end

def tick(args)
  if $seconds.nil?
    options = $tarvik.cli_arguments
    $seconds = (options[:seconds] || 8).to_f
    $every = (options[:every] || 60).to_i
    $measured_ticks = 0
    $shots = 0
    $sim_fps = []
    $render_fps = []
    $max_gap = 0.0
    $max_measure = 0.0
    $max_later = 0.0
  end

  now = Time.now.to_f
  $max_gap = now - $last_tick if $measuring && now - $last_tick > $max_gap
  $last_tick = now

  args.outputs.background_color = [30, 30, 40]
  400.times do |i|
    args.outputs.solids << { x: (i * 37 + Kernel.tick_count) % 1280, y: (i * 53) % 720, w: 24, h: 24,
                             r: i % 255, g: (i * 3) % 255, b: 120 }
  end
  60.times do |i|
    text = "label #{i} at tick #{Kernel.tick_count}"
    started = Time.now.to_f
    w, = $tarvik.calcstringbox(text, 0)
    took = Time.now.to_f - started
    $max_measure = took if $measuring && took > $max_measure
    # Past the first screenshot's second: what every later one costs.
    $max_later = took if $measuring && $shots > 1 && took > $max_later
    args.outputs.labels << { x: 10 + (i % 4) * 320, y: 700 - (i / 4).floor * 40, text: "#{text} #{w}", r: 255, g: 255, b: 255 }
  end

  return if Kernel.tick_count < WARM_UP_TICKS

  $measure_start ||= now
  $measuring = true
  $measured_ticks += 1
  if $every > 0 && $measured_ticks % $every == 0
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shots/shot_#{$shots % 4}.png" }
    $shots += 1
  end
  # Each rate is that of the last second, read once a second.
  if $measured_ticks % 60 == 0
    $sim_fps << $tarvik.current_framerate_calc
    $render_fps << $tarvik.current_framerate_render
  end
  return if $measured_ticks < $seconds * 60

  lines = ["every #{$every}",
           "ticks #{$measured_ticks}",
           "screenshots #{$shots}",
           "simulation_fps_min #{$sim_fps.min}",
           "simulation_fps_median #{median($sim_fps)}",
           "render_fps_min #{$render_fps.min}",
           "render_fps_median #{median($render_fps)}",
           "simulation_fps_seconds #{$sim_fps.join(',')}",
           "render_fps_seconds #{$render_fps.join(',')}",
           "measure_start #{format('%.6f', $measure_start)}",
           "measure_end #{format('%.6f', Time.now.to_f)}",
           "max_tick_gap_ms #{($max_gap * 1000).round(1)}",
           "max_calcstringbox_ms #{($max_measure * 1000).round(2)}",
           "max_calcstringbox_later_ms #{($max_later * 1000).round(2)}"]
  $tarvik.write_file("screenshot_bench.txt", lines.join("\n") + "\n")
  $tarvik.request_quit
end
