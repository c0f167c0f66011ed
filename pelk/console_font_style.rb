module TARVIK
  class Console
    # The font of every console text. Its sizes are measured once: the
    # console is drawn every step while it shows.
    class FontStyle
      LETTER = "W"

      attr_reader :font, :size_enum, :line_height

      def initialize(font:, size_enum:, line_height:)
        @font = font
        @size_enum = size_enum
        @line_height = line_height
      end

      def letter_size
        @letter_size ||= $tarvik.calcstringbox(LETTER, @size_enum, @font)
      end

      def line_height_px
        @line_height_px ||= letter_size[1] * @line_height
      end

      # Labels hang from their y: raising y by a line keeps the text above it.
      def label(x:, y:, text:, color:, alignment_enum: 0)
        { x: x, y: y + line_height_px, text: text, font: @font, size_enum: @size_enum,
          alignment_enum: alignment_enum, r: color.r, g: color.g, b: color.b, a: color.a,
          primitive_marker: :label }
      end
    end
  end
end
