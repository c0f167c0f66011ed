module TARVIK
  # Reads a replay file's text into the form $replay_data holds, a slice at a
  # time, so that a long replay loads over many ticks while the game and the
  # web tools go on. Header lines may come in any order (the last one wins),
  # blank lines are skipped, and every input line must call a recordable
  # CBridge method with numbers: anything else makes the file corrupt.
  class ReplayReader
    VERSION_LINE = "replay_version 2.0"
    CORRUPT_PREFIX = "Replay data seems corrupt. I don't know how to parse "

    # Only these may be called by a replay file: any other name is corrupt.
    RECORDABLE_INPUTS = ([:key_down_raw, :key_up_raw, :mouse_move, :mouse_button_pressed, :mouse_button_up,
                          :mouse_wheel, :finger_down, :finger_move, :finger_up] +
                         %w[one two three four].flat_map do |word|
                           %w[key_down key_held key_up].map { |event| :"#{event}_player_#{word}" }
                         end +
                         (1..4).flat_map do |number|
                           %w[left_analog_x left_analog_y right_analog_x right_analog_y].map do |axis|
                             :"#{axis}_player_#{number}"
                           end
                         end).freeze
    # Looked up by their text, so a file never makes a Symbol of a name it may not call.
    RECORDABLE_NAMES = RECORDABLE_INPUTS.map { |name| [name.to_s, name] }.to_h.freeze

    attr_reader :file_name

    # Raises when the first line is not the version this reader knows.
    def initialize(file_name, text)
      first_line = text[0, text.index("\n") || text.length]
      unless first_line.strip == VERSION_LINE
        raise "The replay file #{file_name} is not compatible with this version of Halvane. " \
              "Please recreate the replay (sorry)."
      end

      @file_name = file_name
      @text = text
      @length = text.bytesize
      @at = 0
      @data = { seed: nil, stopped_at: nil, recorded_at: nil, input_history: {} }
      # Ticks whose inputs came out of id order: only those are sorted at the end.
      @unsorted = {}
    end

    def bytes_read
      @at
    end

    def bytes_total
      @length
    end

    # Reads the whole lines within the next `bytes` bytes (at least one line);
    # the data once the last line is read, nil while more is left. Raises on a
    # corrupt line.
    def read(bytes)
      chunk = @text.byteslice(@at, bytes)
      if @at + chunk.bytesize < @length
        last = chunk.rindex("\n")
        # No line a recording writes comes near a slice's length.
        raise_corrupt("a line longer than #{bytes} bytes") unless last
        chunk = chunk[0, last + 1]
      end
      @at += chunk.bytesize
      chunk.split("\n").each { |line| read_line(line) }
      @at < @length ? nil : finish
    end

    private

    def read_line(line)
      stripped = line.strip
      return if stripped.empty? || stripped == VERSION_LINE

      if stripped.start_with?("[")
        tick, input = parse_input_line(stripped, line)
        inputs = (@data[:input_history][tick] ||= [])
        @unsorted[tick] = true if !inputs.empty? && inputs.last[:id] > input[:id]
        inputs << input
      elsif stripped.start_with?("seed")
        @data[:seed] = header_integer(stripped, line)
      elsif stripped.start_with?("stopped_at")
        @data[:stopped_at] = header_integer(stripped, line)
      elsif stripped.start_with?("recorded_at")
        @data[:recorded_at] = stripped.split(" ", 2)[1].to_s
      else
        raise_corrupt(line)
      end
    end

    def finish
      raise_corrupt("a file without a seed line") if @data[:seed].nil?
      raise_corrupt("a file without a stopped_at line") if @data[:stopped_at].nil?

      history = @data[:input_history]
      @unsorted.each_key { |tick| history[tick] = history[tick].sort_by { |input| input[:id] } }
      @data
    end

    def header_integer(stripped, line)
      words = stripped.split(" ")
      value = integer_value(words[1]) if words.length == 2
      raise_corrupt(line) unless value

      value
    end

    # [tick, input] of a line such as "[:key_down_raw, 97, 0, 2, 1, 12]".
    def parse_input_line(stripped, line)
      fields = stripped.delete("[]").split(",").map { |field| field.strip }
      raise_corrupt(line) unless fields.length == 6

      name = RECORDABLE_NAMES[fields[0].delete(":")]
      value_1 = float_value(fields[1])
      value_2 = float_value(fields[2])
      value_count = integer_value(fields[3])
      id = integer_value(fields[4])
      tick = integer_value(fields[5])
      raise_corrupt(line) unless name && value_1 && value_2 && value_count && id && tick && tick >= 0

      [tick, { id: id, name: name, value_1: value_1, value_2: value_2, value_count: value_count }]
    end

    # Every number is taken through these two: nil for text a recording never
    # writes, an Integer beyond 64 bits (the VM raises on those) and a Float
    # that is not finite included.
    def integer_value(text)
      integer_text?(text) ? text.to_i : nil
    rescue RangeError
      nil
    end

    def float_value(text)
      return nil unless number_text?(text)
      return nil if integer_text?(text) && integer_value(text).nil?

      value = text.to_f
      value.finite? ? value : nil
    end

    # The digits spelt out: the VM's delete leaves the last character of a range.
    def digits?(text)
      !text.empty? && text.delete("0123456789").empty?
    end

    def integer_text?(text)
      digits?(text.start_with?("-") ? text[1..-1] : text)
    end

    # What Integer#to_s and Float#to_s write for finite numbers: 12, -3, 2.5, 1.0e+20.
    def number_text?(text)
      return true if integer_text?(text)

      mark = text.index("e") || text.index("E")
      mantissa = mark ? text[0...mark] : text
      if mark
        exponent = text[(mark + 1)..-1]
        exponent = exponent[1..-1] if exponent.start_with?("+", "-")
        return false unless digits?(exponent)
      end
      whole, fraction = mantissa.split(".", 2)
      return false unless whole && integer_text?(whole)

      fraction.nil? ? !mantissa.end_with?(".") : digits?(fraction)
    end

    def raise_corrupt(line)
      raise "#{CORRUPT_PREFIX}#{line}."
    end
  end
end
