# TARVIK::Geometry.find_collisions through the real binding: which element
# each element of an Array overlaps first. Elements are anything answering
# x, y, w and h; these tests use a small class so that identity, not
# content, tells elements apart.
class FindCollisionsTest < HvTest
  class Box
    attr_reader :x, :y, :w, :h

    def initialize(x, y, w, h)
      @x = x
      @y = y
      @w = w
      @h = h
    end

    def inspect
      "box(#{@x}, #{@y}, #{@w}, #{@h})"
    end
  end

  # An element whose x runs a block first.
  class Trap < Box
    def initialize(x, y, w, h, &block)
      super(x, y, w, h)
      @block = block
    end

    def x
      @block.call
      super
    end
  end

  def find(elements)
    TARVIK::Geometry.find_collisions(elements)
  end

  # The answer of each element as an index into elements; nil for none.
  def answers(elements)
    result = find(elements)
    elements.map { |e| result.key?(e) ? elements.index { |o| o.equal?(result[e]) } : nil }
  end

  def test_small_cases
    a = Box.new(0, 0, 10, 10)
    b = Box.new(5, 5, 10, 10)
    [
      ['nil', {}, find(nil)],
      ['empty', {}, find([])],
      ['one element', {}, find([a])],
      ['the same element twice', {}, find([a, a])],
      ['apart', [nil, nil], answers([a, Box.new(10.5, 0, 10, 10)])],
      ['overlapping', [1, 0], answers([a, b])],
      ['touching edges', [1, 0], answers([a, Box.new(10, 0, 10, 10)])],
      ['touching corners', [1, 0], answers([a, Box.new(10, 10, 10, 10)])],
      ['Strings and nil are placed at 0.0', [1, 0, nil],
       answers([Box.new('left', nil, 10, 10), Box.new(9, 9, 5, 5), Box.new(20, 20, 5, 5)])],
      ['Floats', [1, 0], answers([Box.new(0.5, 0.5, 0.25, 0.25), Box.new(0.75, 0.75, 1, 1)])],
      # A point at a child's corner fits a smaller child at every level.
      ['a zero-size rect at a corner', [1, 0], answers([Box.new(0, 0, 100, 100), Box.new(50, 50, 0, 0)])],
      ['zero-size rects on one spot', [1, 0], answers([Box.new(0, 0, 0, 0), Box.new(0, 0, 0, 0)])],
      # The last one lies across the middle of the tree and stays at its
      # root; it is searched before the children, whose order is 0 to 3.
      ['traversal order', [2, 2, 1], answers([Box.new(10, 250, 20, 20), Box.new(250, 10, 20, 20), Box.new(20, 20, 250, 250)])]
    ].each do |name, expected, actual|
      assert_equal expected, actual, name
    end
    result = find([a, b])
    assert result[a].equal?(b) && result[b].equal?(a), 'keys and values are the elements themselves'
    assert_equal Hash, result.class
  end

  def test_agrees_with_the_all_pairs_loop_on_seeded_random_boxes
    [3, 17, 2024].each do |seed|
      random = Random.new(seed)
      boxes = Array.new(250) { Box.new(random.rand(400) - 50, random.rand(300), random.rand(25), random.rand(25)) }
      boxes.concat(boxes.first(10)) # the same elements again
      result = find(boxes)
      boxes.each_with_index do |box, i|
        others = boxes.reject { |o| o.equal?(box) }
        hit = others.any? { |o| overlap?(box, o) }
        assert_equal hit, result.key?(box), "seed #{seed}, box #{i} #{box.inspect}"
        next unless hit

        answer = result[box]
        assert !answer.equal?(box) && overlap?(box, answer), "seed #{seed}: #{box.inspect} answered #{answer.inspect}"
      end
    end
  end

  def overlap?(a, b)
    !(a.x + a.w < b.x || a.x > b.x + b.w || a.y + a.h < b.y || a.y > b.y + b.h)
  end

  def test_an_element_that_raises_raises_to_the_caller
    bad = Trap.new(0, 0, 1, 1) { raise ArgumentError, 'no x here' }
    e = assert_raises(ArgumentError) { find([Box.new(0, 0, 5, 5), bad]) }
    assert_equal 'no x here', e.message
    assert_raises(StandardError) { find([Object.new]) }
    assert_equal [1, 0], answers([Box.new(0, 0, 5, 5), Box.new(1, 1, 1, 1)]), 'the next search works'
  end

  def test_elements_stay_alive_while_an_element_empties_the_array
    list = []
    list << Trap.new(0, 0, 10, 10) do
      list.clear
      GC.start
    end
    list << Box.new(5, 5, 10, 10)
    list << Box.new(6, 6, 1, 1)
    result = find(list)
    assert_equal [], list
    assert_equal [Trap, Box, Box], result.keys.map(&:class)
    assert result.values.all? { |v| v.is_a?(Box) }
  end

  def test_arguments
    assert_raises(TypeError) { find(5) }
    assert_raises(TypeError) { find(x: 0, y: 0, w: 1, h: 1) }
    assert_raises(ArgumentError) { TARVIK::Geometry.find_collisions }
    assert_raises(ArgumentError) { TARVIK::Geometry.find_collisions([], []) }
    a = Box.new(0, 0, 2, 2)
    b = Box.new(1, 1, 2, 2)
    receiver = Object.new.extend(TARVIK::Geometry)
    assert receiver.find_collisions([a, b])[a].equal?(b), 'the instance method ignores its receiver'
  end
end
