# Names the host and games reach at the top level.

TARVIKCvar = TARVIK::Cvar
Easing = TARVIK::Easing

# The receiver of the game's `tick`, `boot` and `reset`.
$top_level = self

# Pushes onto output layers and Array primitives met, counted per tick for the frame-rate diagnostics.
$perf_counter_outputs_push_count = 0
$perf_counter_primitive_is_array = 0

class NIL
end

ARRAY_WHITELIST = [:map, :flat_map, :map_with_index]

TARVIK_VERSION = "3.18"

# The host finds the runtime class by this name.
TARVIKRuntime = TARVIK::Runtime

module TARVIK
  # A whole game as one block drawing into a 160 x 90 canvas stretched over
  # the screen: `TICK { |args| ... }` in "app/main.rb". It defines the
  # game's `tick` and gives the block's code the short helpers of TweetCart.
  module TickEntry
    def TICK(&block)
      $top_level.extend(TweetCart)
      Object.define_method(:tick) do |args|
        scene = args.outputs[:scene]
        scene.w = 160
        scene.h = 90
        scene.background_color = [0, 0, 0, 0]
        args.state.tweet_scene ||= { x: 0, y: 0, w: 1280, h: 720, path: :scene }
        $tweetcart_palette ||= $top_level.create_tweetcart_palette
        block.call(args)
        args.outputs.sprites << args.state.tweet_scene
      end
    end
  end

  module TweetCart
    PALETTE = [[0, 0, 0], [34, 32, 52], [69, 40, 60], [102, 57, 49], [143, 86, 59], [223, 113, 38],
               [217, 160, 102], [238, 195, 154], [251, 242, 54], [153, 229, 80], [106, 190, 48], [55, 148, 110],
               [75, 105, 47], [82, 75, 36], [50, 60, 57], [63, 63, 116], [48, 96, 130], [91, 110, 225],
               [99, 155, 255], [95, 205, 228], [203, 219, 252], [255, 255, 255], [155, 173, 183], [132, 126, 135],
               [105, 106, 106], [89, 86, 82], [118, 66, 138], [172, 50, 50], [217, 87, 99], [215, 123, 186],
               [143, 151, 74], [138, 111, 48]]

    def no_clear!(name)
      $args.outputs[name].clear_before_render = false
    end

    def bg!(r = 255, g = nil, b = nil)
      g ||= r
      b ||= g
      $args.outputs.background_color = [r, g, b]
    end

    def slds
      $args.outputs[:scene].sprites
    end

    def slds!(*values)
      if values.first.is_a?(Numeric)
        sld!(*values)
      else
        values.each { |value| sld!(*value) }
      end
    end

    # One pixel sprite from 2, 3, 4, 5 or 7+ values (see the cases below).
    def sld!(*values)
      x, y = values
      w = h = nil
      colour = []
      case values.length
      when 2
      when 3 then colour = values[2]
      when 4 then w, h = values[2], values[3]
      when 5
        w, h = values[2], values[3]
        colour = values[4]
      else
        raise "I don't know how to render #{values} with reasonable defaults." if values.length < 7

        w, h = values[2], values[3]
        colour = values[4..6]
      end
      r, g, b, a = colour
      if values.length == 3 || values.length == 5
        r ||= 255
        g ||= r
        b ||= g
        a ||= 255
      end
      slds << { x: x, y: y, w: w || 1, h: h || 1, r: r || 255, g: g || 255, b: b || 255, a: a || 255, path: :pixel }
    end

    def sin_r(radians)
      Math.sin(radians)
    end

    def cos_r(radians)
      Math.cos(radians)
    end

    def sin(degrees)
      Math.sin(degrees * Math::PI / 180)
    end

    def cos(degrees)
      Math.cos(degrees * Math::PI / 180)
    end

    def sin_d(degrees)
      sin(degrees)
    end

    def cos_d(degrees)
      cos(degrees)
    end

    def tc
      $args.state.tick_count
    end

    def scene!(w = 1280, h = 720)
      scene = $args.outputs[:scene]
      scene.w = w
      scene.h = h
      grid = $args.grid
      $args.state.tweet_scene.merge!(w: w, h: h, x: (grid.w - w) / 2, y: (grid.h - h) / 2)
    end

    def pal
      $tweetcart_palette
    end

    def create_tweetcart_palette
      PALETTE.map { |colour| colour.dup }
    end
  end
end

$top_level.extend(TARVIK::TickEntry)
$top_level.extend(TARVIK::DocsCalls)
