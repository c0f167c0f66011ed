module TARVIK
  class Runtime
    # An error pauses the game and opens the console. Once the developer
    # closes the console, a paused game would be a still window with no word
    # of why: while the pause lasts, one line over the game names the file
    # and says how to go on. It is drawn only while no part of the console
    # is on screen, which already shows the error in full.
    module ErrorPause
      PAUSED_LINE = "Paused by an error in %s: save the fix to go on, or press ` (backtick) to see the error."
      PAUSED_LINE_NO_FILE = "Paused by an error: save the fix to go on, or press ` (backtick) to see the error."
      # Said of the file named on the command line when it went away before its turn to load.
      FILE_GONE_REASON = "it is no longer there (it was when the engine started)."
      # The engine library is compiled with paths below this folder: frames
      # there are the engine's, and the game file is the first frame outside.
      ENGINE_SOURCE_PREFIX = "pelk/"
      # A path too long for the line keeps its tail: the file's name.
      FILE_NAME_MAX = 36
      STRIP_HEIGHT = 40
      SIZE_ENUM = 0
      FONT = "font.ttf"
      # Room left and right of the text within the logical width.
      SIDE_MARGIN = 20
      STRIP_COLOR = { r: 150, g: 30, b: 30, a: 230 }.freeze

      # Pauses for the error e, remembering the file to name: a required
      # file that was missing or did not compile, else the one given (a
      # file that failed its syntax check or raised while loading), else
      # the innermost game file of the backtrace (its first frame outside
      # the engine).
      def pause_for_error!(e, file = nil)
        pause!
        failed = note_failed_require(e, file)
        note_load_stop(e, file, failed)
        @paused_by_error_in = failed || file || game_file_of(e) || ""
      end

      # A file that raised while it loaded ran only up to there: the
      # line of the file where it stopped, and why, for the log of the load.
      def note_load_stop(e, file, failed_require)
        return unless @is_reloading && file

        frame = (e.backtrace || []).find { |line| line.to_s.start_with?("#{file}:") }
        return unless frame

        at = frame.split(":")[0, 2].join(":")
        why = failed_require ? format(AsyncRequire::STOPPED_AT_REQUIRE, at, failed_require) :
                               format(AsyncRequire::STOPPED_AT_RAISE, at, e.class)
        (@load_stops ||= {})[file] = why
      end

      # The loader found that a queued file does not compile. The game's
      # files are checked before they are queued, and main.rb's error at
      # start-up is held back for the first tick; a file queued unchecked
      # (an --eval or --test file) is an error like one its code raises.
      def syntax_error_on_load!(path, report)
        note_not_loaded(path)
        held = @main_rb_load_exception
        return nil if held && held[:file] == path

        pause_for_load_failure!(path, "** Failed to reload #{path}.\n#{report}\n\n")
      end

      # The loader found a queued file that is there but did not load: it
      # cannot be read, or it is bytecode this VM cannot run. Nothing of it
      # ran, so it is an error like a syntax error, whoever queued it.
      def file_not_loaded!(path, reason)
        note_not_loaded(path)
        pause_for_load_failure!(path, "** Failed to load #{path}: #{reason}\n\n")
      end

      # The loader found a queued file gone. A game file removed while it
      # waited needs no word, but the file named on the command line is what
      # the run is for: it did not load, which is an error.
      def file_gone_on_load!(path)
        return nil unless path == @eval_path || path == @test_path

        file_not_loaded!(path, FILE_GONE_REASON)
      end

      # Whether the loader reported, in the step that is ending, that the
      # path did not load (asked once per path: the answer is forgotten).
      def not_loaded_in_this_step?(path)
        !(@not_loaded_in_this_step || []).delete(path).nil?
      end

      def note_not_loaded(path)
        (@not_loaded_in_this_step ||= []) << path
      end

      def pause_for_load_failure!(path, message)
        e = RuntimeError.new(message)
        pretty_print_exception_and_export!(e)
        pause_for_error!(e, path)
        nil
      end

      def paused_by_error_in
        @paused ? @paused_by_error_in : nil
      end

      def game_file_of(e)
        frame = (e.backtrace || []).find do |line|
          text = line.to_s
          !text.empty? && !text.start_with?(ENGINE_SOURCE_PREFIX) && !text.start_with?("(")
        end
        frame && frame.split(":").first
      rescue Exception
        nil
      end

      # Made once per pause: wide letters can still overflow the line, and
      # then the path gives up more of its front until the text fits.
      def paused_line_text
        file = paused_by_error_in
        return nil unless file
        return PAUSED_LINE_NO_FILE if file.empty?
        return @paused_line[1] if @paused_line && @paused_line[0] == file

        keep = [file.length, FILE_NAME_MAX].min
        text = paused_line_with(file, keep)
        while keep > 4 && paused_line_too_wide?(text)
          keep -= 1
          text = paused_line_with(file, keep)
        end
        @paused_line = [file, text]
        text
      end

      def paused_line_with(file, keep)
        format(PAUSED_LINE, keep < file.length ? "...#{file[(file.length - keep + 3)..-1]}" : file)
      end

      def paused_line_too_wide?(text)
        width, = calcstringbox(text, SIZE_ENUM, FONT)
        width.to_f > @logical_width - 2 * SIDE_MARGIN
      rescue Exception
        false
      end

      def draw_paused_by_error_line
        text = paused_line_text
        return unless text
        return if @console.drawn?

        grid = args.grid
        reserved = args.outputs.reserved
        reserved << STRIP_COLOR.merge(x: grid.left, y: grid.top - STRIP_HEIGHT, w: @logical_width, h: STRIP_HEIGHT,
                                      primitive_marker: :solid)
        reserved << { x: grid.left + @logical_width / 2, y: grid.top - STRIP_HEIGHT / 2, text: text,
                      size_enum: SIZE_ENUM, font: FONT, alignment_enum: 1, vertical_alignment_enum: 1,
                      r: 255, g: 255, b: 255, primitive_marker: :label }
      end
    end
  end
end
