module TARVIK
  # Reads the Ruby literal text that saved game state is written in: Hashes,
  # Arrays, Symbols, Strings, Integers, Floats (Infinity and NaN included),
  # true, false and nil. A save file is data a player can edit or replace, so
  # it is read here and never evaluated: anything outside those literals
  # (method calls, constants, interpolation) is an error, not code that runs.
  #
  # The text is scanned by byte so that multi-byte characters cost nothing
  # extra; nesting is limited because the VM's call depth is.
  class LiteralParser
    class Error < StandardError; end

    # Whatever a save wrote reads back.
    MAX_DEPTH = LiteralWriter::MAX_DEPTH

    NAMED_VALUES = { "nil" => nil, "true" => true, "false" => false,
                     "Infinity" => Float::INFINITY, "NaN" => Float::NAN }

    # Longest first, so that :<=> is not read as :< followed by =>.
    OPERATOR_SYMBOLS = ["[]=", "[]", "<=>", "===", "==", "=~", "!=", "!~", "**", "+@", "-@", "<=", ">=", "<<",
                        ">>", "!", "<", ">", "+", "-", "*", "/", "%", "&", "|", "^", "~", "`"]

    SIMPLE_ESCAPES = { "n" => "\n", "t" => "\t", "r" => "\r", "e" => "\e", "s" => " ", "a" => "\a",
                       "b" => "\b", "f" => "\f", "v" => "\v" }

    INT64_DIGITS = "9223372036854775807"

    def self.parse(text)
      new(text).parse
    end

    def initialize(text)
      raise Error, "expected a String, got #{text.class}" unless text.is_a?(String)

      @text = text
      @size = text.bytesize
      @pos = 0
    end

    def parse
      skip_space
      value = parse_value(0)
      skip_space
      fail_at("unexpected #{describe_here} after the value") if @pos < @size
      value
    end

    def parse_value(depth)
      skip_space
      byte = peek
      fail_at("unexpected end of text") if byte.nil?

      if byte == 123 # {
        parse_hash(depth + 1)
      elsif byte == 91 # [
        parse_array(depth + 1)
      elsif byte == 34 # "
        parse_double_quoted
      elsif byte == 39 # '
        parse_single_quoted
      elsif byte == 58 # :
        parse_symbol
      elsif byte == 45 || digit?(byte) # - or a digit
        parse_number
      elsif identifier_start?(byte)
        parse_named_value
      else
        fail_at("unexpected #{describe_here}")
      end
    end

    def parse_hash(depth)
      enter(depth)
      result = {}
      while true
        skip_space
        return result if take(125) # }

        key = parse_key(depth)
        result[key] = parse_value(depth)
        skip_space
        next if take(44) # ,
        return result if take(125)

        fail_at("expected , or } but found #{describe_here}")
      end
    end

    # `key=>value`, or the short forms `key: value` and `"key": value`.
    def parse_key(depth)
      label = label_here
      return label if label

      skip_space
      key = peek == 58 ? parse_symbol(true) : parse_value(depth)
      skip_space
      fail_at("expected => but found #{describe_here}") unless take(61) && take(62) # =>
      key
    end

    def label_here
      start = @pos
      if identifier_start?(peek)
        @pos += 1 while identifier_byte?(peek)
        @pos += 1 if peek == 63 || peek == 33 # ? !
        name = @text.byteslice(start, @pos - start)
      elsif peek == 34 # "
        name = parse_double_quoted
      else
        return nil
      end
      return name.to_sym if peek == 58 && peek(1) != 58 && take(58) # a single :

      @pos = start
      nil
    end

    def parse_array(depth)
      enter(depth)
      result = []
      while true
        skip_space
        return result if take(93) # ]

        result << parse_value(depth)
        skip_space
        next if take(44)
        return result if take(93)

        fail_at("expected , or ] but found #{describe_here}")
      end
    end

    # As a Hash key, an operator symbol is the one followed by => (the VM
    # writes {:< => 1} as "{:<=>1}").
    def parse_symbol(key = false)
      @pos += 1
      byte = peek
      return parse_double_quoted.to_sym if byte == 34

      start = @pos
      if byte == 64 # @ or @@
        @pos += 1
        @pos += 1 if peek == 64
        read_identifier_or_fail(start)
      elsif byte == 36 # $
        @pos += 1
        read_identifier_or_fail(start)
      elsif identifier_start?(byte)
        @pos += 1 while identifier_byte?(peek)
        if peek == 63 || peek == 33
          @pos += 1
        elsif peek == 61 && setter_equals?
          @pos += 1
        end
      else
        operators = OPERATOR_SYMBOLS.select { |op| @text.byteslice(@pos, op.bytesize) == op }
        fail_at("unexpected #{describe_here} after :") if operators.empty?

        operator = operators.first
        operator = operators.find { |op| arrow_after?(@pos + op.bytesize) } || operator if key
        @pos += operator.bytesize
      end
      @text.byteslice(start, @pos - start).to_sym
    end

    def arrow_after?(index)
      index += 1 while index < @size && (@text.getbyte(index) == 32 || @text.getbyte(index) == 9)
      @text.byteslice(index, 2) == "=>"
    end

    # In `:a=` the = belongs to the symbol unless it starts `=>`, `==` or `=~`;
    # `:a==>1` is :a= followed by =>.
    def setter_equals?
      after = peek(1)
      return peek(2) == 62 if after == 61

      after != 62 && after != 126
    end

    def read_identifier_or_fail(start)
      fail_at("unexpected #{describe_here} in a symbol") unless identifier_start?(peek)
      @pos += 1 while identifier_byte?(peek)
      start
    end

    def parse_named_value
      start = @pos
      @pos += 1 while identifier_byte?(peek)
      name = @text.byteslice(start, @pos - start)
      unless NAMED_VALUES.key?(name)
        @pos = start
        fail_at("#{name} is not a literal value (only Hash, Array, Symbol, String, numbers, true, false and nil are)")
      end
      NAMED_VALUES[name]
    end

    def parse_number
      start = @pos
      @pos += 1 if peek == 45
      if @text.byteslice(@pos, 8) == "Infinity"
        @pos += 8
        return -Float::INFINITY
      end
      fail_at("expected a digit after -") unless digit?(peek)

      read_digits
      float = false
      if peek == 46 && digit?(peek(1)) # .
        float = true
        @pos += 1
        read_digits
      end
      if peek == 101 || peek == 69 # e E
        mark = @pos
        @pos += 1
        @pos += 1 if peek == 43 || peek == 45
        if digit?(peek)
          float = true
          read_digits
        else
          @pos = mark
        end
      end
      text = @text.byteslice(start, @pos - start).delete("_")
      return text.to_f if float

      integer_in_range?(text) ? text.to_i : text.to_f
    end

    def read_digits
      @pos += 1
      while digit?(peek) || (peek == 95 && digit?(peek(1))) # _ between digits
        @pos += 1
      end
    end

    # Beyond 64 bits an Integer literal reads as a Float, as the VM's own parser does.
    def integer_in_range?(text)
      digits = text.start_with?("-") ? text[1..-1] : text
      digits = digits[1..-1] while digits.length > 1 && digits.start_with?("0")
      return true if digits.length < INT64_DIGITS.length
      return false if digits.length > INT64_DIGITS.length

      digits <= INT64_DIGITS
    end

    def parse_double_quoted
      @pos += 1
      out = ""
      run = @pos
      while true
        byte = peek
        fail_at("unterminated string") if byte.nil?

        if byte == 34
          out << @text.byteslice(run, @pos - run)
          @pos += 1
          return out
        elsif byte == 92 # \
          out << @text.byteslice(run, @pos - run)
          @pos += 1
          out << read_escape
          run = @pos
        elsif byte == 35 && (peek(1) == 123 || peek(1) == 36 || peek(1) == 64) # #{ #$ #@
          fail_at("interpolation is not a literal")
        else
          @pos += 1
        end
      end
    end

    def read_escape
      byte = peek
      fail_at("unterminated string") if byte.nil?

      char = @text.byteslice(@pos, 1)
      @pos += 1
      return SIMPLE_ESCAPES[char] if SIMPLE_ESCAPES.key?(char)
      return read_hex_escape if char == "x"
      return read_unicode_escape if char == "u"
      return read_octal_escape(byte - 48) if byte >= 48 && byte <= 55 # 0-7
      fail_at("control and meta escapes are not supported") if char == "c" || char == "C" || char == "M"

      # Any other escaped character stands for itself (\" \\ \# ...), a
      # multi-byte one included.
      @pos -= 1
      start = @pos
      @pos += 1
      @pos += 1 while (b = peek) && b >= 128 && b < 192
      @text.byteslice(start, @pos - start)
    end

    def read_hex_escape
      value = 0
      count = 0
      while count < 2 && hex_digit?(peek)
        value = value * 16 + hex_value(peek)
        @pos += 1
        count += 1
      end
      fail_at("invalid \\x escape") if count == 0
      [value].pack("C")
    end

    def read_octal_escape(first)
      value = first
      count = 1
      while count < 3 && (b = peek) && b >= 48 && b <= 55
        value = value * 8 + (b - 48)
        @pos += 1
        count += 1
      end
      [value & 255].pack("C")
    end

    def read_unicode_escape
      if take(123) # \u{...}, one or more code points
        out = ""
        while true
          @pos += 1 while peek == 32
          return out if take(125)

          out << utf8(read_hex_digits(1, 6))
        end
      end
      utf8(read_hex_digits(4, 4))
    end

    def read_hex_digits(min, max)
      value = 0
      count = 0
      while count < max && hex_digit?(peek)
        value = value * 16 + hex_value(peek)
        @pos += 1
        count += 1
      end
      fail_at("invalid \\u escape") if count < min
      value
    end

    def utf8(code_point)
      fail_at("invalid code point in \\u escape") if code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)
      [code_point].pack("U")
    end

    def parse_single_quoted
      @pos += 1
      out = ""
      run = @pos
      while true
        byte = peek
        fail_at("unterminated string") if byte.nil?

        if byte == 39
          out << @text.byteslice(run, @pos - run)
          @pos += 1
          return out
        elsif byte == 92 && (peek(1) == 39 || peek(1) == 92)
          out << @text.byteslice(run, @pos - run)
          out << @text.byteslice(@pos + 1, 1)
          @pos += 2
          run = @pos
        else
          @pos += 1
        end
      end
    end

    def enter(depth)
      fail_at("nested more than #{MAX_DEPTH} levels deep") if depth > MAX_DEPTH
      @pos += 1
    end

    def skip_space
      while (b = peek) && (b == 32 || b == 9 || b == 10 || b == 13)
        @pos += 1
      end
    end

    def peek(offset = 0)
      i = @pos + offset
      i < @size ? @text.getbyte(i) : nil
    end

    def take(byte)
      return false unless peek == byte

      @pos += 1
      true
    end

    def digit?(byte)
      !byte.nil? && byte >= 48 && byte <= 57
    end

    def hex_digit?(byte)
      !byte.nil? && (digit?(byte) || (byte >= 97 && byte <= 102) || (byte >= 65 && byte <= 70))
    end

    def hex_value(byte)
      return byte - 48 if byte <= 57
      return byte - 87 if byte >= 97

      byte - 55
    end

    def identifier_start?(byte)
      !byte.nil? && (byte == 95 || (byte >= 97 && byte <= 122) || (byte >= 65 && byte <= 90) || byte >= 128)
    end

    def identifier_byte?(byte)
      identifier_start?(byte) || digit?(byte)
    end

    def describe_here
      return "end of text" if @pos >= @size

      start = @pos
      stop = start + 1
      stop += 1 while stop < @size && (b = @text.getbyte(stop)) >= 128 && b < 192
      "'#{@text.byteslice(start, stop - start)}'"
    end

    def fail_at(message)
      raise Error, "#{message} at byte #{@pos}"
    end
  end
end
