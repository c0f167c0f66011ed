module TARVIK
  # Exists only to carry the guides below as its documentation.
  class ReadMe
  end
end

# The guides: using the docs, the first game, deployment, philosophy, FAQ
# and recipes.
module ReadMeDocs
  def docs_method_sort_order
    [:docs_usage, :docs_hello_world, :docs_new_project, :docs_deployment, :docs_deployment_mobile,
     :docs_halvane_philosophy, :docs_faq, :docs_ticks_and_frames, :docs_sprites, :docs_labels, :docs_sounds,
     :docs_game_state, :docs_troubleshooting_performance]
  end

  def docs_usage
    <<~'DOCS'
      * Halvane Live Docs
      Every page of this documentation is inside the engine. Open the Console
      with the key left of 1 (backtick or tilde; on other layouts superscript
      two, circumflex, ordinal indicator or section sign), type ~docs~ and press
      ENTER.

      Search by word, or hand ~docs_search~ a block that decides for each entry:

      #+begin_src ruby
        docs_search "array find"
        docs_search { |entry| entry.include?("Array") && !entry.include?("Enumerable") }
      #+end_src
      ** How Search Works
      ~docs_search~ looks at the headings of each page, not at the text below
      them: a page is found when every search word occurs in its headings
      (upper or lower case alike), or when a word is part of the page's
      method name as you typed it. Words shorter than four letters are left
      out, so ~docs_search "how to"~ finds every page. Each result is the
      page's headings, its top heading followed by the page's name in
      double brackets, such as ~TARVIK::ReadMe.docs_render_targets~: call
      that name, or ~docs~ on a class, to read the whole page. The results are also written to
      =docs/search_results.txt=. To search the text itself, export the docs
      with ~export_docs!~ and read =docs/docs.txt=.
    DOCS
  end

  def docs_hello_world
    <<~'DOCS'
      * Hello World
      Welcome to Halvane. This page takes you from nothing to a small game.
      ** Introductory Videos
      New to Ruby? A short tour of the language comes first: [[https://www.ruby-lang.org/en/documentation/quickstart/]].
      Made games before? Skim the tutorial below and keep ~docs_search~ at hand.
      ** Getting Started Tutorial
      *** Introduction
      A game is a folder with =app/main.rb=, which defines ~tick~. The engine
      calls it sixty times a second and draws what it asks for.
      *** Prerequisites
      A text editor and the ~halvane~ program. Run ~halvane mygame~ and edit
      =mygame/app/main.rb=: each save reloads the game while it runs.
      *** The Game Loop
      There is no loop to write: the engine runs it. Each pass reads input,
      calls ~tick~ and draws the result.
      *** The tick Method
      ~tick~ gets ~args~, the game's view of the engine:

      #+begin_src ruby
        def tick args
          args.outputs.labels << [640, 420, "Hello World!", 5, 1]
        end
      #+end_src
      *** Rendering a Sprite
      Images from the game's folder go into ~args.outputs.sprites~:

      #+begin_src ruby
        def tick args
          args.outputs.sprites << { x: 576, y: 280, w: 128, h: 101, path: "sprites/ship.png" }
        end
      #+end_src
      *** Coordinate System and Virtual Canvas
      The canvas is always 1280 x 720 with 0, 0 in the bottom left corner;
      the engine scales it to the window, so a game never deals with the
      real screen size.
      *** Game State
      ~args.state~ keeps values between ticks. ~||=~ sets a value only the
      first time:

      #+begin_src ruby
        def tick args
          args.state.x ||= 0
          args.state.x += 4
          args.state.x = 0 if args.state.x > 1280
          args.outputs.sprites << { x: args.state.x, y: 300, w: 64, h: 64, path: "sprites/ship.png" }
        end
      #+end_src
      *** No Delta Time
      ~tick~ runs a fixed 60 times a second, so moving 4 pixels a tick is 240
      pixels a second on every machine: no time step to multiply by.
      *** Handling User Input
      ~args.inputs~ has the keyboard, mouse, touch and controllers; the
      directions combine all of them:

      #+begin_src ruby
        def tick args
          args.state.x ||= 640
          args.state.y ||= 360
          args.state.x += args.inputs.left_right * 5
          args.state.y += args.inputs.up_down * 5
          args.outputs.solids << [args.state.x, args.state.y, 40, 40, 200, 40, 40]
        end
      #+end_src
      *** Coding On a Single-Board Computer
      The engine runs on small Linux boards too; edit on another machine and
      let hot reload pick up the saved files.
      *** Conclusion
      That is a game: state, input and output in one method. The other pages
      go into each part.
    DOCS
  end

  def docs_new_project
    <<~'DOCS'
      * Starting a New Halvane Project
      A new project is an unzipped copy of the whole distribution: the
      ~halvane~ program, its files and the =mygame= folder, which you rename
      and fill. Commit the engine together with your game's sources, so a
      checkout always runs with the version it was made with. A game in
      another folder runs with ~./halvane path/to/game~.
    DOCS
  end

  def docs_deployment
    <<~'DOCS'
      * Deploying To Itch.io
      1. Create the game's page on the Itch store's dashboard.
      2. Fill in =metadata/game_metadata.txt=: ~devid~ (your Itch user name), ~devtitle~, ~gameid~ (from the page's address), ~gametitle~ and ~version~. Remove the leading "#" from each line you fill in.
      3. Run ~./halvane-publish --only-package~ in a terminal to build the packages into =builds/=, or ~./halvane-publish~ to build and upload them.

      The Console walks you through the same steps with ~$wizards.itch.start~.
      halvane-publish is a separate tool; it is not part of this engine.
    DOCS
  end

  def docs_deployment_mobile
    <<~'DOCS'
      * Deploying To Mobile Devices
      iOS needs a Mac with Xcode, a device and an Apple developer account;
      ~$wizards.ios.start env: :dev~ in the Console walks through the steps and
      builds, signs and installs the app (~env: :prod~ builds it for upload).
      The wizard stops at its first check where Xcode is missing.

      For Android, halvane-publish builds the package; sign and install it
      with the Android tools:

      #+begin_src sh
        keytool -genkey -v -keystore game.keystore -alias game -keyalg RSA -keysize 2048 -validity 10000
        apksigner sign --ks game.keystore builds/game-android.apk
        adb install builds/game-android.apk
      #+end_src
    DOCS
  end

  def docs_halvane_philosophy
    <<~'DOCS'
      * Halvane's Philosophy
      ** Fast To Start, Room To Grow
      A game starts as one ~tick~ method and grows by moving code out as it
      asks for it, not by ceremony up front.
      ** Continuity of Design
      A primitive can be an Array, a Hash, an open entity, a strict entity or
      an object of your own class. Arrays are the quickest to write, classes
      the most flexible; every form draws the same way, so code can move from
      one to the next without being rewritten.
      ** Hot Reload
      Every save takes effect while the game runs; state survives the reload.
      ** Fixed Time
      Sixty ticks a second, always: timing is counted in ticks.
    DOCS
  end

  def docs_faq
    <<~'DOCS'
      * Frequently Asked Questions, Comments, and Concerns
      ** What is Halvane?
      A runtime for 2D games written in Ruby: a native host with a window,
      renderer, input and audio, and an engine library in Ruby.
      ** Language Specification Versus Runtime
      Ruby the language is one thing; the program that runs it is another.
      Halvane embeds a small Ruby runtime (mruby) in place of the reference one.
      ** Which Ruby Does It Implement, And Why Another Runtime?
      mruby 3.1, patched so that ~1 / 4~ is ~0.25~. It starts fast, embeds in a
      native program and carries no global interpreter lock of its own.
      ** What Does Multilevel Cross-Platform Mean?
      The same game runs wherever the host runs, and the engine library is
      the same bytecode everywhere.
      ** How Does It Differ From The Reference Ruby?
      There are no gems: code comes from the game's folder through ~require~.
      The interactive prompt is the Console. Debugging is ~puts~, the Console
      and the exception reports in =logs/exceptions/=.
      ** Ruby Is Dead / Ruby Is Slow
      A game spends its time drawing, and drawing is native. The Ruby a game
      runs per tick is small, and the engine measures it for you.
    DOCS
  end

  def docs_ticks_and_frames
    <<~'DOCS'
      * RECIPIES:
      ** How To Determine What Frame You Are On
      ~Kernel.tick_count~ (or ~args.state.tick_count~) is the tick the game is in:

      #+begin_src ruby
        def tick args
          args.outputs.labels << [10, 710, "tick #{Kernel.tick_count}"]
        end
      #+end_src
      ** How To Get Current Framerate
      ~args.tarvik.current_framerate~ is how many ticks ran in the last second:

      #+begin_src ruby
        def tick args
          args.outputs.labels << [10, 680, "fps #{args.tarvik.current_framerate.round}"]
        end
      #+end_src
    DOCS
  end

  def docs_sprites
    <<~'DOCS'
      ** How To Render A Sprite Using An Array
      The quickest sprite is ~[x, y, w, h, path]~:

      #+begin_src ruby
        def tick args
          args.outputs.sprites << [100, 100, 64, 64, "sprites/ship.png"]
        end
      #+end_src
      ** More Properties With An Array
      Angle, alpha and colour follow the path: ~[x, y, w, h, path, angle, a, r, g, b]~.

      #+begin_src ruby
        def tick args
          args.outputs.sprites << [100, 100, 64, 64, "sprites/ship.png", Kernel.tick_count % 360, 200, 255, 255, 255]
        end
      #+end_src
      ** Other Sprite Representations
      A Hash names each property and can crop with ~source_x~, ~source_y~,
      ~source_w~, ~source_h~; a class with ~attr_sprite~ keeps behaviour and
      drawing together. See ~TARVIK::Outputs.docs_sprites~.
    DOCS
  end

  def docs_labels
    <<~'DOCS'
      ** How To Render A Label
      ~[x, y, text]~ draws text with its top left corner at x, y:

      #+begin_src ruby
        def tick args
          args.outputs.labels << [100, 600, "Score: 10"]
        end
      #+end_src
      ** A Label With Colour
      ~[x, y, text, size_enum, alignment_enum, r, g, b, a]~: a larger
      ~size_enum~ is larger text; alignment 0 is left, 1 centre, 2 right.

      #+begin_src ruby
        def tick args
          args.outputs.labels << [640, 400, "Centred and red", 2, 1, 255, 0, 0, 255]
        end
      #+end_src
      ** Extended Label Properties and Labels as Hashes
      A Hash names its properties and adds ~font~ and ~vertical_alignment_enum~:

      #+begin_src ruby
        def tick args
          args.outputs.labels << { x: 640, y: 360, text: "Hash label", size_enum: 4, alignment_enum: 1,
                                   vertical_alignment_enum: 1, r: 20, g: 20, b: 120 }
        end
      #+end_src
      ** Measuring Text
      ~args.tarvik.calcstringbox(text, size_enum)~ returns its width and height.
      ** New Lines And Wrapping
      A label is one line. Split a text with ~String.wrapped_lines(text, 40)~
      and draw one label per line:

      #+begin_src ruby
        def tick args
          lines = String.wrapped_lines("A long text that does not fit on one line of the screen at all.", 30)
          lines.each_with_index { |line, i| args.outputs.labels << [100, 600 - i * 30, line] }
        end
      #+end_src
    DOCS
  end

  def docs_sounds
    <<~'DOCS'
      ** How To Play A Sound
      Add a file name to ~args.outputs.sounds~: a ".wav" file plays once, an
      ".ogg" file loops as background music. ~args.tarvik.queue_sound~ plays
      an ".ogg" file once. ~args.audio~ (see ~TARVIK::Args.docs_audio~) gives
      control over each sound.

      #+begin_src ruby
        def tick args
          args.outputs.sounds << "sounds/theme.ogg" if Kernel.tick_count == 0
          args.outputs.sounds << "sounds/jump.wav" if args.inputs.keyboard.key_down.space
          args.tarvik.queue_sound "sounds/fanfare.ogg" if args.inputs.keyboard.key_down.f
        end
      #+end_src
    DOCS
  end

  def docs_game_state
    <<~'DOCS'
      ** Using ~args.state~ To Store Your Game State
      Give a value its start once with ~||=~, then change it every tick with
      ~=~. Values set with ~=~ alone are set again on every tick.

      #+begin_src ruby
        def tick args
          args.state.player_x ||= 100
          args.state.player_x += 1
          args.state.label_text = "x is #{args.state.player_x}"
          args.outputs.labels << [10, 710, args.state.label_text]
        end
      #+end_src
    DOCS
  end

  def docs_troubleshooting_performance
    <<~'DOCS'
      ** Troubleshoot Performance
      1. Use Hashes for primitives rather than Arrays: the engine reads a Hash without guessing what it is.
      2. Use strict entities (~args.state.new_entity_strict~) rather than open ones for many objects.
      3. Use ~each~ rather than ~map~ when you do not need the new Array.
      4. Add primitives in bulk: ~args.outputs.sprites << list~ rather than one at a time.
      5. Put what never changes into the static collections (~args.outputs.static_sprites~) once.
      6. Draw a large scene into a render target once and move the camera over that one sprite.
    DOCS
  end

  def animate_a_sprite
    <<~'DOCS'
      ** How To Animate A Sprite Using Separate PNGs
      Six images =sprites/dragon-0.png= to =sprites/dragon-5.png=, each shown for 4 ticks:

      #+begin_src ruby
        def tick args
          index = 0.frame_index(6, 4, true)
          args.outputs.sprites << [100, 100, 128, 101, "sprites/dragon-#{index}.png"]
        end
      #+end_src
    DOCS
  end

  def scale_sprites
    <<~'DOCS'
      ** How to Scale a Sprite
      ~scale_rect~ resizes around an anchor: 0.5, 0.5 keeps the centre still.

      #+begin_src ruby
        def tick args
          ship = { x: 576, y: 310, w: 128, h: 101, path: "sprites/ship.png" }
          args.outputs.sprites << args.geometry.scale_rect(ship, 2, 0.5, 0.5)
        end
      #+end_src
    DOCS
  end
end

module TARVIK
  class ReadMe
    extend Docs
    extend ReadMeDocs
  end
end
