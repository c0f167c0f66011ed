module TARVIK
  class Console
    # One colour as [r, g, b, a]; it splats as its four values.
    class Color
      def initialize(color)
        @color = color
        # The caller's own Array grows, as callers that keep it expect.
        @color << 255 if @color.length == 3
      end

      def r
        @color[0]
      end

      def g
        @color[1]
      end

      def b
        @color[2]
      end

      def a
        @color[3]
      end

      def mult_alpha(m)
        Color.new([@color[0], @color[1], @color[2], (@color[3].to_f * m).to_i])
      end

      def to_a
        @color
      end

      def to_h
        { r: @color[0], g: @color[1], b: @color[2], a: @color[3] }
      end

      def to_s
        "TARVIK::Console::Color #{to_h}"
      end
    end
  end
end
