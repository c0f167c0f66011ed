# Numbers in a game are mostly ticks, coordinates and progress values. These
# methods give them tick timing, easing, layout positions, clamping, random
# values and arithmetic spelled as words.
#
# Integer / Integer yields a Float in this VM (1 / 4 is 0.25), so whole-number
# division has to be asked for by name: `idiv`.

class Numeric
  include ValueType
  include NumericDeprecated

  BLOCK_REQUIRED = "* ERROR:\nA block is required for Numeric#%s.\n\n"
  FRAME_INDEX_FAILED = "* ERROR:\n%s\n%s\n"
  ARITHMETIC_EXCEPTION = "* ERROR:\nAttempted to invoke :%s on %s with the right hand argument of:\n\n%s\n\n" \
                         "The object above is not a Numeric.\n\n%s\n"

  # Where the grid's edges are before the runtime (and so the grid) exists.
  DEFAULT_GRID_TOP = 720
  DEFAULT_GRID_RIGHT = 1280

  # Comparisons as words, for chains that read better than operators.
  def gt(other)
    self > other
  end

  def gte(other)
    self >= other
  end

  def lt(other)
    self < other
  end

  def lte(other)
    self <= other
  end

  def above?(other)
    self > other
  end

  def right_of?(other)
    self > other
  end

  def below?(other)
    self < other
  end

  def left_of?(other)
    self < other
  end

  # Seconds to ticks at 60 ticks a second.
  def seconds
    self * 60
  end

  def half
    self / 2.0
  end

  def third
    self / 3.0
  end

  def quarter
    self / 4.0
  end

  def to_byte
    clamp(0, 255).to_i
  end

  # A nil bound is no bound, so one side can be left open: x.clamp(0, nil).
  def clamp(min, max)
    return min if !min.nil? && self < min
    return max if !max.nil? && self > max

    self
  end

  def self.clamp(n, min, max)
    n.clamp(min, max)
  end

  # Wraps around inside min..max (both included): 7.clamp_wrap(0, 5) is 1.
  def clamp_wrap(min, max)
    min, max = max, min if min > max
    min + ((self - min) % (max - min + 1))
  end

  def cap(i)
    self > i ? i : self
  end

  def cap_min_max(min, max)
    return min if self < min
    return max if self > max

    self
  end

  def lesser(other)
    other < self ? other : self
  end

  def greater(other)
    other > self ? other : self
  end

  # Ticks since this tick (the number is the tick something started at).
  def elapsed_time(tick_count_override = nil)
    (tick_count_override || Kernel.tick_count) - self
  end

  def elapsed_time_percent(duration)
    elapsed_time.percentage_of(duration)
  end

  def new?
    elapsed_time == 0
  end

  def elapsed?(offset = 0, tick_count_override = Kernel.tick_count)
    self + offset < tick_count_override
  end

  # The frame of an animation that started at this tick: count frames, each
  # shown for hold_for ticks. nil before the start and, unless it repeats,
  # after the last frame. Takes (count, hold_for, repeat, tick_count_override)
  # or one Hash with those keys.
  def frame_index(*opts)
    if opts.length == 1 && opts[0].is_a?(Hash)
      options = opts[0]
      count = options[:count]
      hold_for = options[:hold_for]
      repeat = options[:repeat]
      tick_count_override = options[:tick_count_override]
    else
      count, hold_for, repeat, tick_count_override = opts
    end
    tick = tick_count_override || Kernel.tick_count
    return nil if tick < self
    return nil if !repeat && self + hold_for * count <= tick

    elapsed_time(tick).idiv(hold_for) % count
  rescue StandardError => e
    raise format(FRAME_INDEX_FAILED, opts, e)
  end

  def zero?
    self == 0
  end

  def zero
    0
  end

  def one
    1
  end

  def two
    2
  end

  def five
    5
  end

  def ten
    10
  end

  def shift_right(i)
    self + i
  rescue StandardError => e
    raise_immediately(e, :shift_right, i)
  end

  def shift_left(i)
    self - i
  rescue StandardError => e
    raise_immediately(e, :shift_left, i)
  end

  def shift_up(i)
    self + i
  rescue StandardError => e
    raise_immediately(e, :shift_up, i)
  end

  def shift_down(i)
    self - i
  rescue StandardError => e
    raise_immediately(e, :shift_down, i)
  end

  # randomize(:sign), randomize(:ratio), randomize(:int, :sign) ...
  def randomize(*definitions)
    value = self
    value = value.rand_sign if definitions.include?(:sign)
    if definitions.include?(:ratio)
      value = value.rand_ratio
    elsif definitions.include?(:int)
      # The VM's rand refuses a negative bound, which :sign may just have made.
      value = value < 0 ? -rand(-value) : rand(value)
    end
    value
  end

  def rand_sign
    rand > 0.5 ? -self : self
  end

  def rand_ratio
    self * rand
  end

  def remainder_of_divide(n)
    self % n
  end

  def mod(n)
    self % n
  end

  def mod_zero?(*ns)
    ns.any? { |n| self % n == 0 }
  end

  def zmod?(n)
    self % n == 0
  end

  def multiply(n)
    self * n
  end

  def mult(n)
    self * n
  end

  def fmult(n)
    self * n.to_f
  end

  def imult(n)
    (self * n).to_i
  end

  def fdiv(n)
    self / n.to_f
  end

  # The quotient truncated toward zero: 7.idiv(2) is 3, -7.idiv(2) is -3.
  # Two Integers divide exactly: through a Float, quotients beyond 2**53
  # would lose their last digits.
  def idiv(n)
    raise ZeroDivisionError, "divided by 0" if n == 0

    if is_a?(Integer) && n.is_a?(Integer)
      # The VM's Integer#div truncates like C, and like C it traps on the
      # smallest Integer divided by -1; negation reports that overflow instead.
      n == -1 ? 0 - self : div(n)
    else
      (self / n.to_f).to_i
    end
  end

  # One step of magnitude toward target, landing on it when closer than that.
  def towards(target, magnitude)
    return self if self == target
    return target if (target - self).abs < magnitude

    target > self ? self + magnitude : self - magnitude
  end

  def map_with_ys(ys, &block)
    result = []
    (0...self).each do |x|
      ys.each_with_index { |y, _index| result << block.call(x, y) }
    end
    result
  end

  def combinations(other_int)
    numbers.product(other_int.numbers)
  end

  def numbers
    (0..self).to_a
  end

  # Progress as a share of n, held between 0 and 1. Zero of zero counts as
  # done: a zero-length span has ended once it started, and NaN would poison
  # every position computed from it.
  def percentage_of(n)
    return 1 if self == 0 && n == 0

    (self / n.to_f).cap_min_max(0, 1)
  end

  def subtract(i)
    self - i
  end

  def minus(i)
    self - i
  end

  def add(i)
    self + i
  end

  def plus(i)
    self + i
  end

  # 3.map { ... } runs the block three times, without arguments.
  def map
    raise format(BLOCK_REQUIRED, "map") unless block_given?

    result = []
    i = 0
    count = to_i
    while i < count
      result << yield
      i += 1
    end
    result
  end

  def each
    raise format(BLOCK_REQUIRED, "each") unless block_given?

    i = 0
    count = to_i
    while i < count
      yield
      i += 1
    end
    self
  end

  def times_with_index
    raise format(BLOCK_REQUIRED, "times_with_index") unless block_given?

    __each_index__ { |i| yield i }
  end

  def each_with_index
    raise format(BLOCK_REQUIRED, "each_with_index") unless block_given?

    __each_index__ { |i| yield i }
  end

  def map_with_index
    raise RuntimeError, format(BLOCK_REQUIRED, "map_with_index") unless block_given?

    result = []
    __each_index__ { |i| result << yield(i) }
    result
  end

  def __each_index__
    i = 0
    count = to_i
    while i < count
      yield i
      i += 1
    end
    self
  end

  # Easing from this tick (the start) over duration ticks, at the game's tick.
  def ease(duration, *definitions)
    TARVIK::Easing.ease(self, Kernel.tick_count, duration, *definitions)
  end

  # The same at the global tick, which keeps running while the game is reset.
  def global_ease(duration, *definitions)
    TARVIK::Easing.ease(self, Kernel.global_tick_count, duration, *definitions)
  end

  def ease_extended(duration, default_before, default_after, *definitions)
    TARVIK::Easing.ease_extended(self, Kernel.tick_count, self + duration, default_before, default_after, *definitions)
  end

  def ease_spline(duration, spline)
    TARVIK::Easing.ease_spline(self, Kernel.tick_count, duration, spline)
  end

  def global_ease_spline(duration, spline)
    TARVIK::Easing.ease_spline(self, Kernel.global_tick_count, duration, spline)
  end

  def ease_spline_extended(duration, spline)
    TARVIK::Easing.ease_spline_extended(self, Kernel.tick_count, self + duration, spline)
  end

  def to_radians
    self * (Math::PI / 180)
  end

  def to_degrees
    self / (Math::PI / 180)
  end

  # A square of this size placed by its anchor at (x, y).
  def to_square(x, y, anchor_x = 0.5, anchor_y = nil)
    TARVIK::Geometry.to_square(self, x, y, anchor_x, anchor_y)
  end

  # This angle (degrees) as a direction, scaled by max.
  def vector(max = 1)
    [vector_x(max), vector_y(max)]
  end

  def vector_x(max = 1)
    Math.cos(to_radians) * max
  end

  def vector_y(max = 1)
    Math.sin(to_radians) * max
  end

  def x_vector(max = 1)
    vector_x(max)
  end

  def y_vector(max = 1)
    vector_y(max)
  end

  # Positions of layout cells: this number is the row, column or cell count.
  def to_layout_row(opts = {})
    $layout.rect({ col: 0, w: 0, h: 0 }.merge(opts).merge(row: self))[:y]
  end

  def to_layout_col(opts = {})
    $layout.rect({ row: 0, w: 0, h: 0 }.merge(opts).merge(col: self))[:x]
  end

  def to_layout_w(opts = {})
    $layout.rect({ row: 0, col: 0, h: 1 }.merge(opts).merge(w: self))[:w]
  end

  def to_layout_h(opts = {})
    $layout.rect({ row: 0, col: 0, w: 1 }.merge(opts).merge(h: self))[:h]
  end

  def to_layout_row_from_bottom(opts = {})
    $layout.rect({ col: 0, w: 0, h: 0 }.merge(opts).merge(row_from_bottom: self))[:y]
  end

  def to_layout_col_from_right(opts = {})
    $layout.rect({ row: 0, w: 0, h: 0 }.merge(opts).merge(col_from_right: self))[:x]
  end

  # The grid, once the runtime has made it; nil before.
  def self.__grid__
    $tarvik && $tarvik.args && $tarvik.args.grid
  end

  def self.from_top(n)
    grid = __grid__
    grid ? grid.top - n : DEFAULT_GRID_TOP - n
  end

  def self.from_right(n)
    grid = __grid__
    grid ? grid.right - n : DEFAULT_GRID_RIGHT - n
  end

  def self.from_left(n)
    grid = __grid__
    grid ? grid.left + n : n
  end

  def self.from_bottom(n)
    grid = __grid__
    grid ? grid.bottom + n : n
  end

  def from_top
    Numeric.from_top(self)
  end

  def from_right
    Numeric.from_right(self)
  end

  def from_left
    Numeric.from_left(self)
  end

  def from_bottom
    Numeric.from_bottom(self)
  end

  # Between l and r (both included), whichever is larger.
  def mid?(l, r)
    l, r = r, l if r < l
    self >= l && self <= r
  end

  def __raise_arithmetic_exception__(other, m, e)
    raise format(ARITHMETIC_EXCEPTION, m, self, other, e)
  end

  def serialize
    self
  end
