# Bunnymark: N bunnies bouncing around the screen, moved by Ruby every tick
# and drawn as Hashes. Started by bench/bunnymark/run_bunnymark.sh with
#   --bunnies N     how many (default 1000)
#   --seconds S     how long to measure before writing the figures and quitting (default 10)
#   --mix 1         every fourth bunny turned, every third tinted and see-through, and
#                   per 20 bunnies a solid, per 100 a border and a label beside them
#   --stretched 1   the bunny drawn from a 26 x 37 image stretched to 32 x 32
#                   (sprites/bunny.png is the same bunny at 32 x 32)
#   --shrunk 1      the bunny drawn from a 64 x 64 image shrunk to 32 x 32
#   --free_edges 1  bunnies fly straight and turn back once past an edge, as LÖVE's
#                   yardstick does: never held inside, they cross an edge by up to one
#                   step (3 px); without it they fall, bounce and stay on the screen
#   --fractional 1  velocities in hundredths of a pixel (1.37 px a tick), so bunnies
#                   sit at any fractional position, not only whole and half pixels
# It writes "bunnymark.txt" (one "key value" line each) into the game directory.

GRAVITY = 0.5
SIZE = 32
MAX_X = 1280 - SIZE
MAX_Y = 720 - SIZE
WARM_UP_TICKS = 120

def make_bunnies(count, mix, path, fractional)
  Array.new(count) do |i|
    bunny = { x: (i * 37) % MAX_X, y: (i * 91) % MAX_Y, w: SIZE, h: SIZE, path: path,
              dx: (i % 11) - 5 + 0.5, dy: (i % 7) - 3 }
    if fractional
      # Between -3 and 3 px a tick, in hundredths.
      bunny[:x] += (i % 97) / 97
      bunny[:dx] = ((i * 137) % 599 - 299) / 100
      bunny[:dy] = ((i * 251) % 599 - 299) / 100
    end
    if mix
      bunny[:angle] = (i * 29) % 360 if i % 4 == 0
      bunny.merge!(r: 255, g: (i * 7) % 256, b: (i * 13) % 256, a: 160) if i % 3 == 0
    end
    bunny
  end
end

# The rest of the mix: still solids, borders and labels spread over the screen.
def make_mix(count)
  solids = Array.new(count.idiv(20)) do |i|
    { x: (i * 53) % 1240, y: (i * 29) % 680, w: 40, h: 40, r: (i * 5) % 256, g: 90, b: 200, a: 128 }
  end
  borders = Array.new(count.idiv(100)) do |i|
    { x: (i * 71) % 1200, y: (i * 43) % 660, w: 80, h: 60, r: 255, g: 255, b: 0 }
  end
  labels = Array.new(count.idiv(100)) do |i|
    { x: (i * 97) % 1150, y: 20 + (i * 61) % 680, text: "label #{i}", r: 255, g: 255, b: 255 }
  end
  [solids, borders, labels]
end

def move(bunnies)
  bunnies.each do |b|
    x = b[:x] + b[:dx]
    y = b[:y] + b[:dy]
    dy = b[:dy] - GRAVITY
    if x < 0
      x = 0
      b[:dx] = -b[:dx]
    elsif x > MAX_X
      x = MAX_X
      b[:dx] = -b[:dx]
    end
    if y < 0
      y = 0
      dy = -dy * 0.85 + 4
    elsif y > MAX_Y
      y = MAX_Y
      dy = 0
    end
    b[:x] = x
    b[:y] = y
    b[:dy] = dy
  end
end

# Straight lines, turned back once past an edge and never held inside.
def move_free(bunnies)
  bunnies.each do |b|
    x = b[:x] + b[:dx]
    y = b[:y] + b[:dy]
    b[:dx] = -b[:dx] if x < 0 || x > MAX_X
    b[:dy] = -b[:dy] if y < 0 || y > MAX_Y
    b[:x] = x
    b[:y] = y
  end
end

def tick(args)
  if $bunnies.nil?
    options = $tarvik.cli_arguments
    mix = options[:mix].to_s == "1"
    path = if options[:stretched].to_s == "1"
             "sprites/bunny_26x37.png"
           elsif options[:shrunk].to_s == "1"
             "sprites/bunny_64x64.png"
           else
             "sprites/bunny.png"
           end
    $free_edges = options[:free_edges].to_s == "1"
    $bunnies = make_bunnies((options[:bunnies] || 1000).to_i, mix, path, options[:fractional].to_s == "1")
    $solids, $borders, $labels = mix ? make_mix($bunnies.size) : [[], [], []]
    $seconds = (options[:seconds] || 10).to_f
    $measured_ticks = 0
    $tick_seconds = 0.0
    $sim_fps = []
    $render_fps = []
  end

  started = Time.now
  if $free_edges
    move_free($bunnies)
  else
    move($bunnies)
  end
  args.outputs.solids << $solids
  args.outputs.sprites << $bunnies
  args.outputs.borders << $borders
  args.outputs.labels << $labels
  args.outputs.labels << { x: 10, y: 710, text: "#{$bunnies.size} bunnies", r: 255, g: 0, b: 0 }
  elapsed = Time.now - started

  return if Kernel.tick_count < WARM_UP_TICKS

  $measured_ticks += 1
  $tick_seconds += elapsed
  if Kernel.tick_count % 60 == 0
    $sim_fps << $tarvik.current_framerate_calc
    $render_fps << $tarvik.current_framerate_render
  end
  return if $measured_ticks < $seconds * 60

  lines = ["bunnies #{$bunnies.size}",
           "ticks #{$measured_ticks}",
           "ruby_tick_ms #{($tick_seconds * 1000 / $measured_ticks).round(3)}",
           "simulation_fps_min #{$sim_fps.min}",
           "simulation_fps_mean #{($sim_fps.reduce(0) { |a, b| a + b } / $sim_fps.size.to_f).round(1)}",
           "render_fps_min #{$render_fps.min}",
           "render_fps_mean #{($render_fps.reduce(0) { |a, b| a + b } / $render_fps.size.to_f).round(1)}",
           "simulation_fps_seconds #{$sim_fps.join(',')}",
           "render_fps_seconds #{$render_fps.join(',')}"]
  $tarvik.write_file("bunnymark.txt", lines.join("\n") + "\n")
  $tarvik.request_quit
end
