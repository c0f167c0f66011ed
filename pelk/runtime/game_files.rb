module TARVIK
  class Runtime
    # What the developer is told when the game's own files are not what the
    # engine looks for: no app/main.rb, a main.rb without `tick`, a file named
    # on the command line that is not in the game folder. Each of these used
    # to leave an empty window and nothing in the log.
    module GameFiles
      NO_MAIN_RB_MESSAGE = "* ERROR: There is no app/main.rb in the game folder.\n" \
                           "The engine looked for app/main.rb (and app/main.rbc) in %s.\n" \
                           "A game is a folder holding app/main.rb that defines ~tick args~: " \
                           "name yours with ~halvane path/to/game~, or create the file and the game starts.\n"
      NO_TICK_MESSAGE = "* ERROR: app/main.rb defines no ~tick~ method.\n" \
                        "The engine calls ~tick args~ sixty times a second; without it nothing runs " \
                        "and the screen stays empty.\n" \
                        "%s" \
                        "Define it at the top level of app/main.rb:\n" \
                        "#+begin_src\n  def tick args\n  end\n#+end_src\n"
      NO_TICK_GUESSES = "** Did you mean?\n%s\n"
      OPTION_FILE_MISSING_MESSAGE = "File does not exist: %s (looked for it in the game folder %s; " \
                                    "a file named on the command line is read from the game folder)"
      # Said in the summary of a test run that fails for its load, whatever the tests say.
      NOT_LOADED_NO_MAIN_RB = "The game did not load: there is no app/main.rb in the game folder %s. " \
                              "The run fails whatever the tests say."
      NOT_LOADED_GAME_FILE = "The game did not load: %s failed (see the error above). " \
                             "The run fails whatever the tests say."
      NOT_LOADED_TEST_FILE = "The test file %s did not load whole (see the error above). " \
                             "The run fails whatever the tests say."
      NOT_LOADED_ERROR = "The game did not load: an error was reported as it loaded (see above). " \
                         "The run fails whatever the tests say."
      # A file named on the command line is found and measured by its size
      # alone and then loaded once; one longer than a replay may be is refused
      # unread, so a wrong name costs no memory.
      OPTION_FILE_MAX_BYTES = Recording::REPLAY_MAX_BYTES
      OPTION_FILE_TOO_LARGE_MESSAGE = "* ERROR: The file %s holds %d bytes: files of more than %d bytes (32 MiB) " \
                                      "named on the command line are refused.\n"

      # The top-level `tick` the host defines before any game file loads, and
      # the methods there were then, so that a load can tell what it added.
      def note_methods_before_main_rb
        @placeholder_tick = begin
          Object.instance_method(:tick)
        rescue Exception
          nil
        end
        @methods_before_main_rb = Object.instance_methods
      end

      # Logged once; shown on screen for as long as the file is missing.
      def report_missing_main_rb
        return if @missing_main_rb_reported

        @missing_main_rb_reported = true
        folder = game_folder_name
        log_error(format(NO_MAIN_RB_MESSAGE, folder), "Engine")
        @game_files_screen = ["There is no app/main.rb in the game folder", folder,
                              "A game is a folder holding app/main.rb that defines tick args.",
                              "Name yours with: halvane path/to/game"]
      end

      def main_rb_found
        @missing_main_rb_reported = false
        @game_files_screen = nil
      end

      # Drawn on the engine's own layer, so that an empty game window says why
      # while the keys still reach the console and the game.
      def draw_game_files_screen
        return unless @game_files_screen

        grid = args.grid
        reserved = args.outputs.reserved
        top = grid.top - 200
        reserved << { x: grid.left, y: top - 40 * @game_files_screen.length - 20, w: @logical_width,
                      h: 40 * @game_files_screen.length + 60, r: 0, g: 0, b: 0, a: 220, primitive_marker: :solid }
        @game_files_screen.each_with_index do |line, index|
          reserved << { x: grid.left + 60, y: top - 40 * index, text: line, size_enum: index == 0 ? 4 : 1,
                        r: 255, g: index == 0 ? 120 : 255, b: index == 0 ? 120 : 255, primitive_marker: :label }
        end
      end

      def game_folder_name
        File.expand_path(get_game_dir)
      rescue Exception
        get_game_dir
      end

      # After the game's files loaded: a `tick` still the host's placeholder
      # means the game has none. Logged after every load that leaves it so,
      # and shown on screen until a load defines it.
      def check_tick_defined
        # A main.rb that did not compile is reported as that, not as a game without tick.
        return unless @placeholder_tick && @main_rb_load_exception.nil?

        current = begin
          Object.instance_method(:tick)
        rescue Exception
          nil
        end
        unless current.nil? || current == @placeholder_tick
          @game_files_screen = nil
          return
        end

        defined = (Object.instance_methods - (@methods_before_main_rb || [])).map { |name| name.to_s }
        guesses = closest_names("tick", defined)
        listing = guesses.empty? ? "" : format(NO_TICK_GUESSES, guesses.map { |name| "*** :#{name}" }.join("\n"))
        log_error(format(NO_TICK_MESSAGE, listing), "Engine")
        hint = guesses.empty? ? "Define it at the top level: def tick args ... end" : "Did you mean: #{guesses.join(', ')}?"
        @game_files_screen = ["app/main.rb defines no tick method", "The engine calls tick args sixty times a second.",
                              hint]
      end

      # A file named on the command line is read from the game folder. A path
      # given from the working directory, or an absolute one, is found as well
      # when it lies inside the game folder; any other stays as it was given.
      def game_relative_option_path(path)
        return path if path.nil? || path.empty? || option_file_readable?(path)

        folder = game_folder_name
        folder += "/" unless folder.end_with?("/")
        full = File.expand_path(path)
        full.start_with?(folder) ? full[folder.length..-1] : path
      rescue Exception
        path
      end

      # Told from the file's size, so that finding the file reads none of it.
      def option_file_readable?(path)
        option_file_size(path) ? true : false
      end

      # The size in bytes, or nil when there is no such file.
      def option_file_size(path)
        file_size(path)
      rescue Exception
        nil
      end

      # How to replay a recording of this game from the command line: this
      # program, the game folder as it was named, the file.
      def replay_command_line(file_name)
        program = @binary_path.to_s.empty? ? "./halvane" : @binary_path
        game = cli_arguments[:halvane].to_s
        game = game_folder_name if game.empty?
        [program, game, "--replay", file_name.to_s].map { |word| word.include?(" ") ? word.inspect : word }.join(" ")
      end

      def option_file_missing_message(path)
        format(OPTION_FILE_MISSING_MESSAGE, path, game_folder_name)
      end
    end
  end
end
