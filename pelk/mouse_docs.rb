# TARVIK::Mouse's entry (`args.inputs.mouse`).
module MouseDocs
  def docs_class
    <<~'DOCS'
      * DOCS: ~TARVIK::Mouse~
      ~args.inputs.mouse~ is the mouse as the game sees it this tick:
      - ~x~, ~y~: the position in the 1280 x 720 canvas.
      - ~has_focus~: whether the window has the mouse.
      - ~click~: a ~TARVIK::MousePoint~ on the tick a button went down, else ~nil~.
      - ~previous_click~: the point of the click before.
      - ~up~: the point on the tick a button was released.
      - ~wheel~: ~x~ and ~y~ of the wheel on the tick it turned, else ~nil~.
      - ~button_left~, ~button_middle~, ~button_right~: buttons held now.
      - ~inside_rect?(rect)~ and ~inside_circle?(center, radius)~.

      #+begin_src ruby
        def tick args
          button = { x: 560, y: 320, w: 160, h: 80 }
          args.state.clicks ||= 0
          args.state.clicks += 1 if args.inputs.mouse.click && args.inputs.mouse.inside_rect?(button)
          args.outputs.borders << button
          args.outputs.labels << [640, 370, "clicked #{args.state.clicks} times", 0, 1]
        end
      #+end_src

      * DOCS: ~TARVIK::MousePoint~
      The point a click or release leaves behind:
      - ~x~, ~y~: where it happened.
      - ~point~: the same as an Array ~[x, y]~.
      - ~created_at~ and ~global_created_at~: the ticks it happened on.
    DOCS
  end
end

module TARVIK
  class Mouse
    extend Docs
    extend MouseDocs
  end
end
