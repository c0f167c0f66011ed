# Hashes stand in for entities and primitives in games: `hash.x` reads a
# key, `hash.x = 1` writes one, rectangles answer their edges, and merging
# takes entities as well as Hashes.
class Hash
  ARITHMETIC_UNDEFINED = "Undefined method `%s' for %s:Hash"

  # Reloading the engine library must not alias the replaced merges again.
  alias_method :__original_merge__, :merge unless method_defined?(:__original_merge__)
  alias_method :"__original_merge__!", :merge! unless method_defined?(:"__original_merge__!")

  # Arithmetic on a Hash is always a mistake in a game (usually a rect
  # where a number was meant): say so instead of trying to coerce.
  ["+", "-", "*", "/"].each do |operator|
    define_method(operator) do |*args|
      raise NoMethodError.new(format(ARITHMETIC_UNDEFINED, operator, self), operator.to_sym)
    end
  end

  def new_entity(entity_type, &block)
    TARVIK::Entity.new_entity(entity_type, self, block)
  end

  def new_entity_strict(entity_type, &block)
    TARVIK::Entity.new_entity_strict(entity_type, self, block)
  end

  def self.pretty_format(hash, char = " ")
    pairs = hash.map do |key, value|
      key_text = __pretty_text__(key, char)
      value_text = __pretty_text__(value, char).indent_lines(key_text.length + 4, char)
      char + char + key_text + " => " + value_text
    end
    "{\n" + pairs.join(",\n") + "\n}"
  end

  def self.__pretty_text__(value, char)
    case value
    when Symbol then ":#{value}"
    when String then "\"#{value}\""
    when nil then "nil"
    when Hash then pretty_format(value, char)
    else value.to_s
    end
  end

  def pretty_format(char = " ")
    Hash.pretty_format(self, char)
  end

  # An explicit edge wins; otherwise it comes from x, y, w and h (a
  # missing one counts as 0).
  def left
    value = self[:left]
    value.nil? ? (self[:x] || 0) : value
  end

  def right
    value = self[:right]
    value.nil? ? (self[:x] || 0) + (self[:w] || 0) : value
  end

  def bottom
    value = self[:bottom]
    value.nil? ? (self[:y] || 0) : value
  end

  def top
    value = self[:top]
    value.nil? ? (self[:y] || 0) + (self[:h] || 0) : value
  end

  def s
    self[:s]
  end

  def id
    self[:id]
  end

  def area
    self[:area]
  end

  def area=(value)
    self[:area] = value
  end

  def hypotenuse
    self[:hypotenuse]
  end

  def hypotenuse=(value)
    self[:hypotenuse] = value
  end

  # A Hash is already data; without this it would take Object's
  # "does not support serialization" and be saved as nil.
  def serialize
    self
  end

  def to_hash
    self
  end

  def as_hash
    self
  end

  def rect_shift_right(dx)
    merge(x: (self[:x] || 0) + dx)
  end

  def rect_shift_up(dy)
    merge(y: (self[:y] || 0) + dy)
  end

  def shift_rect(dx, dy)
    merge(x: (self[:x] || 0) + dx, y: (self[:y] || 0) + dy)
  end

  def associate(hash = nil, &block)
    result = to_hash.merge(hash || {})
    block ? block.call(result) : result
  end

  def anchor_rect(x_perc, y_perc)
    merge(x: self[:x] - self[:w] * x_perc, y: self[:y] - self[:h] * y_perc)
  end

  # Entities and other objects that answer `as_hash` merge like Hashes.
  def merge(other, &block)
    __original_merge__(other.is_a?(Hash) ? other : other.as_hash, &block)
  end

  def merge!(other, &block)
    __send__(:"__original_merge__!", other.is_a?(Hash) ? other : other.as_hash, &block)
  end

  # Property access: `hash.name` reads :name (`hash.class_` reads :class,
  # whose plain name is taken), `hash.name = v` writes it. The first call
  # defines the accessor on this Hash alone, so later calls are plain
  # method calls; a frozen Hash cannot take one and answers each time.
  def method_missing(name, *args, &block)
    text = name.to_s
    return super if text.end_with?("?") || args.length > 1
    return super if args.empty? && text.end_with?("=")

    if args.length == 1
      return super unless text.end_with?("=")

      key = text[0..-2].to_sym
      define_singleton_method(name) { |value| self[key] = value } unless frozen?
      return self[key] = args[0]
    end

    key = (text.end_with?("_") ? text[0..-2] : text).to_sym
    define_singleton_method(name) { self[key] } unless frozen?
    self[key]
  end

  # `send` of a property name not read before reaches method_missing with
  # the wrong arguments in this VM; handing it over directly keeps them.
  def send(name, *args, &block)
    return super if respond_to?(name)

    method_missing(name.to_sym, *args, &block)
  end

  # Nested Hashes and Arrays are copied all the way down, so the copy can
  # be changed without touching the original.
  def copy
    result = {}
    each { |key, value| result[key] = Hash.__deep_copy__(value) }
    result
  end

  def self.__deep_copy__(value)
    case value
    when Hash then value.copy
    when Array then value.map { |item| __deep_copy__(item) }
    else value
    end
  end

  def into(other)
    other.is_a?(Hash) ? other.merge(self) : other << self
  end

  def <<(other)
    merge!(other)
  end

  def >>(other)
    other.merge!(self)
    other
  end
end
