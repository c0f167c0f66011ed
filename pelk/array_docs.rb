# Array's entries: the methods the engine adds for games.
module ArrayDocs
  def docs_method_sort_order
    [:docs_class, :docs_map, :docs_each, :docs_reject_nil, :docs_reject_false, :docs_product, :docs_map_2d,
     :docs_include_any?, :docs_any_intersect_rect?]
  end

  def docs_class
    <<~'DOCS'
      * DOCS: ~Array~
      Arrays are the quickest way to describe a primitive (~[x, y, w, h]~) and
      the usual way to keep many things of a kind. The engine adds methods
      for games to Ruby's Array; each has its entry below.
    DOCS
  end

  def docs_map
    <<~'DOCS'
      * DOCS: ~Array#map~
      ~map~ makes a new Array from the result of the block for each element:
      here each star in ~args.state~ becomes a sprite.

      #+begin_src ruby
        def tick args
          args.state.stars ||= [[100, 100], [300, 500], [900, 200]]
          args.outputs.sprites << args.state.stars.map do |x, y|
            { x: x, y: y, w: 16, h: 16, path: "sprites/star.png" }
          end
        end
      #+end_src
    DOCS
  end

  def docs_each
    <<~'DOCS'
      * DOCS: ~Array#each~
      ~each~ runs the block for each element and makes nothing new, which is
      cheaper than ~map~ when the result is not needed.

      #+begin_src ruby
        def tick args
          args.state.stars ||= [[100, 100], [300, 500], [900, 200]]
          args.state.stars.each do |x, y|
            args.outputs.sprites << { x: x, y: y, w: 16, h: 16, path: "sprites/star.png" }
          end
        end
      #+end_src
    DOCS
  end

  def docs_reject_nil
    <<~'DOCS'
      * DOCS: ~Array#reject_nil~
      Returns the Array without its ~nil~ elements.

      #+begin_src ruby
        puts [1, nil, 2, false].reject_nil.inspect # [1, 2, false]
      #+end_src
    DOCS
  end

  def docs_reject_false
    <<~'DOCS'
      * DOCS: ~Array#reject_false~
      Returns the Array without its ~nil~ and ~false~ elements.

      #+begin_src ruby
        puts [1, nil, 2, false].reject_false.inspect # [1, 2]
      #+end_src
    DOCS
  end

  def docs_product
    <<~'DOCS'
      * DOCS: ~Array#product~
      Every combination of an element of this Array with an element of the
      other, as pairs: the cells of a grid in one line.

      #+begin_src ruby
        def tick args
          cells = (0..3).to_a.product((0..2).to_a)
          cells.each { |col, row| args.outputs.borders << [100 + col * 60, 100 + row * 60, 50, 50] }
        end
      #+end_src
    DOCS
  end

  def docs_map_2d
    <<~'DOCS'
      * DOCS: ~Array#map_2d~
      Maps an Array of rows, giving the block the row index, the column index
      and the element; the results come back as one flat Array.

      #+begin_src ruby
        board = [[0, 1], [1, 0]]
        squares = board.map_2d { |row, col, value| value == 1 ? [col * 50, row * 50, 50, 50] : nil }
      #+end_src
    DOCS
  end

  def docs_include_any?
    <<~'DOCS'
      * DOCS: ~Array#include_any?~
      True when at least one of the given values is in the Array.

      #+begin_src ruby
        puts [:left, :jump].include_any?(:jump, :duck) # true
      #+end_src
    DOCS
  end

  def docs_any_intersect_rect?
    <<~'DOCS'
      * DOCS: ~Array#any_intersect_rect?~
      ~any_intersect_rect?(rect, tolerance = 0.1)~ is true when any element of
      the Array overlaps the rectangle by twice the tolerance on both axes
      (0 counts touching edges; see ~TARVIK::ReadMe.docs_vectors_and_collisions~).

      #+begin_src ruby
        def tick args
          walls = [[0, 0, 1280, 20], [0, 0, 20, 720]]
          player = [10, 300, 40, 40]
          args.outputs.labels << [640, 360, "bump!"] if walls.any_intersect_rect?(player)
        end
      #+end_src
    DOCS
  end
end

class Array
  extend Docs
  extend ArrayDocs
end
