# Guides to the features that a single API method does not explain: render
# targets, the order of drawing, pixel arrays, the layout grid, reading XML
# and JSON, tests, recordings, answering HTTP requests, the files the engine
# writes, vectors and collisions, the key names, controllers, saving, the
# Console, hot reload and errors, the development server, native extensions,
# the command line, pausing, fonts, log levels and what a missing file does.
# They list after the guides of ReadMeDocs, in the order below.
#
# Search looks at headings only, so every heading here names its subject in
# the words a developer would search for.
module GuidesDocs
  GUIDES_ORDER = [:docs_render_targets, :docs_draw_order, :docs_pixel_arrays, :docs_layout,
                  :docs_parse_xml_and_json, :docs_testing, :docs_recording_and_replay, :docs_http_requests,
                  :docs_files_written, :docs_vectors_and_collisions, :docs_keyboard_keys, :docs_controllers,
                  :docs_saving_game_state, :docs_console, :docs_hot_reload_and_errors, :docs_development_server,
                  :docs_native_extensions, :docs_command_line, :docs_pause, :docs_fonts, :docs_log_levels,
                  :docs_missing_files]

  def docs_method_sort_order
    super + GUIDES_ORDER
  end

  def docs_render_targets
    <<~'DOCS'
      * How To Draw Into A Render Target
      A render target is an image the game draws into during the tick and
      then uses as a sprite. ~args.outputs[:name]~ is a render target's
      outputs: it has the same collections as ~args.outputs~ (~solids~,
      ~sprites~, ~labels~ ...). Give it a size with ~w~ and ~h~, draw into it,
      and draw a sprite whose ~path~ is the target's name:

      #+begin_src ruby
        def tick args
          badge = args.outputs[:badge]
          badge.w = 200
          badge.h = 100
          badge.background_color = [40, 40, 60, 255]
          badge.solids << { x: 10, y: 10, w: 80, h: 80, r: 255, g: 80, b: 80 }
          badge.labels << { x: 100, y: 60, text: "Badge", r: 255, g: 255, b: 255 }

          args.outputs.sprites << { x: 100, y: 500, w: 200, h: 100, path: :badge }
          args.outputs.sprites << { x: 400, y: 500, w: 100, h: 50, path: :badge, angle: 15 }
        end
      #+end_src

      The name may be a Symbol or a String; ~:badge~ and ~"badge"~ are the
      same target. A target that is not sized is as large as the canvas
      (1280 x 720). It starts each tick transparent (~[255, 255, 255, 0]~)
      unless ~background_color~ says otherwise.
      ** A Render Target Lives For One Tick
      What a target holds is drawn again from its collections every tick:
      ask for it with ~args.outputs[:name]~ and fill it on each tick you use
      it. A target the game stops asking for keeps its last image, which a
      sprite can still show.
      ** Keeping What A Render Target Drew (~clear_before_render~)
      Set ~clear_before_render~ to false and the target keeps its old pixels:
      each tick draws over what the ticks before drew. This paints a trail:

      #+begin_src ruby
        def tick args
          canvas = args.outputs[:canvas]
          canvas.w = 1280
          canvas.h = 720
          canvas.clear_before_render = args.state.tick_count == 0
          canvas.solids << { x: args.inputs.mouse.x, y: args.inputs.mouse.y, w: 8, h: 8, r: 0, g: 0, b: 0 }
          args.outputs.sprites << { x: 0, y: 0, w: 1280, h: 720, path: :canvas }
        end
      #+end_src
      ** Render Targets For A Large Scene And A Moving Camera
      Draw a scene larger than the screen into one target and show part of
      it with ~source_x~, ~source_y~, ~source_w~ and ~source_h~: one sprite
      on the screen instead of thousands, and the camera is four numbers.
      Drawn with ~clear_before_render~ false, the scene can be drawn once and
      kept:

      #+begin_src ruby
        def tick args
          world = args.outputs[:world]
          world.w = 2560
          world.h = 1440
          world.clear_before_render = args.state.tick_count == 0
          if args.state.tick_count == 0
            100.times { |i| world.solids << { x: i * 25, y: (i * 37) % 1400, w: 20, h: 20, r: 200, g: 80, b: 40 } }
          end
          args.state.camera_x ||= 0
          args.state.camera_x = (args.state.camera_x + args.inputs.left_right * 8).clamp(0, 1280)
          args.outputs.sprites << { x: 0, y: 0, w: 1280, h: 720, path: :world,
                                    source_x: args.state.camera_x, source_y: 0, source_w: 1280, source_h: 720 }
        end
      #+end_src
    DOCS
  end

  def docs_draw_order
    <<~'DOCS'
      * In Which Order Layers Are Drawn
      Every tick the engine draws its passes in order: first each render
      target, in the order in which the game first asked for it with
      ~args.outputs[:name]~ in that tick, then the screen, ~args.outputs~,
      last. So a sprite of a render target on the screen always shows what
      the target drew in the same tick.
      ** Draw Order Of The Layers Within One Pass
      Within the screen or one render target the collections are drawn in
      this order, each one over the ones before it:

      1. ~solids~, then ~static_solids~
      2. ~sprites~, then ~static_sprites~
      3. ~primitives~, then ~static_primitives~
      4. ~labels~, then ~static_labels~
      5. ~lines~, then ~static_lines~
      6. ~borders~, then ~static_borders~
      7. ~debug~, then ~static_debug~ (not drawn in a production build)

      Within one collection, what was added first is drawn first, so what
      was added last lies on top. A label is therefore always over a sprite,
      whatever the order of the lines in ~tick~:

      #+begin_src ruby
        def tick args
          args.outputs.labels << { x: 640, y: 380, text: "over the box", alignment_enum: 1 }
          args.outputs.sprites << { x: 540, y: 300, w: 200, h: 100, path: "sprites/square.png" }
          args.outputs.solids << { x: 0, y: 0, w: 1280, h: 720, r: 30, g: 30, b: 60 }
        end
      #+end_src
      ** Choosing The Draw Order Yourself (~primitives~)
      To mix kinds in an order of your own, put them all into
      ~args.outputs.primitives~: it draws in the order added. A Hash there
      says what it is with ~primitive_marker~ (~:solid~, ~:sprite~,
      ~:label~, ~:line~ or ~:border~):

      #+begin_src ruby
        def tick args
          args.outputs.primitives << { x: 540, y: 300, w: 200, h: 100, path: "sprites/square.png",
                                       primitive_marker: :sprite }
          args.outputs.primitives << { x: 600, y: 320, w: 80, h: 60, r: 255, g: 0, b: 0,
                                       primitive_marker: :solid }
        end
      #+end_src
      ** Static Layers Keep Their Contents
      The ~static_~ collections of ~args.outputs~ are not emptied between
      ticks: fill them once and they are drawn every tick until the game
      calls ~clear~ on them (or ~args.outputs.clear~, which empties every
      collection). A render target is made anew each tick, its static
      collections with it.
    DOCS
  end

  def docs_pixel_arrays
    <<~'DOCS'
      * How To Draw Pixels Yourself (~args.pixel_array~)
      ~args.pixel_array(:name)~ is an image the game writes pixel by pixel:
      give it ~width~ and ~height~ and fill ~pixels~ with ~width * height~
      Integers, row by row from the top left. Each Integer is one 32-bit
      pixel whose bytes are red, green, blue and alpha from the lowest up, so
      ~0xFF0000FF~ is opaque red and ~0xFFFF0000~ opaque blue. Draw it as a
      sprite whose ~path~ is the name. Its pixels go to the renderer in every
      tick the game asks for it; in the other ticks a sprite shows the last
      ones sent.

      #+begin_src ruby
        def tick args
          args.state.noise ||= Array.new(64 * 64) { |i| 0xFF000000 | (i * 2654435761 % 0xFFFFFF) }
          pixels = args.pixel_array(:noise)
          pixels.width = 64
          pixels.height = 64
          pixels.pixels = args.state.noise
          args.outputs.sprites << { x: 576, y: 296, w: 128, h: 128, path: :noise }
        end
      #+end_src
    DOCS
  end

  def docs_layout
    <<~'DOCS'
      * How To Place Things With The Layout Grid (~args.layout~)
      ~args.layout~ divides the screen into 12 rows and 24 columns of square
      cells with gutters between them, so a menu or a HUD keeps its
      proportions without pixel arithmetic. Row 0 is at the top, column 0
      at the left. ~args.layout.rect(row:, col:, w:, h:)~ is the rectangle
      of ~w~ by ~h~ cells from that cell, a Hash with ~x~, ~y~, ~w~, ~h~,
      ~center_x~ and ~center_y~; ~row_from_bottom:~ and ~col_from_right:~
      count from the other side, and ~dx:~, ~dy:~, ~dw:~, ~dh:~ adjust it.

      #+begin_src ruby
        args.layout.row_count
        # => 12
        args.layout.col_count
        # => 24
        args.layout.rect(row: 0, col: 0)[:y] > args.layout.rect(row: 11, col: 0)[:y]
        # => true
      #+end_src

      #+begin_src ruby
        def tick args
          title = args.layout.rect(row: 0, col: 0, w: 24, h: 2)
          args.outputs.labels << { x: title[:center_x], y: title[:center_y], text: "My Game",
                                   alignment_enum: 1, vertical_alignment_enum: 1 }
          button = args.layout.rect(row: 8, col: 9, w: 6, h: 1)
          args.outputs.borders << button
          args.outputs.labels << { x: button[:center_x], y: button[:center_y], text: "Start",
                                   alignment_enum: 1, vertical_alignment_enum: 1 }
          args.state.started = true if args.inputs.mouse.click && args.inputs.mouse.inside_rect?(button)
        end
      #+end_src
    DOCS
  end

  def docs_parse_xml_and_json
    <<~'DOCS'
      * How To Read XML And JSON (~parse_xml~, ~parse_json~)
      ~args.tarvik.parse_json(text)~ and ~args.tarvik.parse_xml(text)~ turn
      a String into plain Ruby values; ~parse_json_file(path)~ and
      ~parse_xml_file(path)~ read the file from the game's folder first.
      Each returns ~nil~ when the text is not valid (or the file cannot be
      read), so check before using the result:

      #+begin_src ruby
        def tick args
          args.state.level ||= args.tarvik.parse_json('{"name": "cave", "enemies": [{"x": 100, "y": 200}]}')
          return unless args.state.level

          args.state.level["enemies"].each do |enemy|
            args.outputs.solids << { x: enemy["x"], y: enemy["y"], w: 32, h: 32, r: 200, g: 0, b: 0 }
          end
          args.outputs.labels << { x: 10, y: 710, text: args.state.level["name"] }
        end
      #+end_src
      ** What ~parse_json~ Returns
      An object becomes a Hash whose keys are Strings (not Symbols), an
      array an Array, a string a String; a whole number becomes an Integer
      and any other number a Float; ~true~, ~false~ and ~null~ become
      ~true~, ~false~ and ~nil~. When a name appears twice the later value
      wins.

      #+begin_src ruby
        $tarvik.parse_json('{"name": "ship", "speed": 4, "scale": 1.5, "tags": ["fast", null], "boss": false}')
        # => { "name" => "ship", "speed" => 4, "scale" => 1.5, "tags" => ["fast", nil], "boss" => false }
        $tarvik.parse_json('1e3')
        # => 1000
        $tarvik.parse_json('{"a": 1, "a": 2}')
        # => { "a" => 2 }
        $tarvik.parse_json('not json')
        # => nil
      #+end_src
      ** What ~parse_xml~ Returns
      XML becomes a tree of Hashes with Symbol keys. The result is a root
      element without a name; the document's own top element is its first
      child. Every element is ~{ type: :element, name: "tag", children: [...] }~
      and has ~attributes:~, a Hash of Strings, only when it has attributes.
      Text is ~{ type: :content, data: "text" }~ and a processing instruction
      ~{ type: :pi, name: "target", data: "text" }~.

      #+begin_src ruby
        $tarvik.parse_xml('<level name="cave"><enemy x="100"/>Watch out</level>')
        # => { type: :element, name: nil, children: [{ type: :element, name: "level", children: [{ type: :element, name: "enemy", children: [], attributes: { "x" => "100" } }, { type: :content, data: "Watch out" }], attributes: { "name" => "cave" } }] }
        $tarvik.parse_xml('<song><?tempo fast?><note>C</note></song>')
        # => { type: :element, name: nil, children: [{ type: :element, name: "song", children: [{ type: :pi, name: "tempo", data: "fast" }, { type: :element, name: "note", children: [{ type: :content, data: "C" }] }] }] }
        $tarvik.parse_xml('<level>')
        # => nil
      #+end_src

      Text is stripped of surrounding white space, and white space between
      elements is left out; ~parse_xml(text, false)~ keeps both. Attribute
      values are Strings: convert numbers yourself (~to_i~, ~to_f~). The five
      predefined entities (~&amp;~, ~&lt;~ ...) and character references
      (~&#65;~) are read; any other entity makes the result ~nil~.
      ** Finding Elements In An XML Tree
      Walk the children to find what you need:

      #+begin_src ruby
        def tick args
          args.state.doc ||= args.tarvik.parse_xml('<level><enemy x="100" y="200"/><enemy x="300" y="200"/></level>')
          level = args.state.doc[:children][0]
          level[:children].select { |node| node[:type] == :element && node[:name] == "enemy" }.each do |enemy|
            args.outputs.solids << { x: enemy[:attributes]["x"].to_i, y: enemy[:attributes]["y"].to_i, w: 32, h: 32 }
          end
        end
      #+end_src
    DOCS
  end

  def docs_testing
    <<~'DOCS'
      * How To Test A Game With The Test Runner
      A test is a method whose name begins with ~test_~ and that takes two
      arguments: ~args~, a fresh ~args~ of its own, and ~assert~, the
      assertions. Put the tests in a file in the game's folder, next to the
      methods they test:

      #+begin_src ruby
        def speed_after_boost speed
          [speed * 2, 10].min
        end

        def test_boost_doubles_the_speed args, assert
          assert.equal! speed_after_boost(3), 6
        end

        def test_boost_stops_at_ten args, assert
          assert.equal! speed_after_boost(8), 10, "the boost is capped"
        end

        def test_a_new_player_has_full_health args, assert
          args.state.player.hp ||= 10
          assert.true! args.state.player.hp == 10
        end
      #+end_src
      ** Running Tests (~--test~)
      ~./halvane mygame --test tests/game_test.rb~ loads the game, then the
      test file (a path in the game's folder), runs every test in name order
      and prints a summary: the tests that passed, the inconclusive ones
      (which made no assertion) and the ones that failed, each failure with
      its message and where it happened. The program then ends, with exit
      status 1 when a test failed, a ~test_~ method does not take the two
      arguments, no test was found, the file or the game did not load, or
      the folder holds no =app/main.rb= (the summary then says that the game
      did not load), and 0 otherwise; so a script or CI can run the tests.
      ~--test~ does not go with ~--eval~: the two together are refused with
      exit status 2. The results are in =logs/log.txt= too.

      In the Console, ~$tests.start~ runs the tests the game has defined
      while it keeps running. Name a test ~focus_test_~ instead of ~test_~
      and only the focused tests run until you rename it back.
      ** Assertions (~assert.equal!~ and the others)
      Each assertion fails the test, with its message, when it does not hold:

      - ~assert.true!(value, message = nil)~: value is neither ~nil~ nor ~false~
      - ~assert.false!(value, message = nil)~: value is ~nil~ or ~false~
      - ~assert.equal!(actual, expected, message = nil)~: ~actual == expected~
      - ~assert.not_equal!(actual, expected, message = nil)~: ~actual != expected~
      - ~assert.nil!(value, message = nil)~: value is ~nil~
      - ~assert.ok!~: never fails; it says the test checked something

      A test that raises fails as well. A test that calls no assertion is
      inconclusive: add ~assert.ok!~ at its end when it checks in a way of
      its own (by raising).
    DOCS
  end

  def docs_recording_and_replay
    <<~'DOCS'
      * How To Record And Replay Input
      A recording keeps every key, mouse, touch and controller input the game
      received, tick by tick, with the seed of the random numbers. A replay
      starts the game over, seeds the random numbers the same way and feeds
      the same input at the same ticks, so a game that depends only on its
      input and on ~rand~ plays the same again: the way to show a bug, or to
      check that a change did not alter how the game plays.
      ** Recording From The Command Line (~--record~)
      #+begin_src sh
        ./halvane mygame --record --seed 100
      #+end_src

      records until the program ends and saves the recording in the game's
      folder as =replay_= followed by the time and =.txt=, and as
      =last_replay.txt=. While it records, =last_replay.txt= is rewritten
      about once a second, so a crash loses at most a second of play.
      ** Replaying From The Command Line (~--replay~)
      #+begin_src sh
        ./halvane mygame --replay last_replay.txt
        ./halvane mygame --replay last_replay.txt --speed 4
      #+end_src

      plays it back (~--speed~ runs that many ticks per frame). The file is
      found in the game's folder. While a replay runs the game ignores live
      input; a console key stops the replay.
      ** When A Replay Ends
      Once a second while a replay runs the log counts down to its end:
      "Replay ends in 3 second(s).". At the last recorded tick the
      replay stops by itself and the log says "Replay completed [FILE]. To
      rerun, bring up the Console and press enter.". The game then starts
      over as ~$tarvik.reset~ starts it (a fresh ~args.state~, the tick
      count from 0) and live input controls it again. The program keeps
      running, after ~--replay~ too, and ~--speed~ stays in force. The
      Console's prompt holds ~$replay.start "FILE"~: open the Console and
      press Enter to watch the replay again. ~$replay.stop~ or a console key
      ends a replay early the same way ("Replay has been stopped.").
      ** Recording And Replaying From The Console (~$recording~, ~$replay~)
      #+begin_src ruby
        $recording.start 100
        $recording.stop "jump_bug.txt"
        $replay.start "jump_bug.txt"
      #+end_src

      ~$recording.start SEED~ starts the game over and records;
      ~$recording.stop FILE~ saves the file in the game's folder (and as
      =last_replay.txt=); ~$recording.cancel~ ends it without saving.
      ~$replay.start FILE~ plays a file back and ~$replay.stop~ ends the
      replay early. The development server's control panel has the same
      buttons.
      ** Keeping A Game Deterministic For Replays
      A replay can only repeat what depends on input and on the seeded
      ~rand~. Keep time in ticks (~args.state.tick_count~), not in
      ~Time.now~, and draw random numbers with ~rand~ only. Typed text,
      window focus and HTTP requests are not recorded.
    DOCS
  end

  def docs_http_requests
    <<~'DOCS'
      * How To Answer HTTP Requests (~args.inputs.http_requests~)
      While the game runs in development, the engine's HTTP server listens on
      port 9001 (~--set httpserver.port N~ picks another) on this machine
      only. Every request reaches the game in ~args.inputs.http_requests~,
      an Array of requests, during the one tick after it arrived. Each
      request has ~method~ ("GET", "POST" ...), ~uri~ (the path and query,
      "/score?level=2"), ~headers~ (a Hash of Strings), ~body~ and ~address~
      (the caller's).
      ** Answering A Request (~respond~)
      ~request.respond(status, body, headers)~ sends the answer: the status
      code, the body String and a Hash of headers. Answer in the same tick:
      whatever the game leaves unanswered goes to the engine's own
      development pages, which answer 404 "not found" for an address they do
      not know.

      #+begin_src ruby
        def tick args
          args.state.score ||= 0
          args.state.score += 1 if args.inputs.keyboard.key_down.space
          args.inputs.http_requests.each do |request|
            next unless request.uri.start_with?("/score")

            request.respond 200, "{\"score\": #{args.state.score}}", { "Content-Type" => "application/json" }
          end
        end
      #+end_src

      ~curl http://localhost:9001/score~ then answers with the score.
      ~request.reject~ answers 400. A request is answered once; a second
      ~respond~ sends nothing. The engine's own pages use "/", the addresses
      that begin with "/pelk/" and a few files such as "/docs.html": give
      yours other names.
      ** Making HTTP Requests (~http_get~, ~http_post~)
      ~args.tarvik.http_get(url)~ (and ~http_head~, ~http_post(url, fields)~,
      ~http_post_body(url, body)~, ~http_put(url, path)~) starts a request
      and returns a Hash at once, or ~nil~ when it could not start. The Hash
      fills in during later ticks: poll it until ~:complete~ is true, then
      read ~:http_response_code~ (-1 when the request failed),
      ~:response_headers~ and ~:response_data~.

      #+begin_src ruby
        def tick args
          args.state.request ||= args.tarvik.http_get("http://localhost:9001/score")
          request = args.state.request
          if request && request[:complete]
            args.outputs.labels << { x: 10, y: 710, text: "#{request[:http_response_code]} #{request[:response_data]}" }
          end
        end
      #+end_src
    DOCS
  end

  def docs_files_written
    <<~'DOCS'
      * Where The Engine Writes Files (Logs, Saves, Console History, Recordings, Docs)
      While you develop, the engine writes two places: the game's folder (the
      one given on the command line, =mygame= by default) for what belongs to
      the game, and the engine's folder (the one holding the ~halvane~
      program) for what belongs to the developer. ~$tarvik.get_game_dir~ and
      ~$tarvik.get_base_dir~ name the two.
      ** Files In The Game's Folder
      - =game_state.txt=: ~$tarvik.save_state~ writes ~args.state~ there and
        ~$tarvik.load_state~ reads it back; each save also keeps a copy named
        =game_state_= followed by the time and =.txt=.
      - =replay_= time =.txt=, =last_replay.txt= and the files named to
        ~$recording.stop~: recordings.
      - Screenshots, at the path given in ~args.outputs.screenshots~.
      - Whatever ~$tarvik.write_file~ and ~$tarvik.append_file~ write.
      ** Files In The Engine's Folder
      - =logs/log.txt=: the log, everything the Console shows.
      - =logs/puts.txt=: what ~puts~ printed.
      - =logs/console_history.txt=: the Console's history, the newest 1000
        lines, saved after every Enter.
      - =logs/exceptions/=: a report for every exception that stopped the
        game, the latest also as =logs/exceptions/current.txt=.
      - =logs/trace.txt=: the calls ~trace!~ recorded.
      - =docs/=: ~export_docs!~ writes =docs/docs.txt=, =docs/docs.html= and
        =docs/parse_log.txt=; ~docs_search~ writes =docs/search_results.txt=.
      - =tmp/src_backup/=: a copy of each Ruby file as it was reloaded.
      - =user_controller_mappings.txt=: the joysticks mapped on the
        controller mapping screen.
      - What ~$tarvik.write_file_root~ and ~$tarvik.append_file_root~ write.
      ** Files Of A Production Build
      A production build (~--production~, or a packaged game) writes
      everything above into the player's own data folder instead, named
      after ~devtitle~ and ~gametitle~ of =metadata/game_metadata.txt=; on
      Linux that is =~/.local/share/DEVTITLE/GAMETITLE/=. It writes no
      =logs/puts.txt=, no trace and no source backups.
    DOCS
  end

  def docs_vectors_and_collisions
    <<~'DOCS'
      * Vectors, Matrices And Collisions (~Vec2~, ~find_collisions~)
      ** Vectors And Matrices (~Matrix.vec2~ ...)
      ~Matrix.vec2(x, y)~, ~vec3~, ~vec4~ and ~mat2~, ~mat3~, ~mat4~ (rows
      one after the other) make vectors and matrices: Hashes of the classes
      ~Vec2~ ... ~Mat4~ with the keys ~:x~, ~:y~, ~:z~, ~:w~ (a matrix holds
      its rows under 0, 1, 2, 3). ~+~ adds them, ~*~ multiplies them, and
      ~Matrix~ has ~add~, ~mul~, ~dot~, ~cross~, ~normalize~, ~distance~,
      ~determinant~ and ~inverse~. A vector is transformed by writing it
      first, ~vector * matrix~; a number times a vector, a matrix times a
      vector and sizes that differ give ~nil~. Results are computed in single
      precision, so compare them with a tolerance.

      #+begin_src ruby
        Matrix.vec2(1, 2) + Matrix.vec2(3, 4)
        # => { x: 4.0, y: 6.0 }
        Matrix.vec2(1, 1) * Matrix.mat2(2, 0, 0, 3)
        # => { x: 2.0, y: 3.0 }
        Matrix.mat2(2, 0, 0, 3) * Matrix.vec2(1, 1)
        # => nil
        Matrix.dot(Matrix.vec3(1, 2, 3), Matrix.vec3(4, 5, 6))
        # => 32.0
        Matrix.distance(Matrix.vec2(0, 0), Matrix.vec2(3, 4))
        # => 5.0
      #+end_src

      #+begin_src ruby
        def tick args
          args.state.position ||= Matrix.vec2(640, 360)
          step = Matrix.vec2(args.inputs.left_right * 4, args.inputs.up_down * 4)
          args.state.position = args.state.position + step
          args.outputs.solids << { x: args.state.position.x, y: args.state.position.y, w: 20, h: 20 }
        end
      #+end_src
      ** Finding Collisions Among Many Rectangles (~find_collisions~)
      ~args.geometry.find_collisions(rects)~ looks at every rectangle of an
      Array (anything with ~x~, ~y~, ~w~ and ~h~) at once and returns a Hash
      from each rectangle that overlaps another to the first one it
      overlaps; a rectangle that touches nothing is not a key. It runs
      natively over one search tree for the whole Array instead of testing
      every pair with ~intersect_rect?~ in Ruby.

      #+begin_src ruby
        args.geometry.find_collisions([{ x: 0, y: 0, w: 10, h: 10 }, { x: 100, y: 0, w: 10, h: 10 }]).length
        # => 0
        args.geometry.find_collisions([{ x: 0, y: 0, w: 10, h: 10 }, { x: 5, y: 5, w: 10, h: 10 }]).length
        # => 2
      #+end_src

      #+begin_src ruby
        def tick args
          args.state.boxes ||= (0...200).map { |i| { x: (i * 53) % 1240, y: (i * 97) % 680, w: 40, h: 40 } }
          hits = args.geometry.find_collisions(args.state.boxes)
          args.state.boxes.each do |box|
            color = hits[box] ? { r: 220, g: 40, b: 40 } : { r: 40, g: 160, b: 40 }
            args.outputs.solids << box.merge(color)
          end
        end
      #+end_src
      ** Touching Edges And The Tolerance Of ~intersect_rect?~
      ~args.geometry.intersect_rect?(a, b, tolerance = 0.1)~ (and
      ~rect.intersect_rect?(other, tolerance)~ and
      ~any_intersect_rect?(rect, tolerance)~ of an Array) moves every edge of
      both rectangles inwards by the tolerance before comparing them. With
      the default 0.1 the rectangles must overlap by twice that, 0.2, on
      both axes: two that only touch, one's right edge on the other's left
      edge, do not intersect. With a tolerance of 0 touching edges count as
      overlapping. A negative tolerance moves the edges outwards, so
      rectangles up to twice its size apart count too. ~find_collisions~
      has no tolerance: it counts touching edges as overlapping, as 0 does.

      #+begin_src ruby
        args.geometry.intersect_rect?({ x: 0, y: 0, w: 10, h: 10 }, { x: 10, y: 0, w: 10, h: 10 })
        # => false
        args.geometry.intersect_rect?({ x: 0, y: 0, w: 10, h: 10 }, { x: 10, y: 0, w: 10, h: 10 }, 0)
        # => true
        args.geometry.intersect_rect?({ x: 0, y: 0, w: 10, h: 10 }, { x: 9.7, y: 0, w: 10, h: 10 })
        # => true
        args.geometry.intersect_rect?({ x: 0, y: 0, w: 10, h: 10 }, { x: 11, y: 0, w: 10, h: 10 }, -0.5)
        # => true
        args.geometry.find_collisions([{ x: 0, y: 0, w: 10, h: 10 }, { x: 10, y: 0, w: 10, h: 10 }]).length
        # => 2
      #+end_src
    DOCS
  end

  def docs_keyboard_keys
    <<~'DOCS'
      * Keyboard Key Names
      ~args.inputs.keyboard.key_down~ (pressed this tick),
      ~args.inputs.keyboard.key_held~ (held down) and
      ~args.inputs.keyboard.key_up~ (released this tick) answer one property
      per key, truthy while it holds. A name the keyboard does not have
      raises an error that lists every name.

      #+begin_src ruby
        def tick args
          args.state.x ||= 640
          args.state.x -= 5 if args.inputs.keyboard.key_held.left
          args.state.x += 5 if args.inputs.keyboard.key_held.right
          args.state.jumps ||= 0
          args.state.jumps += 1 if args.inputs.keyboard.key_down.space
          args.state.x = 640 if args.inputs.keyboard.key_down.r && args.inputs.keyboard.key_held.shift
          args.outputs.solids << { x: args.state.x, y: 100, w: 40, h: 40 }
        end
      #+end_src

      ~args.inputs.keyboard.left~ (and ~right~, ~up~, ~down~) also counts
      the W, A, S and D keys; ~args.inputs.left_right~ and
      ~args.inputs.up_down~ give -1, 0 or 1 from the keyboard and the first
      controller together.
      ** Letters, Digits And Editing Keys
      ~a~ to ~z~; ~zero~, ~one~, ~two~, ~three~, ~four~, ~five~, ~six~,
      ~seven~, ~eight~, ~nine~; ~space~, ~enter~, ~escape~, ~tab~,
      ~backspace~, ~delete~.
      ** Arrow And Navigation Keys
      ~left~, ~right~, ~up~, ~down~, ~home~, ~end~, ~pageup~, ~pagedown~.
      ** Modifier Keys
      ~shift~, ~control~, ~alt~, ~meta~ (either side), and one side only:
      ~shift_left~, ~shift_right~, ~control_left~, ~control_right~,
      ~alt_left~, ~alt_right~, ~meta_left~, ~meta_right~.
      ** Punctuation And Symbol Keys
      ~exclamation_point~, ~at~, ~dollar_sign~, ~percent_sign~,
      ~circumflex~, ~ampersand~, ~asterisk~, ~open_round_brace~,
      ~close_round_brace~, ~hyphen~, ~underscore~, ~equal_sign~, ~plus~,
      ~open_square_brace~, ~close_square_brace~, ~open_curly_brace~,
      ~close_curly_brace~, ~back_slash~, ~pipe~, ~semicolon~, ~colon~,
      ~single_quotation_mark~, ~double_quotation_mark~, ~comma~, ~period~,
      ~less_than~, ~greater_than~, ~forward_slash~, ~question_mark~,
      ~backtick~, ~tilde~, ~superscript_two~, ~section_sign~,
      ~ordinal_indicator~.
    DOCS
  end

  def docs_controllers
    <<~'DOCS'
      * How To Read Game Controllers
      Up to four controllers are ~args.inputs.controller_one~ to
      ~args.inputs.controller_four~, in the order they were plugged in; they
      may come and go while the game runs, and ~connected~ says whether one
      is there. Like the keyboard, each has ~key_down~ (pressed this tick),
      ~key_held~ and ~key_up~ (released this tick), with one property per
      button: ~a~, ~b~, ~x~, ~y~, ~l1~, ~r1~, ~l2~, ~r2~, ~l3~, ~r3~, ~start~,
      ~select~, ~home~, the directions ~up~, ~down~, ~left~, ~right~ and the
      pad's ~directional_up~, ~directional_down~, ~directional_left~,
      ~directional_right~.

      #+begin_src ruby
        def tick args
          pad = args.inputs.controller_one
          args.state.x ||= 640
          args.state.x += pad.left_analog_x_perc * 10
          args.state.jumping = true if pad.key_down.a
          args.state.x = 640 if pad.key_down.start
          args.outputs.labels << { x: 10, y: 710, text: pad.connected ? "controller ready" : "plug in a controller" }
        end
      #+end_src
      ** Sticks Of A Controller (~left_analog_x_perc~ ...)
      ~left_analog_x_perc~, ~left_analog_y_perc~, ~right_analog_x_perc~ and
      ~right_analog_y_perc~ go from -1.0 to 1.0 in steps of 0.25, with y
      pointing up; the ~_raw~ forms give the device's own values.
      The button properties ~up~, ~down~, ~left~ and ~right~ are set by the
      pad and by either stick pushed well over; ~directional_up~ and the
      others by the pad alone; ~l2~ and ~r2~ by the triggers.
      ~args.inputs.left_right~ and ~args.inputs.up_down~ take the keyboard
      and the first controller together.
      ** A Controller The Engine Does Not Know
      A joystick without a known mapping opens the mapping screen: the
      player presses each button and stick shown over a picture of a
      controller, tries the result and saves it with Space. The mapping is
      kept in =user_controller_mappings.txt= in the engine's folder and used
      from then on; the game does not tick while the screen is up.
    DOCS
  end

  def docs_saving_game_state
    <<~'DOCS'
      * How To Save And Load The Game State (~save_state~, ~load_state~)
      ~$tarvik.save_state~ writes ~args.state~ to =game_state.txt= in the
      game's folder (and a copy named for the time, which keeps a history);
      ~$tarvik.load_state~ reads it back into ~args.state~, or changes
      nothing and returns ~nil~ when there is no save.

      #+begin_src ruby
        def tick args
          args.state.high_score ||= 0
          args.state.high_score += 10 if args.inputs.keyboard.key_down.space
          args.tarvik.save_state if args.inputs.keyboard.key_down.s
          args.tarvik.load_state if args.inputs.keyboard.key_down.l
          args.outputs.labels << { x: 10, y: 710, text: "high score #{args.state.high_score}" }
        end
      #+end_src
      ** What A Save Holds
      The file is the state written as Ruby: Hashes, Arrays, Strings,
      Symbols, numbers, ~true~, ~false~, ~nil~ and entities. It is read back
      by a reader of those values, never run as code, so an edited save
      cannot run anything. A damaged save, or a file that holds something
      else, raises an error and the current state stays as it was. Keep the
      state to the values above: any other object is written as its
      ~inspect~ text, which does not load back.
      A part of the state that contains itself is saved as ~nil~, with a
      warning in the log naming where.
      ** Saving Other Data (~serialize_state~, ~write_file~)
      ~$tarvik.serialize_state(path, value)~ and
      ~$tarvik.deserialize_state(path)~ do the same for any value and file;
      ~$tarvik.write_file~ and ~$tarvik.read_file~ keep plain text.
    DOCS
  end

  def docs_console
    <<~'DOCS'
      * How To Use The Console
      The key left of 1 (backtick or tilde; on other layouts superscript
      two, circumflex, ordinal indicator or section sign) slides the Console
      over the running game; the same key closes it. While it is open the
      game sees none of the keys. It shows the log, with a line repeated
      many times shown once, and runs the Ruby you type at its prompt.
      ** Running Ruby At The Prompt
      Type a line and press Enter: the Console runs it and prints the value.
      ~_~ is the previous value, and local variables stay from one line to
      the next. ~$tarvik~, ~$tarvik.args~ and ~$tarvik.args.state~ reach
      the running game:

      #+begin_src ruby
        $tarvik.args.state.player.hp = 99
        $tarvik.args.state.as_hash
        $tarvik.reset
        docs_search "render target"
      #+end_src
      ** Keys Of The Console
      - Tab completes the name before the cursor.
      - Up and Down walk through the history, which is kept in
        =logs/console_history.txt= (the newest 1000 lines, saved after every
        Enter).
      - PageUp and PageDown, Ctrl+U and Ctrl+D, or the mouse wheel scroll the log.
      ** Console Commands (~:clear~, ~:hide~, ~quit~)
      A line that begins with a colon calls the Console's own command of
      that name: ~:clear~ empties the log, ~:hide~ closes the Console.
      ~quit~ ends the program. The buttons at the top of the Console do the
      most common things with a click.
      ** Writing To The Console From A Game (~toast~, ~add_text~)
      ~puts~ writes a line to the log. ~$tarvik.console.add_text(text)~ adds
      text to it, and ~$tarvik.console.toast(:id, text)~ opens the Console
      with a message once (the id keeps it from showing twice at a time):

      #+begin_src ruby
        def tick args
          $tarvik.console.add_text "level #{args.state.level} started" if args.state.tick_count == 1
        end
      #+end_src
    DOCS
  end

  def docs_hot_reload_and_errors
    <<~'DOCS'
      * How Hot Reload And Errors Work
      ** Hot Reload Keeps The Game Running
      The engine looks at =app/main.rb=, every file it loaded with
      ~require~ and the file given to ~--eval~ about once a second. A saved
      change is checked and loaded while the game runs: methods take their
      new form and ~args.state~ stays as it was. A file with a syntax error
      is not loaded: the game pauses and the Console opens with the error,
      as for an error in ~tick~ (below). ~$tarvik.reset~ (or a method
      ~reset~ of your own, which it calls) starts the game over when a
      change needs fresh state. A method ~boot args~, when the game defines
      it, runs once before the first ~tick~.
      ** When A Tick Raises An Error
      An exception in ~tick~, in ~boot~ or in a file as it loads (the
      ~--eval~ file too) pauses the game, opens the Console with the
      message, the line it came from and, for a misspelt name, the names it
      may have meant, and writes the report with the game's state to
      =logs/exceptions/= (the latest as =logs/exceptions/current.txt=). The
      engine keeps running: save the fixed file, or any file the engine
      looks at, and once it loads without an error the game continues where
      it stopped (or starts, when the error came before its first tick).
      A file that does not compile, or a required file that is missing or
      broken while a file that requires it waits, holds the pause until it
      loads (an empty one too): the game does not go on without the edits
      that wait on it. Every file whose load stopped at it then loads
      again, and the log says of each file whose load raised where it
      stopped. Deleting such a file loads nothing: the log says that it is
      gone and names the files that wait on it until it is back.
      While the game waits and the Console is closed, a line across the top
      of the window says that an error paused it, names the file and tells
      you to save the fix; the backtick key shows the error again.
      ** Tracing Calls (~trace!~)
      ~trace!(object)~ records every call of the object's methods to
      =logs/trace.txt=, to see what the game did just before something went
      wrong.

      #+begin_src ruby
        def tick args
          args.state.player ||= args.state.new_entity(:player, { x: 0, y: 0 })
          trace!(args.state.player) if args.state.tick_count == 0
        end
      #+end_src
    DOCS
  end

  def docs_development_server
    <<~'DOCS'
      * The Development Server: Web Console, Control Panel And Code Editor
      Once the game has loaded, a browser on the same machine finds the
      engine's pages at http://localhost:9001/ (~--set httpserver.port N~
      for another port): the docs (after ~export_docs!~), a web console that
      runs Ruby in the game, a control panel that resets the game, records
      and replays, and a code editor for the game's files. A production
      build starts no server.
      ** Reaching The Server From Another Machine
      The server listens on this machine only. With
      ~--set httpserver.bind_all true~ it listens on every network too, and
      other machines reach only the routes of remote hot load, which send
      changed files to a game running elsewhere; the web console and the
      code editor stay on this machine.
      ** Your Own Addresses
      A game can answer addresses of its own: see
      ~TARVIK::ReadMe.docs_http_requests~.
    DOCS
  end

  def docs_native_extensions
    <<~'DOCS'
      * How To Add Native Code (Native Extensions)
      A game can ship C or C++ code as =native/linux/NAME.so= in its folder.
      ~$tarvik.ffi_misc.tarvik_dlopen("NAME")~ loads it and calls its
      entry points, ~hvx_register_c_extensions_with_api(mrb, api)~ and/or
      ~hvx_register_c_extensions(lookup, mrb, ffi_module)~, which define
      the Ruby methods the game then calls.
      ** Building A Native Extension
      Include =services/halvane_extension.h=, reach the engine's Ruby only
      through the table of functions it declares, and build with the
      engine's Ruby settings, which the header checks:

      #+begin_src sh
        g++ -std=c++17 -shared -fPIC -fexceptions -fvisibility=hidden \
            -I. -Ibuild/mruby/include $(sed 's/^/-D/' build/mruby/defines.txt) \
            my_ext.cpp -o mygame/native/linux/my_ext.so
      #+end_src

      ~-fexceptions~ is needed for C code too: a Ruby error travels through
      the extension's frames. The engine refuses a library built for
      another version of the table or another size of Ruby value, and logs
      why every load failed.
    DOCS
  end

  def docs_command_line
    <<~'DOCS'
      * Command Line Options Of ~halvane~
      ~./halvane~ runs the game in =mygame=; ~./halvane path/to/game~ runs
      another. Options:

      - ~--set NAME VALUE~: sets a configuration variable, such as
        ~--set httpserver.port 9002~; it may stand anywhere on the line.
      - ~--fullscreen~, ~--windowed~: how the window starts.
      - ~--production~: runs as a packaged game does (no development
        server, no ~debug~ layer, files in the player's data folder).

      After the game's folder:

      - ~--window_scale N~: the window's size as a multiple of 1280 x 720.
      - ~--speed N~: runs N ticks per frame.
      - ~--record --seed N~, ~--replay FILE~: records or replays input (see
        ~TARVIK::ReadMe.docs_recording_and_replay~).
      - ~--eval FILE~: runs a Ruby file of the game's folder before the first
        tick; with ~--no-tick~ the game never ticks and the program ends once
        the file has run and the callbacks it scheduled with
        ~$tarvik.schedule_callback~ have run at their ticks, with exit status
        1 when the file or a callback raised, or the file did not compile or
        could not be loaded (unreadable, or bytecode that cannot run), or the
        folder holds no =app/main.rb=, 0 otherwise. Without ~--no-tick~ such a failure pauses the game until a
        fix is saved, as an exception does.
      - ~--test FILE~: runs the game's tests and ends (see
        ~TARVIK::ReadMe.docs_testing~).

      #+begin_src sh
        ./halvane mygame --window_scale 0.5
        ./halvane mygame --eval scripts/make_levels.rb --no-tick
        ./halvane --set httpserver.port 9002 mygame
      #+end_src
    DOCS
  end

  def docs_pause
    <<~'DOCS'
      * How Pause Works (Paused By An Error, ~$tarvik.pause!~, A Pause Key)
      While the game is paused, the engine no longer calls ~tick~:
      ~args.state~ and ~args.state.tick_count~ stand still. The engine
      itself runs on: the Console, hot reload, the development server and
      the sounds in ~args.audio~ go on, and ~Kernel.global_tick_count~
      keeps counting.
      ** The Game Pauses After An Error
      An exception raised in ~tick~ (or in ~boot~, or while drawing what
      ~tick~ put out, such as a primitive of no known kind), or a syntax
      error in a file the engine reloads, pauses the game, and the Console
      opens with the error. Close the Console and one line over the game says that the
      game is paused by an error in the file it names, that saving the fix
      goes on, and that the backtick key shows the error again.

      Save the fixed file: the engine reloads it and the game resumes where
      it stopped, with its state. ~$tarvik.reset~ at the Console starts it
      over instead. How reloading and the error reports work is told in
      ~TARVIK::ReadMe.docs_hot_reload_and_errors~ (How Hot Reload And
      Errors Work).
      ** Pausing From The Console (~$tarvik.pause!~, ~$tarvik.unpause!~)
      ~$tarvik.pause!~ pauses the game the way an error does,
      ~$tarvik.unpause!~ resumes it and ~$tarvik.paused?~ tells whether it
      is paused. A reload that loads without error resumes it as well. Use
      them at the Console or in the development server's web console: called
      from ~tick~, ~pause!~ stops the very ~tick~ that would call
      ~unpause!~, and while the engine's pause lasts the game draws nothing
      new. A pause menu belongs in the game's own state (next heading).
      ** A Pause Key For Your Game
      Keep a flag in ~args.state~, skip the game's updates while it is set
      and go on drawing. ~args.state.tick_count~ counts on during such a
      pause, so time the game by a counter of its own that stands still with
      it. ~args.audio~ entries take ~paused: true~ to hold a sound.

      #+begin_src ruby
        def tick args
          args.state.paused ||= false
          args.state.x ||= 0
          args.state.paused = !args.state.paused if args.inputs.keyboard.key_down.p
          args.state.x = (args.state.x + 4) % 1280 unless args.state.paused
          args.outputs.solids << { x: args.state.x, y: 340, w: 40, h: 40 }
          args.outputs.labels << { x: 640, y: 500, text: "Paused: press P", alignment_enum: 1 } if args.state.paused
        end
      #+end_src
      ** Losing The Window's Focus Does Not Pause
      When the window loses the keyboard focus the game keeps running;
      ~args.inputs.keyboard.has_focus~ turns false (it is false until the
      window first gets the focus). To pause then, set the flag when the
      focus goes:

      #+begin_src ruby
        def tick args
          focus = args.inputs.keyboard.has_focus
          args.state.paused = true if args.state.had_focus && !focus
          args.state.had_focus = focus
        end
      #+end_src

      A mobile build stops stepping the game while it is in the background
      and goes on when it comes back.
      ** Other Times ~tick~ Does Not Run
      - While the controller mapping screen is open.
      - With ~$tarvik.slowmo!(n)~: ~tick~ runs every n-th frame while the
        game keeps asking for it.
    DOCS
  end

  def docs_fonts
    <<~'DOCS'
      * How To Use A Font In A Label (TrueType And OpenType Font Files)
      A label names its font with ~font~, the path of a font file inside
      the game's folder. Without ~font~ it uses the engine's default font,
      =font.ttf= beside the ~halvane~ program (DejaVu Sans).
      ** Where The Font File Goes And The Path To Write
      Put the file anywhere in the game's folder, say
      =mygame/fonts/pixel.ttf=, and write its path from the game's folder
      with / between the folders: ~font: "fonts/pixel.ttf"~. The path does
      not start at =app/= or at the folder the program was started from;
      a leading / changes nothing ("/fonts/pixel.ttf" is the same file),
      but a path with "./" or ".." is refused. File names are
      case-sensitive.

      #+begin_src ruby
        def tick args
          args.outputs.labels << { x: 640, y: 400, text: "Game Over", font: "fonts/pixel.ttf",
                                   size_enum: 10, alignment_enum: 1, r: 200, g: 30, b: 30 }
          w, h = args.tarvik.calcstringbox("Game Over", 10, "fonts/pixel.ttf")
          args.outputs.borders << { x: 640 - w / 2, y: 400 - h, w: w, h: h }
        end
      #+end_src

      ~size_enum~ sets the size: 0 is 22 pixels and every step adds 2 (-2
      is 18, 10 is 42). ~args.tarvik.calcstringbox(text, size_enum, font)~
      measures a text in that font.
      ** Which Font Files Work
      A single TrueType (=.ttf=) or OpenType (=.otf=, also with CFF
      outlines) font. A font collection (=.ttc=) and WOFF or WOFF2 web
      fonts are refused: convert them to a single =.ttf= or =.otf= first.
      ** A Font File That Is Missing Or Cannot Be Used
      The label is drawn in the default font, and the log says so once per
      path, with the reason:

      #+begin_src
        Font 'fonts/pixel.ttf' can't be used: Couldn't load 'fonts/pixel.ttf': not found. The default font stands in.
      #+end_src

      The reason names a refused file's fault instead ("it is a font
      collection (.ttc)", "it is a WOFF web font", "it is damaged ...").
      The engine does not look at that path again in this run: after adding
      or fixing the file, start the game again.
    DOCS
  end

  def docs_log_levels
    <<~'DOCS'
      * Log Levels: What The Log Shows (~log.level~)
      The log is what the Console shows, what the program prints and what
      it writes to =logs/= in the engine's folder (=logs/GAMEID.log=, named
      after ~gameid~ of =metadata/game_metadata.txt=). Each line starts
      with one character for its level, then the time and the subsystem:

      #+begin_src
        # 000002 [Render] Font 'fonts/x.ttf' can't be used: ...
        - 000002 [Game] score: 10
      #+end_src
      ** Choosing The Log Level (~--set log.level~)
      The setting ~log.level~ is the lowest level the log keeps; lines below
      it are dropped from the Console, the printed output and the log file
      alike. Set it on the command line; it cannot change while the game
      runs.

      #+begin_src sh
        ./halvane mygame --set log.level warn
      #+end_src

      The values, from the most lines to none:
      - ~spam~ (line mark "."): everything, also lines written every second,
        such as the frame rates.
      - ~debug~ ("?"): the default while you develop; adds the engine's
        details, such as each sound file it loads.
      - ~info~ ("-"): the default of a production build; the engine's
        messages and the game's ~puts~.
      - ~warn~ ("#"): only warnings (a file that cannot be used) and errors.
      - ~error~ ("!"): only errors.
      - ~unfiltered~ ("*"): only the lines always written: when the log
        started, the engine's version and the platform.
      - ~nothing~: no lines at all.

      Another value is refused with an error line ("Cvar log.level value
      'loud' is unknown (try 'spam', 'debug', 'info', 'warn', 'error',
      'unfiltered', or 'nothing'). Defaulting to 'debug'.") and the default
      holds.
      ** Leaving Out Subsystems (~log.filter_subsystems~)
      ~--set log.filter_subsystems Audio,Render~ drops every line of the
      subsystems named (the word in brackets), whatever its level.
      ** Writing To The Log At A Level
      ~$tarvik.log_spam~, ~$tarvik.log_debug~, ~$tarvik.log_info~,
      ~$tarvik.log_warn~ and ~$tarvik.log_error~ write a line at their
      level; a second argument names the subsystem ("Game" when left out).
      ~puts~ writes at ~info~. ~$tarvik.log_level = :off~ silences the lines
      sent with ~log~ (among them the engine's frame-rate warning) until
      ~$tarvik.log_level = :on~.

      #+begin_src ruby
        def tick args
          $tarvik.log_warn "no save file found", "Save" if args.state.tick_count == 1
        end
      #+end_src
    DOCS
  end

  def docs_missing_files
    <<~'DOCS'
      * What A Missing File Does (Missing Sprite, Sound Or Font)
      A file the game names but that is missing, or that the engine cannot
      read, never stops the game: something stands in for it, and the log
      (see ~TARVIK::ReadMe.docs_log_levels~) says which file and why.
      ** A Missing Or Broken Sprite Image
      The sprite is drawn with the engine's stand-in picture, stretched to
      the sprite's size: black and white squares of 16 pixels inside a red
      frame one pixel wide, 256 x 256 pixels (~args.tarvik.calcspritebox~
      gives that size for it). The log names the path and the reason, "no
      such file" or what the image decoder found wrong, once per path: it
      says so again only after the file has loaded and later fails anew.
      The engine keeps looking for the file, so a picture saved while the
      game runs shows up without a restart.
      ** A Missing Or Broken Sound
      An ~args.audio~ entry (or a file added to ~args.outputs.sounds~) whose
      file is missing or cannot be decoded is refused and removed from
      ~args.audio~ at once: from the next tick on, ~args.audio[:music]~ is
      ~nil~. The log says "Unsupported or corrupted audio file" with the
      file and the reason (such as no such file). Adding the entry again
      tries the file again.

      #+begin_src ruby
        def tick args
          args.audio[:music] = { input: "sounds/theme.ogg", looping: true } if args.state.tick_count == 0
          args.outputs.labels << { x: 10, y: 710, text: "no music" } unless args.audio[:music]
        end
      #+end_src
      ** A Missing Or Broken Font
      The label is drawn in the default font, and the log says once per
      path "Font '...' can't be used:" with the reason, then "The default
      font stands in.". The path is not tried again until the game starts
      again; see ~TARVIK::ReadMe.docs_fonts~ for where font files go.
    DOCS
  end
end

module TARVIK
  class ReadMe
    extend GuidesDocs
  end
end
