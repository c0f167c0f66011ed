# A tour of everything a game can draw. Each panel shows one kind of
# primitive; the comments say what to look for. The layout helpers place the
# panels on a 24 x 12 grid of cells (args.layout), with the origin at the
# bottom-left corner of the 1280 x 720 screen and y growing upwards.
#
# Run it with `make run`. Edit this file while it runs: the game reloads.

# A sprite as an object: `include AttrSprite` gives every attribute a sprite
# (or a solid) is drawn from.
class Ship
  include AttrSprite

  def initialize(x, y)
    @x = x
    @y = y
    @w = 48
    @h = 48
    @path = "sprites/ship.png"
  end
end

# An object that draws itself through the FFI::Draw instance it is given.
class Gauge
  def initialize(x, y, level)
    @x = x
    @y = y
    @level = level
  end

  def draw_override(ffi_draw)
    ffi_draw.draw_border(@x, @y, 100, 16, 40, 40, 40, 255)
    ffi_draw.draw_solid(@x + 2, @y + 2, 96 * @level, 12, 60, 180, 90, 255)
  end
end

PANELS = [
  [:solids_and_borders, "Solids and borders", 1, 0, 4],
  [:lines, "Lines", 1, 6, 4],
  [:labels, "Labels and fonts", 1, 12, 4],
  [:label_alignment, "Label alignment", 1, 18, 4],
  [:sprites, "Sprites", 5, 0, 4],
  [:tiles_and_sources, "Tiles and source rectangles", 5, 6, 4],
  [:blend_modes, "Blend modes 0 to 4", 5, 12, 4],
  [:triangles, "Triangles", 5, 18, 4],
  [:render_targets, "Render targets", 9, 0, 3],
  [:pixel_array, "Pixel array", 9, 6, 3],
  [:forms, "Hash, Array, object", 9, 12, 3],
  [:mixed_layer, "Mixed primitives", 9, 18, 3]
]

def tick args
  args.outputs.background_color = [248, 247, 243]
  draw_header args
  PANELS.each do |name, title, row, col, rows|
    panel = args.layout.rect(row: row, col: col, w: 6, h: rows)
    draw_panel_frame args, panel, title
    send("draw_#{name}", args, panel[:x], panel[:y])
  end
  take_showcase_screenshot args
end

def draw_header args
  top = args.grid.top
  args.outputs.labels << { x: args.grid.w / 2, y: top - 22, text: "Halvane: what a game can draw",
                           size_enum: 8, alignment_enum: 1, r: 40, g: 40, b: 60 }
  args.outputs.labels << { x: args.grid.right - 20, y: top - 70, text: "tick #{args.state.tick_count}",
                           alignment_enum: 2, r: 90, g: 90, b: 90 }
end

# The frames never change: they go into a static layer once, and stay there
# until the game is reset. (Layers are drawn in a fixed order: solids, then
# sprites, mixed primitives, labels, lines and borders on top, each static
# layer right after its twin.)
def draw_panel_frame args, panel, title
  args.outputs.static_borders << panel.merge(r: 150, g: 150, b: 160) if args.state.tick_count == 0
  args.outputs.labels << { x: panel[:x] + 8, y: panel[:y] + panel[:h] - 6, text: title,
                           size_enum: -1, r: 60, g: 60, b: 80 }
end

def draw_solids_and_borders args, x, y
  # A Hash, an Array [x, y, w, h, r, g, b, a] and an object are all solids.
  args.outputs.solids << { x: x + 12, y: y + 100, w: 60, h: 50, r: 220, g: 60, b: 60 }
  args.outputs.solids << [x + 82, y + 100, 60, 50, 60, 160, 60]
  block = Ship.new(x + 152, y + 100)
  block.w = 60
  block.h = 50
  block.r = 60
  block.g = 90
  block.b = 200
  args.outputs.solids << block
  # Half transparent, over the others; no colour at all is opaque black.
  args.outputs.solids << { x: x + 112, y: y + 80, w: 80, h: 40, r: 255, g: 200, b: 0, a: 128 }
  args.outputs.solids << { x: x + 222, y: y + 100, w: 50, h: 50 }
  args.outputs.borders << { x: x + 12, y: y + 20, w: 100, h: 40, r: 200, g: 0, b: 120 }
  args.outputs.borders << [x + 122, y + 20, 60, 40, 0, 120, 200]
  args.outputs.borders << { x: x + 192, y: y + 20, w: 80, h: 40 }
end

def draw_lines args, x, y
  cx = x + 80
  cy = y + 90
  8.times do |i|
    angle = i * Math::PI / 8
    args.outputs.lines << { x: cx, y: cy, x2: cx + 70 * Math.cos(angle), y2: cy + 70 * Math.sin(angle),
                            r: 30 * i, g: 80, b: 255 - 30 * i }
  end
  # A line given by its size instead of its end point, and an Array line.
  args.outputs.lines << { x: x + 170, y: y + 140, w: 110, r: 200, g: 0, b: 0 }
  args.outputs.lines << { x: x + 170, y: y + 40, h: 90, r: 0, g: 150, b: 0 }
  args.outputs.lines << [x + 190, y + 40, x + 280, y + 130, 0, 0, 0]
  args.outputs.lines << [x + 190, y + 130, x + 280, y + 40, 120, 120, 120]
