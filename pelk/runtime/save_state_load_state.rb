module TARVIK
  class Runtime
    # Saving and loading of the game's state as a Ruby literal in the game
    # directory ("game_state.txt"). Loading reads the literal with a parser
    # and never evaluates it: a save file is data anyone can edit.
    module SaveStateLoadState
      STATE_FILE = "game_state.txt"
      TOO_LARGE_LENGTH = 20_000
      STATE_FILE_EXTENSIONS = [".txt", ".dat", ".rb"]

      SAVED = "State with length of %<length>s saved to file %<file>s."
      NOT_SAVED = "State with length of %<length>s could not be saved to file %<file>s; " \
                  "%<outcome>s (the reason is in the log)."

      EVAL_FAILED = "Failed to eval: %<text>s. %<error>s.\nSerialization data may be corrupt."

      REFERS_BACK = "* WARNING: Part of the saved state refers back to an object that contains it.\n" \
                    "A saved state cannot say \"this same object\" there, so these values were saved as nil:\n" \
                    "%<paths>s\n"

      NOT_A_STATE = "* ERROR:\n" \
                    "%<file>s does not hold a saved ~args.state~ (it holds a(n) %<klass>s).\n" \
                    "The current state was kept.\n"

      # Writes the state twice: "game_state.txt", the one `load_state` reads,
      # and a copy named for the current time, kept as a history. The real
      # save goes first so that a nearly full disk spends its room on it.
      # nil when "game_state.txt" could not be written (the line that says so
      # tells what the file holds), else the text.
      def save_state
        stamped = "game_state_#{Time.now.to_i}.txt"
        text = serialize_state(STATE_FILE, args.state)
        return nil unless text

        write_state_file(stamped, text)
        text
      end

      # Without a save file the current state stays and the answer is nil.
      def load_state
        state = deserialize_state(STATE_FILE)
        return nil if state.nil?
        raise format(NOT_A_STATE, file: STATE_FILE, klass: state.class) unless state.is_a?(OpenEntity)

        $state = state if $state.equal?(args.state)
        args.state = state
      end

      # (file, state) writes the state's text to the file and returns it, or
      # nil when the write failed; (state) only returns it.
      def serialize_state(*opts)
        if opts.length >= 2 && opts[0].is_a?(String)
          file, state = opts
        else
          file = nil
          state = opts[0]
        end
        state.__delete_thrash_count__! if state.respond_to?(:__delete_thrash_count__!)
        text, cycles = LiteralWriter.save_text(state)
        log_important(format(REFERS_BACK, paths: cycles.map { |path| "** #{path}" }.join("\n"))) unless cycles.empty?
        saved = file.nil? || write_state_file(file, text)
        if text.length > TOO_LARGE_LENGTH
          $serialize_state_serialization_too_large = true
          log_important(Help.serialization_too_large)
        end
        saved ? text : nil
      end

      # The argument is serialisation text when it starts like a Hash or an
      # Array, else a file to read; a name that reads nothing and does not
      # look like a file name is taken as the text itself.
      def deserialize_state(*args)
        source = args[0]
        return nil if source.nil?

        text = source.to_s
        unless text.lstrip.start_with?("{") || text.lstrip.start_with?("[")
          text = read_file(source)
          if blank_text?(text) && !source.to_s.strip.end_with?(*STATE_FILE_EXTENSIONS)
            text = source.to_s
          end
          return nil if blank_text?(text)
        end

        begin
          data = LiteralParser.parse(text)
          state = parse_serialization_data(data)
          if data.is_a?(Hash) && data[:tick_count].is_a?(Integer)
            Kernel.tick_count = data[:tick_count]
          end
          state
        rescue StandardError => e
          raise e.class, format(EVAL_FAILED, text: text, error: e)
        end
      end

      def parse_serialization_data(value)
        Entity.parse_serialization_data(value)
      end

      # "saved" only when it was; a failed write says what the file holds.
      def write_state_file(file, text)
        if write_file(file, text)
          log_info(format(SAVED, length: text.length, file: file))
          true
        else
          log_error(format(NOT_SAVED, length: text.length, file: file, outcome: failed_write_outcome(file, text)))
          false
        end
      end

      def blank_text?(text)
        text.nil? || text.strip.empty?
      end
    end
  end
end
