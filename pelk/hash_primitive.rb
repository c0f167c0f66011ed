# The old Hash kind setters: each still works, and says once per kind
# which of the two new forms to use instead.
module HashDeprecated
  DEPRECATION_HEADLINE = "* WARNING: ~Hash#%s~ is deprecated becuase it's poorly named. Use ~Hash#%s!~ instead.\n"

  def border
    __deprecated_kind_setter__(:border)
  end

  def solid
    __deprecated_kind_setter__(:solid)
  end

  def label
    __deprecated_kind_setter__(:label)
  end

  def line
    __deprecated_kind_setter__(:line)
  end

  # Warns before looking at its key: a :sprite key does not silence it.
  def sprite
    log_once(:consider_sprite!, __primitive_deprecation_message__(:sprite))
    return self[:sprite] if key?(:sprite)

    self[:primitive_marker] = :sprite
    self
  end

  def __deprecated_kind_setter__(kind)
    return self[kind] if key?(kind)

    log_once("consider_#{kind}!".to_sym, __primitive_deprecation_message__(kind))
    self[:primitive_marker] = kind
    self
  end

  def __primitive_deprecation_message__(kind)
    backtrace = (caller || []).map { |line| "*** #{line}" }.join("\n")
    format(DEPRECATION_HEADLINE, kind, kind) +
      "\n" \
      "There are two ways to give a ~Hash~ its kind now:\n" \
      "\n" \
      "1. ~Hash##{kind}!~ sets the kind on the ~Hash~ itself (it changes the ~Hash~) and\n" \
      "   merges the optional keys you give it.\n" \
      "2. ~Hash#to_#{kind}~ returns a new ~Hash~ of that kind and leaves the original alone.\n" \
      "\n" \
      "#+begin_src ruby\n" \
      "  # before\n" \
      "  args.outputs.primitives << { x: 10, y: 10, w: 100, h: 50 }.#{kind}\n" \
      "  # after\n" \
      "  args.outputs.primitives << { x: 10, y: 10, w: 100, h: 50 }.#{kind}!\n" \
      "  args.outputs.primitives << { x: 10, y: 10, w: 100, h: 50 }.to_#{kind}(r: 255)\n" \
      "#+end_src\n" \
      "\n" \
      "This warning is shown once. Run ~Log.reset~ to see the next place that uses it.\n" \
      "\n" \
      "** Backtrace:\n" \
      "#{backtrace}\n"
  end
end

# What a Hash answers as a primitive. The kind comes from the keys present;
# every attribute is a key read, with the few fallbacks below.
class Hash
  include HashDeprecated
  extend HashDeprecated

  PLAIN_READERS = [:dx, :dy, :x2, :y2, :text, :size_enum, :alignment_enum, :vertical_alignment_enum, :pos, :z,
                   :font, :tile_x, :tile_y, :tile_w, :tile_h, :source_x, :source_y, :source_w, :source_h,
                   :flip_horizontally, :flip_vertically, :angle_anchor_x, :angle_anchor_y, :angle, :angle_x,
                   :angle_y, :blendmode_enum, :at, :path]

  # A triangle's corners are read for every Hash triangle drawn, so they
  # get real readers rather than one made per Hash on first use.
  TRIANGLE_READERS = [:x3, :y3, :source_x2, :source_y2, :source_x3, :source_y3]

  PLAIN_WRITERS = [:x, :dx, :y, :dy, :x2, :y2, :x3, :y3, :w, :h, :text, :size_enum, :alignment_enum,
                   :vertical_alignment_enum, :r, :g, :b, :a, :font, :tile_x, :tile_y, :tile_w, :tile_h,
                   :source_x, :source_y, :source_w, :source_h, :flip_horizontally, :flip_vertically,
                   :angle_anchor_x, :angle_anchor_y, :angle, :angle_x, :angle_y, :blendmode_enum, :at, :path,
                   :pos, :z]

  (PLAIN_READERS + TRIANGLE_READERS).each do |name|
    define_method(name) { self[name] }
  end

  PLAIN_WRITERS.each do |name|
    define_method("#{name}=") { |value| self[name] = value }
  end

  # Tested on key presence in this order: a Hash with :path and :x3 is a sprite.
  def primitive_marker
    return self[:primitive_marker] if key?(:primitive_marker)
    return :label if key?(:text)
    return :sprite if key?(:path)
    return :solid if key?(:x3)
    return :line if key?(:x2)

    nil
  end

  def x
    return self[:x] if key?(:x)
    return self[:x1] if key?(:x1)

    rect = self[:rect]
    return rect.x if rect

    point = self[:point]
    point ? point.x : nil
  end

  def y
    return self[:y] if key?(:y)
    return self[:y1] if key?(:y1)

    rect = self[:rect]
    return rect.y if rect

    point = self[:point]
    point ? point.y : nil
  end

  def x1
    key?(:x1) ? self[:x1] : self[:x]
  end

  def y1
    key?(:y1) ? self[:y1] : self[:y]
  end

  def x1=(value)
    self[:x] = value
  end

  def y1=(value)
    self[:y] = value
  end

  def w
    value = self[:w]
    return value if value

    rect = self[:rect]
    rect ? rect.w : nil
  end

  def h
    value = self[:h]
    return value if value

    rect = self[:rect]
    rect ? rect.h : nil
  end

  def r
    __colour_channel__(:r, 0)
  end

  def g
    __colour_channel__(:g, 1)
  end

  def b
    __colour_channel__(:b, 2)
  end

  def a
    __colour_channel__(:a, 3)
  end

  # The channel's own key, else the same channel of an :rgb or :rgba value.
  def __colour_channel__(key, index)
    return self[key] if key?(key)

    colour = self[:rgb] || self[:rgba]
    return nil unless colour
    return colour[index] if colour.is_a?(Array) && !colour.is_a?(TARVIK::Primitive::Common)

    colour.send(key)
  end

  def rect
    key?(:rect) ? self[:rect] : self
  end

  def serialize
    self
  end

  [:label, :solid, :border, :line, :sprite].each do |kind|
    define_method("to_#{kind}") do |opts = nil|
      result = merge(primitive_marker: kind)
      opts ? result.merge(opts) : result
    end

    define_method("#{kind}!") do |opts = nil|
      self[:primitive_marker] = kind
      merge!(opts) if opts
      self
    end
  end
end
