module TARVIK
  # The engine's long help texts: what a primitive must answer to be drawn,
  # how to make a class serialisable, and the explanations the exception
  # report and the documentation calls fall back on. Used only through its
  # class methods; it keeps no state.
  class Help
    LABEL_CONTRACT = "* :label (if :primitive_marker returns :label)\n" \
                     "** :x, :y, :text\n" \
                     "** :size_enum\n" \
                     "default: 0\n" \
                     "negative value means smaller text\n" \
                     "positive value means larger text\n" \
                     "** :alignment_enum default: 0\n" \
                     "default: 0\n" \
                     "0: left aligned, 1: center aligned, 2: right aligned\n" \
                     "** :r, :g, :b, :a\n" \
                     "default: 0's for rgb and 255 for a\n" \
                     "** :font\n" \
                     "default nil\n" \
                     "path to ttf file\n"

    SOLID_BORDER_CONTRACT = "* :solid, :border (if :primitive_marker returns :solid or :border)\n" \
                            "** :x, :y, :w, :h, :r, :g, :b, :a\n" \
                            "* :solid\n" \
                            "** :x2, :y2, :x3, :y3\n" \
                            "default: nil\n" \
                            "note: these properties are needed for rendering a solid within the bounds of a triangle,\n" \
                            "      and are consulted if :w and :h are nil\n"

    SPRITE_CONTRACT = "* :sprite (if :primitive_marker returns :sprite)\n" \
                      "** :x, :y, :w, :h\n" \
                      "** :angle,\n" \
                      "default for angle: 0 (0 to 360 degrees)\n" \
                      "default for angle_anchor_(x|y): 0 (decimal value between 0 and 1.0, 0.5 means center)\n" \
                      "** :r, :g, :b, :a\n" \
                      "** :tile_x, :tile_y\n" \
                      "default: 0, x, y offset for sprite to crop at (origin is top left)\n" \
                      "** :tile_w, :tile_h\n" \
                      "default: -1, width and height of crop (-1 means full width and height)\n" \
                      "** :flip_horizontally, :flip_vertically\n" \
                      "default: falsey value\n" \
                      "** :blendmode_enum\n" \
                      "default: 1\n" \
                      "** :source_x, :source_y\n" \
                      "default: 0, x, y offset for sprite to crop at (origin is bottom left)\n" \
                      "** :source_w, :source_h\n" \
                      "default: -1, width and height of crop (-1 means full width and height)\n" \
                      "** :flip_horizontally, :flip_vertically\n" \
                      "** :x2, :y2, :x3, :y3\n" \
                      "default: nil\n" \
                      "note: these properties are needed for rendering a sprite within the bounds of a triangle,\n" \
                      "      and are considered if :w and :h are nil\n" \
                      "** :source_x2, :source_y2, :source_x3, :source_y3\n" \
                      "default: nil\n" \
                      "note: these properties are needed for rendering a sprite within the bounds of a triangle,\n" \
                      "      deliniating the crop of the source sprite that will be rendered.\n" \
                      "      these values are consulted if :w and :h are nil\n"

    SERIALIZATION_TOO_LARGE = "* WARNING:\n" \
                              "The serialization result of tarvik.serialize_state was larger than 20,000 characters. It's\n" \
                              "unlikely a string this large will deserialize correctly. You'll need to manually partition the object.\n" \
                              "\n" \
                              "Here is an example of how you would serialize really large state objects:\n" \
                              "\n" \
                              "#+begin_src\n" \
                              "  # 1. Create a serialization that **excludes** the really big structures.\n" \
                              "  part_one   = tarvik.serialize_state tarvik.args.state.as_hash.reject do |key, value|\n" \
                              "    [:some_sub_hierarchy, :some_other_sub_hierarchy].include? k\n" \
                              "  end\n" \
                              "\n" \
                              "  # 2. Create a serialization that has one of the big structures.\n" \
                              "  part_two   = tarvik.serialize_state tarvik.args.state.some_sub_hierarchy\n" \
                              "\n" \
                              "  # 3. Create a serialization that has any other big structures.\n" \
                              "  part_three = tarvik.serialize_state tarvik.args.state.some_other_sub_hierarchy\n" \
                              "\n" \
                              "  # 4. Write everything to seperate files.\n" \
                              "  tarvik.write_file 'top_level.txt', part_one\n" \
                              "  tarvik.write_file 'some_sub_hierarchy.txt', part_two\n" \
                              "  tarvik.write_file 'some_other_sub_hierarchy.txt', part_three\n" \
                              "#+end_src\n" \
                              "\n" \
                              "And here is how you'd rehydrate the state:\n" \
                              "\n" \
                              "#+begin_src\n" \
                              "  args.state = tarvik.deserialize_state 'top_level.txt'\n" \
                              "  args.state.some_sub_hierarchy = tarvik.deserialize_state 'some_sub_hierarchy.txt'\n" \
                              "  args.state.some_other_sub_hierarchy = tarvik.deserialize_state 'some_other_sub_hierarchy.txt'\n" \
                              "#+end_src\n"

    LET_NEEDS_A_BLOCK = "* ERROR: Object#let needs a block. Here's an example of how to use let:\n" \
                        "The following code:\n" \
                        "#+begin_src\n" \
                        "  def greeting\n" \
                        "    name_list = people.map do |person|\n" \
                        "      \"\#{person.first} \#{person.last[0]}\"\n" \
                        "    end.join(\", \")\n" \
                        "\n" \
                        "    \"Greetings \#{name_list}!\"\n" \
                        "  end\n" \
                        "#+end_src\n" \
                        "Can be written as:\n" \
                        "#+begin_src\n" \
                        "  def greeting\n" \
                        "    people.map do |person|\n" \
                        "      \"\#{person.first} \#{person.last[0]}\"\n" \
                        "    end.join(\", \").let do |name_list|\n" \
                        "      \"Greetings \#{name_list}!\"\n" \
                        "    end\n" \
                        "  end\n" \
                        "#+end_src\n"

    NO_CONTRACT = "No contract found for primitive %s. The supported primitives are :label, :solid, :border, :sprite."

    def self.primitive_contract(name)
      case name
      when :label then label_contract
      when :solid, :border then solid_border_contract
      when :sprite then sprite_contract
      else format(NO_CONTRACT, name)
      end
    end

    def self.label_contract
      LABEL_CONTRACT
    end

    def self.solid_border_contract
      SOLID_BORDER_CONTRACT
    end

    def self.sprite_contract
      SPRITE_CONTRACT
    end

    def self.serialization_too_large
      SERIALIZATION_TOO_LARGE
    end

    def self.let_needs_a_block
      LET_NEEDS_A_BLOCK
    end

    # The body of a `serialize` the developer can paste: one entry per attr_accessor.
    def self.code_for_class_attributes_as_hash(klass)
      return "{ }" unless klass.respond_to?(:attributes) && klass.attributes

      ("{ " + klass.attributes.map { |a| "#{a}: #{a}" }.join(", ") + " }").gsub("  ", " ")
    end

    def self.serialization_implementation_help(klass)
      "* WARNING: #{klass} does not support serialization. Returning nil.\n" \
      "Please override the :serialize method and return a hash so that\n" \
      "#{klass} can be persisted to disk in the event of an exception.\n" \
      "Here is an example of what you need to do:\n" \
      "#+begin_src ruby\n" \
      "class #{klass}\n" \
      "  # 1. Create a serialize method that returns a hash with all of\n" \
      "  #    the values you care about.\n" \
      "  def serialize\n" \
      "    #{code_for_class_attributes_as_hash(klass)}\n" \
      "  end\n" \
      "\n" \
      "  # 2. Override the inspect method and return ~serialize.to_s~.\n" \
      "  def inspect\n" \
      "    serialize.to_s\n" \
      "  end\n" \
      "\n" \
      "  # 3. Override to_s and return ~serialize.to_s~.\n" \
      "  def to_s\n" \
      "    serialize.to_s\n" \
      "  end\n" \
      "end\n" \
      "#+end_src\n"
    end

    # Shown when an uninitialized constant is raised while files still load:
    # `require` only queues a file, so its classes do not exist yet.
    def self.require_order_exception(e)
      "* RELOAD EXCEPTION: ~require~ order might not be valid.\n" \
      "An uninitialized constant exception was thrown while files were being loaded. Please note\n" \
      "that Halvane's ~require~ method is asynchronous. Which means that a class cannot\n" \
      "be used within the same file in which it is required.\n" \
      "\n" \
      "If you are using requires, it's recommended that =app/main.rb= only contains require statements\n" \
      "and that you should create a file called =app/tick.rb= that you ~require~ last.\n" \
      "\n" \
      "Here is a sample structure:\n" \
      "\n" \
      "Let's assume the follow directory hierarchy.\n" \
      "\n" \
      "#+begin_src\n" \
      "  + mygame/\n" \
      "    + app/\n" \
      "      + enemy.rb\n" \
      "      + game.rb\n" \
      "      + main.rb\n" \
      "      + player.rb\n" \
      "#+end_src\n" \
      "\n" \
      "This is what =app/main.rb= would look like.\n" \
      "\n" \
      "#+begin_src ruby\n" \
      "  #####################\n" \
      "  # main.rb\n" \
      "  #####################\n" \
      "  # 1. app/main.rb should only contain ~require~ statements.\n" \
      "  # 2. The paths should be fully qualified relative your mygame directory.\n" \
      "  # 3. Files should be ordered based on dependencies.\n" \
      "  require 'app/enemy.rb'  # Game relies on Enemy.\n" \
      "  require 'app/player.rb' # Game relies on Player.\n" \
      "  require 'app/game.rb'   # Game definition.\n" \
      "  require 'app/tick.rb'   # =app/tick.rb= which contains the ~tick~ method.\n" \
      "#+end_src\n" \
      "\n" \
      "This is what =app/tick.rb= would look like.\n" \
      "\n" \
      "#+begin_src ruby\n" \
      "  #####################\n" \
      "  # tick.rb\n" \
      "  #####################\n" \
      "  # Given that =app/tick.rb= is the last ~require~ statement in =app/main.rb=, all classes should\n" \
      "  # be available.\n" \
      "  $game = Game.new(Player.new, Enemy.new)\n" \
      "\n" \
      "  def tick args\n" \
      "    $game.tick\n" \
      "  end\n" \
      "#+end_src\n" \
      "\n" \
      "* EXCEPTION: #{e}\n" \
      "** NOTE: See explanation above for a possible fix to this error.\n" \
      "The full text for this exception is located in =./logs/exceptions/current.txt= and =./logs/log.txt= if you\n" \
      "do not want to read it within the Console.\n" \
      "#{e.__backtrace_to_org__}\n"
    end

    # Shown when the game raised right after `$tarvik.reset` in the same tick.
    def self.reset_exception(e, reset_caller_org)
      "* EXCEPTION POSSIBLY CAUSED BY CALLING ~tarvik.reset~: maybe use ~$tarvik.reset_next_tick~ instead.\n" \
      "An exception occurred soon after ~$tarvik.reset~ was invoked.\n" \
      "\n" \
      "Keep in mind that ~$tarvik.reset~ doesn't stop the rest of your ~tick~ method from being invoked.\n" \
      "\n" \
      "You may have attempted to interact with properties on ~args.state~ that no longer have a value.\n" \
      "\n" \
      "There are a few ways to fix exceptions that fall into this category:\n" \
      "\n" \
      "1. Wherever you are using ~$tarvik.reset~ within ~tick~, replace\n" \
      "   with ~$tarvik.reset_next_tick~ (this function will tell Halvane to\n" \
      "   reset on the next frame before invoking your ~tick~ method).\n" \
      "2. Anywhere you are using ~$tarvik.reset~, immediately set default values for\n" \
      "   properties on ~args.state~ that are needed to complete the execution\n" \
      "   of the rest of your ~tick~ function successfully.\n" \
      "3. Do not use ~$tarvik.reset~ and instead create a function that reinitializes your game\n" \
      "   and ensures it has a consistent/valid state.\n" \
      "\n" \
      "   Take a look at the following sample apps for insights on how to do this:\n" \
      "   - =./samples/99_genre_boss_battle/boss_battle_game_jam/app/main.rb=\n" \
      "   - =./samples/99_genre_platformer/shadows/app/main.rb=\n" \
      "\n" \
      "** NOTE:\n" \
      "The options above are ordered by quickest to implement (but probably not\n" \
      "bulletproof), to more work to implement (but a better design long term).\n" \
      "\n" \
      "* EXCEPTION THROWN:\n" \
      "#{e}\n" \
      "#{e.__backtrace_to_org__}\n" \
      "\n" \
      "#{reset_caller_org}\n"
    end

    def self.no_documentation(class_name)
      "* DOCS ERROR: #{class_name} does not have any documentation.\n" \
      "To add documentation:\n" \
      "1. Create a file called CLASSNAME_docs.rb and define a module named ~#{class_name}Docs~.\n" \
      "2. Open up #{class_name}, ~extend Docs~ and ~extend #{class_name}Docs~.\n" \
      "3. Create methods starting with the word docs_.\n" \
      "** Example\n" \
      "If you had a class called ~Person~, the documentation would look like:\n" \
      "#+begin_src\n" \
      "  module PersonDocs\n" \
      "    def docs_class\n" \
      "  <<-HEREDOC\n" \
      "  * DOCS: Person\n" \
      "  The person class can be used to say hello.\n" \
      "  HEREDOC\n" \
      "    end\n" \
      "\n" \
      "    def docs_say_hello\n" \
      "  <<-HEREDOC\n" \
      "  * DOCS: Person#say_hello\n" \
      "  Make the person say hello.\n" \
      "  HEREDOC\n" \
      "    end\n" \
      "  end\n" \
      "\n" \
      "  class Person\n" \
      "    extend Docs\n" \
      "    extend PersonDocs\n" \
      "\n" \
      "    def say_hello\n" \
      "      puts \"hello\"\n" \
      "    end\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end
end