end

def draw_labels args, x, y
  args.outputs.labels << { x: x + 12, y: y + 160, text: "The default font (size 0)" }
  args.outputs.labels << { x: x + 12, y: y + 130, text: "Bigger: size_enum 4", size_enum: 4, r: 0, g: 90, b: 160 }
  args.outputs.labels << { x: x + 12, y: y + 90, text: "A serif font", size_enum: 2, font: "fonts/serif.ttf",
                           r: 140, g: 40, b: 40 }
  args.outputs.labels << [x + 12, y + 56, "An Array label, in green", 0, 140, 0]
  args.outputs.labels << { x: x + 12, y: y + 30, text: "size_enum -2, half transparent", size_enum: -2, a: 128 }
end

def draw_label_alignment args, x, y
  guide_x = x + 152
  args.outputs.lines << { x: guide_x, y: y + 80, x2: guide_x, y2: y + 170, r: 220, g: 120, b: 120 }
  [[0, "0 starts at x"], [1, "1 centred on x"], [2, "2 ends at x"]].each_with_index do |(alignment, text), i|
    args.outputs.labels << { x: guide_x, y: y + 165 - i * 28, text: text, alignment_enum: alignment }
  end
  guide_y = y + 40
  args.outputs.lines << { x: x + 12, y: guide_y, x2: x + 292, y2: guide_y, r: 220, g: 120, b: 120 }
  [[0, "0 bottom"], [1, "1 middle"], [2, "2 top"]].each_with_index do |(vertical, text), i|
    args.outputs.labels << { x: x + 20 + i * 95, y: guide_y, text: text, vertical_alignment_enum: vertical,
                             r: 0, g: 0, b: 140 }
  end
end

def draw_sprites args, x, y
  ship = { x: x + 12, y: y + 110, w: 48, h: 48, path: "sprites/ship.png" }
  args.outputs.sprites << ship
  args.outputs.sprites << ship.merge(x: x + 72, flip_horizontally: true)
  args.outputs.sprites << ship.merge(x: x + 132, flip_vertically: true)
  # Turning: around the centre by default, around a corner with the anchors.
  args.outputs.sprites << ship.merge(x: x + 192, angle: args.state.tick_count * 3 % 360)
  args.outputs.sprites << ship.merge(x: x + 252, angle: 45, angle_anchor_x: 0, angle_anchor_y: 0)
  # Colour and alpha modulation.
  args.outputs.sprites << ship.merge(x: x + 12, y: y + 40, r: 255, g: 80, b: 80)
  args.outputs.sprites << ship.merge(x: x + 72, y: y + 40, a: 90)
  # An Array sprite [x, y, w, h, path] and an object with AttrSprite.
  args.outputs.sprites << [x + 132, y + 40, 48, 48, "sprites/ship.png"]
  args.outputs.sprites << Ship.new(x + 192, y + 40)
  # A path that does not exist draws the fallback picture.
  args.outputs.sprites << { x: x + 252, y: y + 40, w: 40, h: 40, path: "sprites/missing.png" }
end

def draw_tiles_and_sources args, x, y
  # tile_x/tile_y count from the image's top-left corner...
  4.times do |i|
    args.outputs.sprites << { x: x + 12 + i * 58, y: y + 110, w: 48, h: 48, path: "sprites/tiles.png",
                              tile_x: i * 32, tile_y: 0, tile_w: 32, tile_h: 32 }
  end
  # ...source_x/source_y from its bottom-left corner: source_y 0 is the dark band.
  args.outputs.sprites << { x: x + 12, y: y + 60, w: 128, h: 16, path: "sprites/tiles.png",
                            source_x: 0, source_y: 0, source_w: 128, source_h: 8 }
  args.outputs.sprites << { x: x + 12, y: y + 30, w: 128, h: 16, path: "sprites/tiles.png",
                            tile_x: 0, tile_y: 0, tile_w: 128, tile_h: 8 }
  args.outputs.labels << { x: x + 150, y: y + 74, text: "source_y 0", size_enum: -3 }
  args.outputs.labels << { x: x + 150, y: y + 44, text: "tile_y 0", size_enum: -3 }
  args.outputs.sprites << { x: x + 230, y: y + 30, w: 64, h: 64, path: "sprites/tiles.png",
                            source_x: 64, source_y: 0, source_w: 32, source_h: 32, flip_horizontally: true }
end

def draw_blend_modes args, x, y
  args.outputs.solids << { x: x + 8, y: y + 40, w: 288, h: 60, r: 40, g: 60, b: 110 }
  args.outputs.solids << { x: x + 8, y: y + 100, w: 288, h: 60, r: 230, g: 150, b: 60 }
  5.times do |mode|
    left = x + 14 + mode * 57
    args.outputs.sprites << { x: left, y: y + 70, w: 56, h: 56, path: "sprites/glow.png", blendmode_enum: mode }
    args.outputs.solids << { x: left + 8, y: y + 108, w: 40, h: 10, r: 120, g: 255, b: 120, blendmode_enum: mode }
    args.outputs.labels << { x: left + 28, y: y + 34, text: mode.to_s, alignment_enum: 1 }
  end
