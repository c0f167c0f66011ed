# Text helpers the engine's messages, the console and games use. Indexes
# count characters, not bytes, so multi-byte text is cut where it shows.
class String
  include ValueType

  # nil for "", else the first byte of the text.
  def char_byte
    return nil if empty?

    getbyte(0)
  end

  def insert_character_at(index, char)
    characters = chars
    characters.insert(index, char)
    characters.join
  end

  def excluding_character_at(index)
    characters = chars
    characters.delete_at(index)
    characters.join
  end

  def excluding_last_character
    return "" if length <= 1

    self[0..-2]
  end

  def end_with_bang?
    end_with?("!")
  end

  def without_ending_bang
    end_with_bang? ? self[0..-2] : self
  end

  # Greedy word wrapping: each line of the result ends in "\n". A line
  # shorter than `length` is kept as it is; a word longer than `length`
  # stands alone on its line rather than being cut.
  def self.wrapped_lines(string, length)
    string.lines.map { |line| wrap_one_line(line.rstrip, length) }.flatten
  end

  def self.wrap_one_line(line, length)
    return [line + "\n"] if line.length < length

    result = []
    current = nil
    line.split(" ").each do |word|
      if current.nil?
        current = word
      elsif current.length + 1 + word.length <= length
        current = current + " " + word
      else
        result << current + "\n"
        current = word
      end
    end
    result << current + "\n" if current
    result
  end

  def wrapped_lines(length)
    String.wrapped_lines(self, length)
  end

  def wrap(length)
    wrapped_lines(length).join.rstrip
  end

  # True when the text spans more than one line.
  def multiline?
    include?("\n")
  end

  # Continuation lines are shifted; the first stays where the caller put it.
  def indent_lines(amount, char = " ")
    prefix = char * amount
    index = -1
    lines.map do |line|
      index += 1
      index == 0 ? line : prefix + line
    end.join
  end

  def quote
    "\"#{self}\""
  end

  def trim
    strip
  end

  def trim!
    strip!
  end

  def ltrim
    lstrip
  end

  def ltrim!
    lstrip!
  end

  def rtrim
    rstrip
  end

  def rtrim!
    rstrip!
  end

  def serialize
    self
  end
end
