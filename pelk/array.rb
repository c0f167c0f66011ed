# Arrays as games use them: walks that keep the length they started with
# (a block that pushes onto the array does not walk forever), pairs and
# grids, a `+` that explains itself, and rectangle questions.
class Array
  include ArrayDeprecated

  NOT_AN_ARRAY = "* ERROR:\n" \
                 "%s doesn't look like an Array.\n" \
                 "\n" \
                 "%s\n" \
                 "\n" \
                 "Attempted to invoke :+ against something that doesn't look like an Array (it's a(n) %s). " \
                 "Did you mean to use << instead of :+? The :<< function adds a single item, while the :+ " \
                 "function adds multiple items and expects an Array.\n" \
                 "\n"

  # Reloading the engine library must not alias the replaced methods again.
  alias_method :__original_add__, :+ unless method_defined?(:__original_add__)
  alias_method :__original_map__, :map unless method_defined?(:__original_map__)

  def self.reject_nil(array)
    array.reject_nil
  end

  def self.reject_falsey(array)
    array.reject_falsey
  end

  def reject_nil
    reject { |item| item.nil? }
  end

  def reject_false
    reject_falsey
  end

  def reject_falsey
    reject { |item| !item }
  end

  def map(&block)
    return __original_map__ unless block

    count = length
    result = Array.new(count)
    i = 0
    while i < count
      result[i] = block.call(self[i])
      i += 1
    end
    result
  end

  def reject(&block)
    return to_enum(:reject) unless block

    count = length
    result = []
    i = 0
    while i < count
      item = self[i]
      result << item unless block.call(item)
      i += 1
    end
    result
  end

  def map_with_index(*opts, &block)
    return map.with_index(*opts) unless block

    count = length
    result = Array.new(count)
    i = 0
    while i < count
      result[i] = block.call(self[i], i)
      i += 1
    end
    result
  end

  # Without a block every [x, y] pair; with one, the block also gets the
  # last element of each side (handy for "is this the last column?").
  def product(other = self, &block)
    result = []
    last_x = self[-1]
    last_y = other[-1]
    each do |x|
      other.each do |y|
        result << (block ? block.call(x, y, last_x, last_y) : [x, y])
      end
    end
    block ? result.flatten : result
  end

  def serialize
    self
  end

  def to_a_pairs
    each_slice(2).to_a
  end

  def pairs_to_hash
    Hash[self]
  end

  def map_2d(&block)
    result = []
    each_with_index do |row, row_index|
      row.each_with_index do |value, column_index|
        result << block.call(row_index, column_index, value)
      end
    end
    result
  end

  def any_intersect_rect?(other, tolerance = 0.1)
    any? { |item| item.intersect_rect?(other, tolerance) }
  end

  def sample
    return nil if empty?

    self[rand(length)]
  end

  def rest
    drop(1)
  end

  # Any Enumerable adds its elements; anything else is most likely a
  # single item meant for `<<`, and the error says so.
  def +(other)
    return __original_add__(other) if other.is_a?(Array)
    return __original_add__(other.to_a) if other.is_a?(Enumerable)

    raise_with_caller(format(NOT_AN_ARRAY, other.class, other, other.class))
  end

  def include_any?(*items)
    items.any? { |item| include?(item) }
  end

  def copy
    map { |item| item.is_a?(Array) || item.is_a?(Hash) ? item.dup : item }
  end

  def second
    at(1)
  end

  def third
    at(2)
  end
end
