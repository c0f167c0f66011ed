# The console under load: opened at the start with a full log (1,000 long
# lines and as many archived), while the game prints 50 lines every tick.
# Started by bench/console/run_console_bench.sh with
#   --seconds S     how long to measure before writing the figures and quitting (default 10)
#   --lines N       lines printed per tick (default 50)
#   --console 0     leave the console closed (the same game without it, for comparison)
#   --labels 1      the game itself draws as many long labels as a full console page
#                   (with the console closed: how much of the cost is text drawing)
# It times the console's own step (drawing the panel and log, reading input)
# and its intake of log lines (add_text), and writes "console_bench.txt"
# (one "key value" line each) into the game directory.

WARM_UP_TICKS = 120

def instrument_console(console)
  $console_tick_s = 0.0
  $add_text_s = 0.0
  $add_text_calls = 0
  tick = console.method(:tick)
  console.define_singleton_method(:tick) do |args|
    started = Time.now.to_f
    tick.call(args)
    $console_tick_s += Time.now.to_f - started if $measuring
  end
  add_text = console.method(:add_text)
  console.define_singleton_method(:add_text) do |obj, level = -1|
    started = Time.now.to_f
    add_text.call(obj, level)
    if $measuring
      $add_text_s += Time.now.to_f - started
      $add_text_calls += 1
    end
  end
end

def fill_log(console)
  text = "a long line of the log that takes most of the console's width, " * 2
  1000.times { |i| console.archived_log << "archived #{i} #{text}" }
  1000.times { |i| console.add_text("line #{i} #{text}", i % 6) }
end

def tick(args)
  console = $tarvik.console
  if $seconds.nil?
    options = $tarvik.cli_arguments
    $seconds = (options[:seconds] || 10).to_f
    $lines = (options[:lines] || 50).to_i
    $measured_ticks = 0
    $sim_fps = []
    $render_fps = []
    fill_log(console)
    instrument_console(console)
    console.show unless options[:console].to_s == "0"
  end

  args.outputs.solids << { x: 0, y: 0, w: 1280, h: 720, r: 40, g: 90, b: 160 }
  if $tarvik.cli_arguments[:labels].to_s == "1"
    36.times do |i|
      args.outputs.labels << { x: 10, y: 700 - i * 19, text: "label #{i} #{Kernel.tick_count} " + "a long line of text " * 5,
                               size_enum: -2 }
    end
  end
  $lines.times { |i| puts "tick #{Kernel.tick_count} line #{i}: the game prints a line of some length here" }

  return if Kernel.tick_count < WARM_UP_TICKS

  $measuring = true
  $measured_ticks += 1
  if Kernel.tick_count % 60 == 0
    $sim_fps << $tarvik.current_framerate_calc
    $render_fps << $tarvik.current_framerate_render
  end
  return if $measured_ticks < $seconds * 60

  $measuring = false
  lines = ["lines_per_tick #{$lines}",
           "console_open #{console.visible?}",
           "ticks #{$measured_ticks}",
           "log_lines #{console.log.length}",
           "console_step_ms #{($console_tick_s * 1000 / $measured_ticks).round(3)}",
           "add_text_ms_per_tick #{($add_text_s * 1000 / $measured_ticks).round(3)}",
           "add_text_calls_per_tick #{($add_text_calls / $measured_ticks.to_f).round(1)}",
           "simulation_fps_min #{$sim_fps.min}",
           "simulation_fps_mean #{($sim_fps.reduce(0) { |a, b| a + b } / $sim_fps.size.to_f).round(1)}",
           "render_fps_min #{$render_fps.min}",
           "render_fps_mean #{($render_fps.reduce(0) { |a, b| a + b } / $render_fps.size.to_f).round(1)}"]
  $tarvik.write_file("console_bench.txt", lines.join("\n") + "\n")
  $tarvik.request_quit
end