end

def draw_triangles args, x, y
  # Three corners and no w or h: a triangle. A solid one is one colour...
  args.outputs.solids << { x: x + 20, y: y + 30, x2: x + 90, y2: y + 160, x3: x + 150, y3: y + 40,
                           r: 80, g: 170, b: 90 }
  # ...a sprite one is cut from its image by three source points.
  args.outputs.sprites << { x: x + 160, y: y + 30, x2: x + 220, y2: y + 160, x3: x + 290, y3: y + 40,
                            path: "sprites/tiles.png", source_x: 0, source_y: 0, source_x2: 64, source_y2: 32,
                            source_x3: 128, source_y3: 0 }
end

def draw_render_targets args, x, y
  # A render target is drawn first, then used as a sprite by its name.
  board = args.outputs[:board]
  board.w = 100
  board.h = 100
  board.background_color = [40, 40, 60, 255]
  board.solids << { x: 10, y: 10, w: 30, h: 30, r: 255, g: 80, b: 80 }
  board.solids << { x: 60, y: 60, w: 30, h: 30, r: 80, g: 200, b: 255 }
  board.labels << { x: 50, y: 62, text: "target", alignment_enum: 1, vertical_alignment_enum: 1,
                    r: 255, g: 255, b: 255, size_enum: -2 }
  args.outputs.sprites << { x: x + 12, y: y + 12, w: 100, h: 100, path: :board }
  args.outputs.sprites << { x: x + 122, y: y + 12, w: 60, h: 60, path: :board, angle: 30 }

  # Without clear_before_render a target keeps what earlier ticks drew: one
  # bar a tick, and after eight ticks every bar is there.
  trail = args.outputs[:trail]
  trail.w = 96
  trail.h = 100
  trail.background_color = [255, 255, 255, 255]
  trail.clear_before_render = args.state.tick_count == 0
  bar = args.state.tick_count % 8
  trail.solids << { x: bar * 12, y: 0, w: 10, h: 20 + bar * 10, r: 30 * bar, g: 100, b: 200 }
  args.outputs.sprites << { x: x + 196, y: y + 12, w: 96, h: 100, path: :trail }
end

def draw_pixel_array args, x, y
  # 32-bit pixels whose bytes are R, G, B, A: 0xFF0000FF is opaque red.
  args.state.gradient ||= (0...32 * 32).map do |i|
    px = i % 32
    py = i.div(32)
    (px * 8) | ((py * 8) << 8) | (160 << 16) | (255 << 24)
  end
  pixels = args.pixel_array(:gradient)
  pixels.width = 32
  pixels.height = 32
  pixels.pixels = args.state.gradient
  args.outputs.sprites << { x: x + 12, y: y + 12, w: 100, h: 100, path: :gradient }
  args.outputs.sprites << { x: x + 132, y: y + 12, w: 32, h: 32, path: :gradient }
  args.outputs.labels << { x: x + 132, y: y + 90, text: "uploaded by name", size_enum: -2 }
end

def draw_forms args, x, y
  args.outputs.sprites << { x: x + 12, y: y + 50, w: 48, h: 48, path: "sprites/square.png", r: 220, g: 60, b: 60 }
  args.outputs.sprites << [x + 82, y + 50, 48, 48, "sprites/square.png", 0, 255, 60, 160, 60]
  square = Ship.new(x + 152, y + 50)
  square.path = "sprites/square.png"
  square.b = 60
  args.outputs.sprites << square
  # A list of primitives (nested lists too) goes in with one <<.
  args.outputs.solids << [[x + 222, y + 50, 20, 20, 200, 0, 0], [[x + 246, y + 74, 20, 20, 0, 0, 200]]]
  [["Hash", 36], ["Array", 106], ["object", 176], ["lists", 244]].each do |text, offset|
    args.outputs.labels << { x: x + offset, y: y + 40, text: text, alignment_enum: 1, size_enum: -3 }
  end
end

def draw_mixed_layer args, x, y
  # One layer, any kind: each primitive says what it is.
  args.outputs.primitives << { x: x + 12, y: y + 60, w: 40, h: 40, r: 120, g: 60, b: 180, primitive_marker: :solid }
  args.outputs.primitives << [x + 62, y + 60, 40, 40, 200, 100, 0].border
  args.outputs.primitives << { x: x + 112, y: y + 60, w: 40, h: 40, path: "sprites/ship.png" }
  args.outputs.primitives << { x: x + 160, y: y + 90, text: "a label" }
  # An object that draws itself.
  args.outputs.solids << Gauge.new(x + 160, y + 40, 0.7)
end

# A test run names a file with `--eval` that sets $showcase_screenshot; the
# game then saves a screenshot of itself at that tick and quits.
def take_showcase_screenshot args
  shot = $showcase_screenshot
  return unless shot

  tick = args.state.tick_count
  if tick == shot[:tick]
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: shot[:path], a: 255 }
  end
  $tarvik.request_quit if tick == shot[:tick] + 10
end
