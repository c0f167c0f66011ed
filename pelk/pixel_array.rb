module TARVIK
  # A block of 32-bit pixels (bytes R, G, B, A in memory, so 0xFF0000FF is
  # opaque red) that becomes a texture under its name: `args.pixel_array(name)`
  # keeps it for one tick and the runtime uploads it after the tick.
  class PixelArray
    attr_accessor :width, :height, :pixels

    def initialize
      @width = 0
      @height = 0
      @pixels = []
    end

    def w
      @width
    end

    def w=(value)
      @width = value
    end

    def h
      @height
    end

    def h=(value)
      @height = value
    end
  end
end
