module TARVIK
  class Runtime
    # Sizes of text and sprites, for laying things out before they are drawn.
    module Measure
      DEFAULT_FONT = "font.ttf"
      # Text is measured once at a large size and scaled down: the glyph
      # advances at small sizes are whole pixels, and summing their rounding
      # would make a long string's width drift from what a label draws.
      REFERENCE_SIZE_ENUM = 40
      REFERENCE_PIXELS = 102
      # Extra width per character, in pixels, that keeps a box from cutting
      # off the last glyph's overhang.
      WIDTH_PER_CHARACTER = 0.2

      # [width, height] in whole pixels of str drawn as a label of size_enum in font.
      def calcstringbox(str, size_enum = 0, font = DEFAULT_FONT)
        text = str.to_s
        size_enum ||= 0
        font = font ? font.to_s : DEFAULT_FONT
        width, height = @ffi_misc.calcstringbox(text, REFERENCE_SIZE_ENUM, font)
        t = (22 + 2 * size_enum) / REFERENCE_PIXELS
        [(width * t + text.length * WIDTH_PER_CHARACTER).ceil, (height * t).ceil]
      end

      # [width, height] of the sprite at path, as it would be drawn (256 x 256 when the
      # image cannot be loaded); nil when its texture cannot be queried.
      def calcspritebox(str)
        @ffi_misc.calcspritebox(str.to_s)
      end

      def text_font
        nil
      end
    end
  end
end
