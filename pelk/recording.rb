module TARVIK
  # Recording and replay of the input that reaches the runtime's CBridge
  # methods. A recording keeps every input with the recording's own tick
  # counter and the random seed it began with; a replay resets the game,
  # seeds it the same way and feeds the same inputs back through the same
  # methods at the same ticks. Both begin from one neutral input state, so
  # nothing held before the start leaks into either.
  #
  # While recording, the file is also journaled to "last_replay.txt" about
  # once a second (the header, the new inputs and a fresh stopped_at line;
  # the reader lets the last header line win), so a crash loses at most a
  # second of play and the journal replays as it stands.
  class Recording
    REPLAY_VERSION = "replay_version 2.0"
    LAST_REPLAY_FILE = "last_replay.txt"
    JOURNAL_TICKS = 60

    # Only these may be called by a replay file: any other name is corrupt.
    RECORDABLE_INPUTS = ([:key_down_raw, :key_up_raw, :mouse_move, :mouse_button_pressed, :mouse_button_up,
                          :mouse_wheel, :finger_down, :finger_move, :finger_up] +
                         %w[one two three four].flat_map do |word|
                           %w[key_down key_held key_up].map { |event| :"#{event}_player_#{word}" }
                         end +
                         (1..4).flat_map do |number|
                           %w[left_analog_x left_analog_y right_analog_x right_analog_y].map do |axis|
                             :"#{axis}_player_#{number}"
                           end
                         end).freeze

    NO_SEED_MESSAGE = "* ERROR:\nTo start recording, you must provide an integer value to\nseed random number generation.\n"
    ALREADY_RECORDING_MESSAGE = "* ERROR:\nYou are already recording, first cancel (or stop) the current recording.\n"
    REPLAYING_MESSAGE = "* ERROR:\nYou are currently replaying a recording, first stop the replay.\n"
    NO_FILE_NAME_MESSAGE = "* ERROR:\nTo please specify a file name when calling:\n$recording.stop FILE_NAME\n\nIf you do NOT want to save the recording, call:\n$recording.cancel\n"
    NOT_RECORDING_MESSAGE = "You are not currently recording. Use start_recording(seed_number) to start recording."
    NO_REPLAY_FILE_MESSAGE = "* ERROR:\nTo start a replay, please specify the file name of the recording:\n$replay.start FILE_NAME\n"
    REPLAY_FILE_UNREADABLE_MESSAGE = "* ERROR:\nThe replay file %s is missing or empty. " \
                                     "Record one first with $recording.start SEED_NUMBER.\n"
    NO_REPLAY_RUNNING_MESSAGE = "* ERROR:\nNo replay is currently running. Call $replay.start FILE_NAME to start a replay.\n"
    RECORDING_STARTED_NOTIFICATION = "Recording started. When completed, open the console to save it using $recording.stop FILE_NAME (or cancel)."
    RECORDING_CANCELLED = "Recording cancelled."
    REPLAY_STOPPED = "Replay has been stopped."
    CORRUPT_PREFIX = "Replay data seems corrupt. I don't know how to parse "

    attr_reader :replay_file_name, :seed_number, :tick_count

    def initialize(runtime)
      @runtime = runtime
      @tick_count = 0
      @global_input_order = 1
      @is_recording = false
      @is_replaying = false
      @seed_number = nil
      @input_history = nil
      @replay_file_name = nil
    end

    def is_recording?
      @is_recording
    end

    def is_replaying?
      @is_replaying
    end

    # ------------------------------------------------------------------
    # Recording
    # ------------------------------------------------------------------

    def start_recording(seed_number = nil)
      if seed_number.nil?
        log(NO_SEED_MESSAGE)
        @runtime.console.set_command("$recording.start SEED_NUMBER")
        return nil
      end
      if @is_recording
        log(ALREADY_RECORDING_MESSAGE)
        @runtime.console.set_command("$recording.cancel")
        return nil
      end
      if @is_replaying
        log(REPLAYING_MESSAGE)
        return nil
      end

      log_info("Recording has begun with RNG seed value set to #{seed_number}.\n" \
               "To stop recording use stop_recording(filename).\n" \
               "The recording will stop without saving a file if a filename is nil.\n")
      # Placed without opening the console: an open console takes every key,
      # and the recording is of the game being played.
      @runtime.console.set_command_silent("$recording.stop #{'replay.txt'.inspect}")
      @runtime.__reset__
      @seed_number = seed_number
      @runtime.set_rng(seed_number)
      @tick_count = 0
      @global_input_order = 1
      @is_recording = true
      @input_history = []
      @recorded_at = Time.now.to_s
      @journaled_inputs = 0
      @runtime.neutral_input_state!
      start_journal
      @runtime.notify!(RECORDING_STARTED_NOTIFICATION, 300)
      nil
    end
    alias start start_recording

    def stop_recording(file_name = nil)
      if file_name.nil?
        log(NO_FILE_NAME_MESSAGE)
        @runtime.console.set_command("$recording.stop #{'replay.txt'.inspect}")
        return nil
      end
      unless @is_recording
        log_info(NOT_RECORDING_MESSAGE)
        @runtime.console.set_command("$recording.start")
        return nil
      end

      text = replay_text
      @runtime.write_file(file_name, text)
      @runtime.write_file(LAST_REPLAY_FILE, text)
      log_info(["The recording has been saved successfully at ", file_name, ". You can use start_replay(", "\"",
                file_name, "\"", ") to replay the recording."].join)
      @runtime.console.set_command("$replay.start #{file_name.inspect}")
      end_recording
      @runtime.notify!(["Recording saved to ", file_name, ". To replay it: $replay.start ", "\"", file_name, "\"",
                        "."].join)
      log_info("You can run the replay later on startup using: #{@runtime.replay_command_line(file_name)}")
      nil
    end
    alias stop stop_recording

    def cancel
      end_recording if @is_recording
      @runtime.notify!(RECORDING_CANCELLED)
      log_info(RECORDING_CANCELLED)
      nil
    end

    def record_input_history(name, value_1, value_2, value_count, clear_cache = false)
      return nil unless @is_recording && !@is_replaying

      @input_history << [name, value_1, value_2, value_count, @global_input_order, @tick_count]
      @global_input_order += 1
      nil
    end

    # Counts only the pipeline runs in which the game's tick runs: before the
    # game has loaded (and while it is paused) a run may come or not depending
    # on timing, and counting it would shift every later input by a tick or two.
    def tick
      return nil unless game_ticks?

      @tick_count += 1
      journal if @is_recording && @tick_count % JOURNAL_TICKS == 0
      nil
    end

    def game_ticks?
      !@runtime.skip_tick_usr_engine?
    end

    # ------------------------------------------------------------------
    # Replay
    # ------------------------------------------------------------------

    def start_replay(file_name = nil)
      if file_name.nil?
        log(NO_REPLAY_FILE_MESSAGE)
        @runtime.console.set_command("$replay.start #{'replay.txt'.inspect}")
        return nil
      end
      text = @runtime.read_file(file_name)
      # A menu button, a web button or --replay gives no other sign that nothing started.
      if text.nil? || text.empty?
        log(format(REPLAY_FILE_UNREADABLE_MESSAGE, file_name))
        return false
      end

      data = parse_replay(file_name, text)
      @replay_file_name = file_name
      @runtime.__reset__
      @runtime.set_rng(data[:seed])
      $replay_data = data
      @tick_count = 0
      @global_input_order = 1
      @is_replaying = true
      @runtime.neutral_input_state!
      log_info("Replay has been started.")
      @runtime.notify!("Replay started [#{file_name}].")
      true
    end

    def stop_replay(notification_message = REPLAY_STOPPED)
      unless @is_replaying
        log(NO_REPLAY_RUNNING_MESSAGE)
        @runtime.console.set_command("$replay.start #{'replay.txt'.inspect}")
        return nil
      end

      log_info(notification_message)
      @is_replaying = false
      $replay_data = nil
      @tick_count = 0
      @global_input_order = 1
      @runtime.console.set_command_silent("$replay.start #{@replay_file_name.inspect}")
      @runtime.__reset__
      @runtime.notify!(notification_message)
      nil
    end

    def stage_replay_values
      return nil unless @is_replaying && $replay_data && game_ticks?

      stopped_at = $replay_data[:stopped_at]
      if stopped_at <= @tick_count
        stop_replay("Replay completed [#{@replay_file_name}]. To rerun, bring up the Console and press enter.")
        return nil
      end
      if @tick_count % 60 == 0
        log_info("Replay ends in #{(stopped_at - @tick_count).idiv(60)} second(s).")
      end
      inputs = $replay_data[:input_history][@tick_count]
      return nil unless inputs

      inputs.each { |input| @runtime.send(input[:name], *replay_arguments(input)) }
      nil
    end

    # The arguments of one replayed call. The two values and the count hold
    # different things per method: a wheel has no recorded `inverted`, and a
    # finger keeps its id, x and y in value_1, value_2 and value_count, so the
    # trailing sender must land after them, never in their place.
    def replay_arguments(input)
      value_1 = input[:value_1]
      value_2 = input[:value_2]
      count = input[:value_count]
      case input[:name]
      when :mouse_move
        [whole(value_1), whole(value_2), :replay]
      when :mouse_wheel
        [whole(value_1), whole(value_2), false, :replay]
      when :finger_down, :finger_move
        [value_1.to_i, whole(value_2), count, :replay]
      when :finger_up
        [value_1.to_i, :replay]
      else
        arguments = []
        arguments << value_1 if count >= 1
        arguments << value_2 if count >= 2
        arguments << :replay
      end
    end

    # ------------------------------------------------------------------
    # The file
    # ------------------------------------------------------------------

    def replay_header
      "#{REPLAY_VERSION}\nstopped_at #{@tick_count}\nseed #{@seed_number}\nrecorded_at #{@recorded_at}\n"
    end

    def replay_text
      @input_history.map { |input| "#{input}\n" }.unshift(replay_header).join
    end

    # Reads a replay file into the form $replay_data holds; raises on an
    # incompatible or corrupt file, so a replay never starts from one.
    def parse_replay(file_name, text)
      lines = text.split("\n")
      unless lines.first.to_s.strip == REPLAY_VERSION
        raise "The replay file #{file_name} is not compatible with this version of Halvane. " \
              "Please recreate the replay (sorry)."
      end

      data = { seed: nil, stopped_at: nil, recorded_at: nil, input_history: {} }
      lines.each do |line|
        stripped = line.strip
        next if stripped.empty? || stripped == REPLAY_VERSION

        if stripped.start_with?("seed")
          data[:seed] = header_integer(stripped, line)
        elsif stripped.start_with?("stopped_at")
          data[:stopped_at] = header_integer(stripped, line)
        elsif stripped.start_with?("recorded_at")
          data[:recorded_at] = stripped.split(" ", 2)[1].to_s
        elsif stripped.start_with?("[")
          input = parse_input_line(stripped, line)
          (data[:input_history][input[:tick]] ||= []) << input
        else
          raise_corrupt(line)
        end
      end
      raise_corrupt("a file without a seed line") if data[:seed].nil?
      raise_corrupt("a file without a stopped_at line") if data[:stopped_at].nil?

      data[:input_history].keys.each do |tick|
        inputs = data[:input_history][tick].sort_by { |input| input[:id] }
        inputs.each { |input| input.delete(:tick) }
        data[:input_history][tick] = inputs
      end
      data
    end

    private

    def header_integer(stripped, line)
      word = stripped.split(" ").last
      raise_corrupt(line) unless integer_text?(word) && stripped.split(" ").length == 2

      word.to_i
    end

    def parse_input_line(stripped, line)
      fields = stripped.delete("[]").split(",").map(&:strip)
      raise_corrupt(line) unless fields.length == 6

      name = fields[0].delete(":").to_sym
      raise_corrupt(line) unless RECORDABLE_INPUTS.include?(name)
      raise_corrupt(line) unless fields[1, 2].all? { |field| number_text?(field) }
      raise_corrupt(line) unless fields[3, 3].all? { |field| integer_text?(field) }

      tick = fields[5].to_i
      raise_corrupt(line) if tick < 0

      { id: fields[4].to_i, name: name, value_1: fields[1].to_f, value_2: fields[2].to_f,
        value_count: fields[3].to_i, tick: tick }
    end

    def digits?(text)
      !text.empty? && text.each_char.all? { |c| c >= "0" && c <= "9" }
    end

    def integer_text?(text)
      digits?(text.start_with?("-") ? text[1..-1] : text)
    end

    # What Integer#to_s and Float#to_s write for finite numbers: 12, -3, 2.5, 1.0e+20.
    def number_text?(text)
      mark = text.index("e") || text.index("E")
      mantissa = mark ? text[0...mark] : text
      if mark
        exponent = text[(mark + 1)..-1]
        exponent = exponent[1..-1] if exponent.start_with?("+", "-")
        return false unless digits?(exponent)
      end
      whole, fraction = mantissa.split(".", 2)
      return false unless integer_text?(whole)

      fraction.nil? ? !mantissa.end_with?(".") : digits?(fraction)
    end

    def raise_corrupt(line)
      raise "#{CORRUPT_PREFIX}#{line}."
    end

    # Positions reach the game as the host hands them over: whole numbers as Integers.
    def whole(value)
      value.is_a?(Float) && value.finite? && value == value.floor ? value.to_i : value
    end

    def end_recording
      @is_recording = false
      @input_history = nil
      @runtime.__reset__
    end

    def start_journal
      @runtime.write_file(LAST_REPLAY_FILE, replay_header)
    rescue StandardError => e
      log_info("* WARNING:\nThe recording could not be journaled to #{LAST_REPLAY_FILE}: #{e.message}\n")
    end

    # Appends what came since the last write; the new stopped_at line wins over the earlier ones.
    def journal
      fresh = @input_history[@journaled_inputs..-1] || []
      @journaled_inputs = @input_history.length
      text = fresh.map { |input| "#{input}\n" }.join + "stopped_at #{@tick_count}\n"
      @runtime.append_file(LAST_REPLAY_FILE, text)
    rescue StandardError => e
      log_info("* WARNING:\nThe recording could not be journaled to #{LAST_REPLAY_FILE}: #{e.message}\n")
    end
  end

  # The console's and the web tools' short way to replays.
  class Replay
    def self.start(file_name = nil)
      $recording.start_replay(file_name)
    end

    def self.stop
      $recording.stop_replay
    end
  end
end
