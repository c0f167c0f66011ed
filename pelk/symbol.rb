# Symbols answer the text questions games ask of property names.
class Symbol
  include ValueType

  def include?(value)
    to_s.include?(value.to_s)
  end

  def end_with?(*suffixes)
    to_s.end_with?(*suffixes.map(&:to_s))
  end

  def start_with?(*prefixes)
    to_s.start_with?(*prefixes.map(&:to_s))
  end

  def gsub(*args, &block)
    to_s.gsub(*args, &block)
  end

  def end_with_bang?
    to_s.end_with?("!")
  end

  def without_ending_bang
    to_s.without_ending_bang.to_sym
  end

  # Saved as it is, like the other value types.
  def serialize
    self
  end
end