end

# Fixnum is the same class as Integer in this VM, so these reach every
# whole number.
class Integer
  alias_method :__original_round__, :round unless method_defined?(:__original_round__)

  def even?
    self % 2 == 0
  end

  def odd?
    self % 2 != 0
  end

  def sign
    return 1 if self > 0
    return -1 if self < 0

    0
  end

  def pos?
    sign > 0
  end

  def neg?
    sign < 0
  end

  # Angles in degrees unless the name says radians.
  def cos
    Math.cos(to_radians)
  end

  def sin
    Math.sin(to_radians)
  end

  def cos_d
    Math.cos(to_radians)
  end

  def sin_d
    Math.sin(to_radians)
  end

  def cos_r
    Math.cos(self)
  end

  def sin_r
    Math.sin(self)
  end

  def to_sf
    format("%.2f", self)
  end

  def ifloor(int)
    idiv(int) * int
  end

  # Games pass a digit count meant for Floats; an Integer has nothing to round.
  def round(*_args)
    __original_round__
  end

  def nan?
    false
  end

  def center(other)
    (self - other).abs / 2.0
  end
end

class Float
  def serialize
    self
  end

  def sign
    return 1 if self > 0
    return -1 if self < 0

    0
  end

  # A stand-in for an infinite result (a vertical line's slope, say), with its sign.
  def replace_infinity(scalar)
    return self unless infinite?
    return self unless scalar

    self > 0 ? scalar : -scalar
  end

  def to_sf
    format("%.2f", self)
  end

  def ifloor(int)
    idiv(int) * int
  end

  def cos
    Math.cos(to_radians)
  end

  def sin
    Math.sin(to_radians)
  end

  def cos_d
    Math.cos(to_radians)
  end

  def sin_d
    Math.sin(to_radians)
  end

  def cos_r
    Math.cos(self)
  end

  def sin_r
    Math.sin(self)
  end
end
