# TARVIK::Runtime's entries: the runtime object and the API summaries of
# what `args` offers.
module RuntimeDocs
  def docs_method_sort_order
    [:docs_class, :docs_api_summary_tarvik, :docs_api_summary_state, :docs_api_summary_inputs,
     :docs_api_summary_outputs, :docs_api_summary_geometry, :docs_api_summary_easing, :docs_api_summary_grid,
     :docs_platform?, :docs_calcstringbox, :docs_write_file, :docs_benchmark]
  end

  def docs_class
    <<~'DOCS'
      * DOCS: ~TARVIK::Runtime~
      The runtime is the core of the engine: one object that calls your ~tick~
      sixty times a second, keeps ~args~ and offers the services of the
      engine. Game code reaches it as ~args.tarvik~; the Console and any
      other code as ~$tarvik~.
    DOCS
  end

  def docs_api_summary_tarvik
    <<~'DOCS'
      * ~args.tarvik~
      The runtime's methods for games.
      ** ~argv~
      The command line the program was started with, as one String.
      ** ~platform~
      The operating system's name, such as "Linux" or "Mac OS X".
      ** ~request_quit~
      Ends the program after the current tick.
      ** ~write_file(path, text)~
      Writes a file below the game's folder, replacing what was there.
      ** ~write_file_root(path, text)~
      Writes a file below the engine's folder; true when it was written.
      ** ~append_file(path, text)~
      Adds text to the end of a file below the game's folder.
      ** ~append_file_root(path, text)~
      Adds text to a file below the engine's folder.
      ** ~read_file(path)~
      The file's text, or ~nil~ when it does not exist.
      ** ~parse_xml(text)~ and ~parse_xml_file(path)~
      XML as nested Hashes.
      ** ~parse_json(text)~ and ~parse_json_file(path)~
      JSON as Hashes and Arrays.
      ** ~http_get(url, extra_headers = nil)~
      Starts a request and returns a Hash whose ~complete~ and ~response_data~
      fill in during later ticks.
      ** ~http_post(url, form_fields = nil, extra_headers = nil)~
      Posts a Hash of form fields the same way.
      ** ~reset~
      Starts the game over: ~args.state~ is emptied and ~tick_count~ restarts.
      ** ~stop_music~
      Stops the music started through ~args.outputs.sounds~.
      ** ~calcstringbox(text, size_enum, font)~
      Width and height of a text.
      ** ~calcspritebox(path)~
      Width and height of an image.
      ** ~reset_sprite(path)~
      Forgets a loaded image so a changed file is read again.
      ** ~slowmo!(factor)~
      Slow motion while the game keeps calling it: ~tick~ is skipped between
      runs, more often the higher the factor; 1 is normal speed.
      ** ~notify!(text)~
      Shows a short note at the bottom of the screen (development only).
      ** ~system(command)~
      Runs a shell command and prints what it wrote.
      ** ~exec(command)~
      Runs a shell command and returns what it wrote.
      ** ~save_state~ and ~load_state~
      Keep ~args.state~ in a file and bring it back.
      ** ~serialize_state(path, state)~ and ~deserialize_state(path)~
      The same for any state object and file; ~serialize_state(state)~ alone
      returns the text.
      ** ~show_cursor~, ~hide_cursor~, ~cursor_shown?~
      The mouse cursor's visibility.
      ** ~set_cursor(path, hot_x, hot_y)~
      An image as the mouse cursor.
      ** ~set_window_fullscreen(enabled)~
      Fullscreen on or off.
      ** ~openurl(url)~
      Opens an address in the system's browser.
      ** ~get_base_dir~ and ~get_game_dir~
      The engine's folder and the game's folder.
    DOCS
  end

  def docs_api_summary_state
    <<~'DOCS'
      * ~args.state~
      Game state that lives from tick to tick. Properties can be nested to
      any depth without creating the objects in between:

      #+begin_src ruby
        def tick args
          args.state.player.hp ||= 10
          args.state.player.hp -= 1 if args.inputs.keyboard.key_down.h
        end
      #+end_src
      ** ~entity_id~
      A number unique to each entity.
      ** ~entity_type~
      The type given to ~new_entity~.
      ** ~created_at~ and ~created_at_elapsed~
      The tick the entity was made on and the ticks since.
      ** ~global_created_at~ and ~global_created_at_elapsed~
      The same in global ticks, which a reset does not restart.
      ** ~as_hash~
      The entity's properties as a Hash.
      ** ~new_entity(type, values)~
      A new open entity of a type, with starting values.
      ** ~new_entity_strict(type, values)~
      A strict entity: only the given properties exist, and they are faster.
      ** ~tick_count~
      The game's tick number, the same as ~Kernel.tick_count~.
    DOCS
  end

  def docs_api_summary_inputs
    <<~'DOCS'
      * ~args.inputs~
      What the player does this tick.
      ** ~up~, ~down~, ~left~, ~right~
      True while any keyboard or controller direction points that way.
      ** ~up_down~ and ~left_right~
      1, 0 or -1 from the directions.
      ** ~text~ and ~history~
      The text typed this tick, and the texts typed before.
      ** ~mouse~
      *** ~has_focus~, ~x~, ~y~, ~position~
      Where the mouse is and whether the window has it.
      *** ~inside_rect?(rect)~ and ~inside_circle?(center, radius)~
      Tests against the mouse position.
      *** ~button_left~, ~button_middle~, ~button_right~, ~wheel~
      Buttons held, and the wheel's turn this tick.
      *** ~click~, ~up~, ~previous_click~
      The points of this tick's press and release, and the click before.
      ** ~controller_one~ to ~controller_four~
      *** directions
      ~up~, ~down~, ~left~, ~right~ and ~left_right~, ~up_down~.
      *** analog sticks
      ~left_analog_x_raw~ and the other raw values, and the same as
      percentages (~left_analog_x_perc~ ...).
      *** buttons
      ~a~, ~b~, ~x~, ~y~, ~l1~, ~r1~, ~start~, ~select~ and the others, each a
      property of ~key_down~, ~key_held~ and ~key_up~; ~truthy_keys~ lists the
      ones that are set.
      ** ~keyboard~
      *** ~has_focus~ and the directions
      As for the mouse and the controllers.
      *** key properties
      ~key_down~ (pressed this tick), ~key_held~ (held down) and ~key_up~
      (released this tick) answer a property per key: ~a~ to ~z~, ~space~,
      ~enter~, ~escape~, the arrows ~left~, ~right~, ~up~, ~down~ ... (every
      name: ~TARVIK::ReadMe.docs_keyboard_keys~).
      *** ~keys~
      The names of the keys that are down, held or up.
      ** ~touch~
      The fingers on a touch screen, by id.
      ** ~finger_left~ and ~finger_right~
      The first finger on the left and on the right half of the screen.
    DOCS
  end

  def docs_api_summary_outputs
    <<~'DOCS'
      * ~args.outputs~
      What is drawn at the end of the tick. Every collection has a static
      twin (~static_solids~ ...) whose contents stay until the game removes
      them, which saves rebuilding things that never change.
      ** ~background_color~
      ~[r, g, b]~ of the screen behind everything.
      ** ~sounds~
      Sound files to play; a ".wav" plays once, an ".ogg" loops.
      ** ~solids~ and ~static_solids~
      Filled rectangles.
      ** ~sprites~ and ~static_sprites~
      Images.
      ** ~primitives~ and ~static_primitives~
      Any primitive, drawn in the order added.
      ** ~labels~ and ~static_labels~
      Text.
      ** ~lines~ and ~static_lines~
      Lines from ~x~, ~y~ to ~x2~, ~y2~.
      ** ~borders~ and ~static_borders~
      Rectangles that are not filled.
      ** ~debug~ and ~static_debug~
      Primitives drawn on top, only in development.
    DOCS
  end

  def docs_api_summary_geometry
    <<~'DOCS'
      * ~args.geometry~
      A rectangle is an Array ~[x, y, w, h]~, a Hash with ~x~, ~y~, ~w~, ~h~ or
      an object answering them; a point is ~[x, y]~, a Hash with ~x~, ~y~ or
      such an object.
      ** ~inside_rect?(inner, outer)~
      True when the first rectangle lies completely inside the second.
      ** ~intersect_rect?(a, b, tolerance = 0.1)~
      True when the rectangles overlap by twice the tolerance on both axes:
      with 0.1 touching edges do not count, with 0 they do (see
      ~TARVIK::ReadMe.docs_vectors_and_collisions~).
      ** ~scale_rect(rect, ratio, anchor_x, anchor_y)~
      The rectangle resized around an anchor.
      ** ~angle_to(from, to)~ and ~angle_from(to, from)~
      The angle in degrees from one point to the other.
      ** ~point_inside_circle?(point, center, radius)~
      True when the point is in the circle.
      ** ~center_inside_rect(rect, other)~
      ~rect~ moved so its centre is the centre of ~other~;
      ~center_inside_rect_x~ and ~center_inside_rect_y~ move it on one axis.
      ** ~anchor_rect(anchor_x, anchor_y)~
      Asked of a rectangle Hash (~rect.anchor_rect(0.5, 0.5)~): the rectangle
      shifted back by that part of its size, so x, y name its centre.
      ** ~shift_line(line, x, y)~
      The line moved.
      ** ~line_y_intercept(line)~, ~line_slope(line)~, ~line_rise_run(line)~
      Facts about a line.
      ** ~angle_between_lines(a, b)~
      The angle between two lines.
      ** ~ray_test(point, line)~
      Whether a point is left of, right of or on a line.
      ** ~line_rect(line)~
      The rectangle around a line.
      ** ~line_intersect(a, b)~
      The point where two lines cross.
      ** ~distance(a, b)~
      The distance between two points.
      ** ~cubic_bezier(t, a, b, c, d)~
      A point on a cubic Bezier curve.
    DOCS
  end

  def docs_api_summary_easing
    <<~'DOCS'
      * ~args.easing~
      ** ~ease(start_tick, current_tick, duration, *definitions)~
      A value from 0 to 1 for a movement over time. Built-in definitions:
      ~:identity~, ~:flip~, ~:quad~, ~:cube~, ~:quart~, ~:quint~.
      ** ~ease_spline(start_tick, current_tick, duration, spline)~
      The same along a spline: an Array of cubic segments, each four values.
      * ~args.string~
      ** ~wrapped_lines(text, length)~
      The text broken into lines of at most ~length~ characters.
    DOCS
  end

  def docs_api_summary_grid
    <<~'DOCS'
      * ~args.grid~
      The coordinate system of the 1280 x 720 canvas.
      ** ~name~
      ~:bottom_left~ or ~:center~, where the origin is.
      ** ~bottom~, ~top~, ~left~, ~right~
      The edges in the current coordinates.
      ** ~rect~
      The whole canvas as a rectangle.
      ** ~origin_bottom_left!~
      Puts 0, 0 in the bottom left corner (the default).
      ** ~origin_center!~
      Puts 0, 0 in the centre of the screen.
      ** ~w~ and ~h~
      1280 and 720.
    DOCS
  end

  def docs_platform?
    <<~'DOCS'
      * DOCS: ~TARVIK::Runtime#platform?~
      ~platform?(category)~ asks what the game runs on by a category: ~:desktop~,
      ~:linux~, ~:mac~, ~:windows~, ~:mobile~, ~:ios~, ~:android~, ~:web~.
      ~$tarvik.platform~ is the system's own name and ~platform_mappings~ lists
      which categories each name belongs to.

      #+begin_src ruby
        def tick args
          hint = args.tarvik.platform?(:mobile) ? "Tap to start" : "Press SPACE to start"
          args.outputs.labels << [640, 360, hint, 0, 1]
        end
      #+end_src
    DOCS
  end

  def docs_calcstringbox
    <<~'DOCS'
      * DOCS: ~TARVIK::Runtime#calcstringbox~
      ~calcstringbox(text, size_enum = 0, font = "font.ttf")~ returns the width
      and height the text takes when drawn, so a box can be sized to it.

      #+begin_src ruby
        def tick args
          w, h = args.tarvik.calcstringbox("Game Over", 5)
          args.outputs.borders << [640 - w / 2 - 10, 360 - 10, w + 20, h + 20]
          args.outputs.labels << [640 - w / 2, 360 + h, "Game Over", 5]
        end
      #+end_src
    DOCS
  end

  def docs_write_file
    <<~'DOCS'
      * DOCS: ~TARVIK::Runtime#write_file~
      ~write_file(path, text)~ writes the text to a file below the game's
      folder, replacing the file when it exists; ~append_file(path, text)~
      adds to its end instead.

      #+begin_src ruby
        def tick args
          if args.inputs.keyboard.key_down.s
            args.tarvik.write_file("data/best.txt", args.state.best.to_s)
            args.tarvik.append_file("data/history.txt", "#{args.state.best}\n")
          end
        end
      #+end_src
    DOCS
  end

  def docs_benchmark
    <<~'DOCS'
      * DOCS: ~TARVIK::Runtime#benchmark~
      ~benchmark(iterations: n, name: block, ...)~ runs each named block ~n~
      times and prints which was fastest and by how much: the way to settle
      which of two ways of writing something costs less.

      #+begin_src ruby
        def tick args
          return unless Kernel.tick_count == 60

          args.tarvik.benchmark iterations: 1000,
                                with_map: -> { (1..100).map { |i| i * 2 } },
                                with_each: -> { out = []; (1..100).each { |i| out << i * 2 } }
        end
      #+end_src
    DOCS
  end
end

module TARVIK
  class Runtime
    extend Docs
    extend RuntimeDocs
  end
end
