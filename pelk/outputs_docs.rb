# TARVIK::Outputs's entries (`args.outputs`).
module OutputsDocs
  def docs_method_sort_order
    [:docs_class, :docs_solids, :docs_borders, :docs_sprites]
  end

  def docs_class
    <<~'DOCS'
      * DOCS: ~TARVIK::Outputs~
      Whatever a game puts into ~args.outputs~ during ~tick~ is drawn once,
      at the end of that tick, and then the collections are emptied. The
      smallest game draws one label:

      #+begin_src ruby
        def tick args
          args.outputs.labels << [640, 360, "Hello from Halvane", 0, 1]
        end
      #+end_src
    DOCS
  end

  def docs_solids
    <<~'DOCS'
      * DOCS: ~TARVIK::Outputs#solids~
      Filled rectangles. Give them as an Array ~[x, y, w, h]~, with a colour
      and alpha ~[x, y, w, h, r, g, b, a]~, as a Hash, or as an object of your
      own class that says it is a solid.

      #+begin_src ruby
        class Wall
          attr_accessor :x, :y, :w, :h, :r, :g, :b, :a

          def initialize(x, y)
            @x, @y, @w, @h = x, y, 40, 200
            @r, @g, @b, @a = 120, 60, 30, 255
          end

          def primitive_marker
            :solid
          end
        end

        def tick args
          args.outputs.solids << [100, 100, 50, 50]
          args.outputs.solids << [200, 100, 50, 50, 255, 0, 0, 128]
          args.outputs.solids << { x: 300, y: 100, w: 50, h: 50, g: 200 }
          args.outputs.solids << Wall.new(400, 100)
        end
      #+end_src
    DOCS
  end

  def docs_borders
    <<~'DOCS'
      * DOCS: ~TARVIK::Outputs#borders~
      A border is a solid that is not filled: the same Arrays, Hashes and
      objects, added to ~args.outputs.borders~.

      #+begin_src ruby
        def tick args
          args.outputs.borders << [100, 100, 160, 90]
          args.outputs.borders << { x: 300, y: 100, w: 160, h: 90, r: 255 }
        end
      #+end_src
    DOCS
  end

  def docs_sprites
    <<~'DOCS'
      * DOCS: ~TARVIK::Outputs#sprites~
      Images from the game's folder. As an Array ~[x, y, w, h, path]~, with
      angle, alpha and colour ~[x, y, w, h, path, angle, a, r, g, b]~, as a
      Hash, or as an object of your own class.

      #+begin_src ruby
        class Ship
          attr_sprite

          def initialize
            @x, @y, @w, @h, @path = 600, 300, 64, 64, "sprites/ship.png"
          end
        end

        def tick args
          args.outputs.sprites << [100, 100, 64, 64, "sprites/ship.png"]
          args.outputs.sprites << [200, 100, 64, 64, "sprites/ship.png", 45, 128, 255, 0, 0]
          args.outputs.sprites << { x: 300, y: 100, w: 64, h: 64, path: "sprites/ship.png", angle: Kernel.tick_count }
          args.outputs.sprites << Ship.new
        end
      #+end_src
    DOCS
  end

  def docs_screenshots
    <<~'DOCS'
      * DOCS: ~TARVIK::Outputs#screenshots~
      Saves a part of the screen as a PNG file in the game's folder at the
      end of the tick. Give ~x~, ~y~, ~w~, ~h~ and ~path~; ~r~, ~g~, ~b~ with ~a~
      make that one colour take the transparency ~a~ (a chroma key).

      #+begin_src ruby
        def tick args
          args.outputs.solids << [0, 0, 1280, 720, 0, 255, 0]
          args.outputs.labels << [640, 360, "snap", 10, 1]
          if Kernel.tick_count == 30
            args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "screenshot.png",
                                          r: 0, g: 255, b: 0, a: 0 }
          end
        end
      #+end_src
    DOCS
  end
end

module TARVIK
  class Outputs
    extend Docs
    extend OutputsDocs
  end
end
