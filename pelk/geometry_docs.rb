# The top-level Geometry module carries only documentation; the functions
# themselves are TARVIK::Geometry (`args.geometry`).
module GeometryDocs
  def docs_method_sort_order
    [:docs_class, :docs_scale_rect]
  end

  def docs_class
    <<~'DOCS'
      * DOCS: ~Geometry~
      ~args.geometry~ holds the functions a game needs to ask questions about
      rectangles, points, lines and circles: does the player touch the wall,
      how far is the enemy, which way does it face. A rectangle may be an
      Array ~[x, y, w, h]~, a Hash with ~x~, ~y~, ~w~ and ~h~, or any object that
      answers those four methods; a point needs only ~x~ and ~y~.

      #+begin_src ruby
        def tick args
          player = { x: 600, y: 320, w: 80, h: 80 }
          wall   = { x: 640, y: 0, w: 20, h: 720 }
          touching = args.geometry.intersect_rect?(player, wall)
          args.outputs.labels << [640, 700, "touching: #{touching}", 0, 1]
        end
      #+end_src

      The full list is under ~args.geometry~ in ~TARVIK::Runtime.docs_api_summary_geometry~.
    DOCS
  end

  def docs_scale_rect
    <<~'DOCS'
      * DOCS: ~TARVIK::Geometry#scale_rect~
      ~scale_rect(rect, ratio, anchor_x, anchor_y)~ returns a copy of the
      rectangle with its width and height multiplied by ~ratio~. The anchor
      says which point stays where it was: 0, 0 keeps the bottom left corner,
      0.5, 0.5 keeps the centre, 1, 1 the top right corner. Without anchors the
      bottom left corner stays.

      #+begin_src ruby
        def tick args
          box = { x: 540, y: 260, w: 200, h: 200, r: 80, g: 80, b: 200 }
          pulse = 1 + 0.25 * Math.sin(Kernel.tick_count / 20.0)
          args.outputs.solids << args.geometry.scale_rect(box, pulse, 0.5, 0.5)
        end
      #+end_src
    DOCS
  end
end

module Geometry
  extend Docs
  extend GeometryDocs
end
