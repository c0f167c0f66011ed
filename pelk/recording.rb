module TARVIK
  # Recording and replay of the input that reaches the runtime's CBridge
  # methods. A recording keeps every input with the recording's own tick
  # counter and the random seed it began with; a replay resets the game,
  # seeds it the same way and feeds the same inputs back through the same
  # methods at the same ticks. Both begin from one neutral input state, so
  # nothing held before the start leaks into either.
  #
  # While recording, the file is also journaled to "last_replay.txt" about
  # once a second (the header, the new inputs and fresh stopped_at and
  # recorded_at lines; the reader lets the last header line win), so a crash
  # loses at most a second of play and the journal replays as it stands.
  class Recording
    REPLAY_VERSION = ReplayReader::VERSION_LINE
    RECORDABLE_INPUTS = ReplayReader::RECORDABLE_INPUTS
    CORRUPT_PREFIX = ReplayReader::CORRUPT_PREFIX
    LAST_REPLAY_FILE = "last_replay.txt"
    JOURNAL_TICKS = 60

    # The largest replay file read; a longer one is refused before it is read.
    REPLAY_MAX_BYTES = 32 * 1024 * 1024
    # A replay up to this long (about 1,600 inputs) is read at once, by the
    # call that starts it.
    REPLAY_READ_AT_ONCE_BYTES = 64 * 1024
    # A longer one is read before ticks, in slices of about 50 inputs, until
    # 8 ms of the tick have gone: the game and the web tools go on meanwhile,
    # with half of each tick's time left to them.
    REPLAY_SLICE_BYTES = 2 * 1024
    REPLAY_SECONDS_PER_TICK = 0.008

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
    REPLAY_TOO_LARGE_MESSAGE = "* ERROR:\nThe replay file %s holds %d bytes: replays of more than %d bytes (32 MiB) " \
                               "are refused.\n"
    REPLAY_LOADING_MESSAGE = "Loading the replay %s (%d bytes): it starts once it is read."
    REPLAY_LOAD_FAILED_MESSAGE = "* ERROR:\nThe replay %s did not start.\n%s\n"

    attr_reader :replay_file_name, :seed_number, :tick_count
    # The share of a tick, in seconds, that reading a long replay may take.
    attr_accessor :replay_seconds_per_tick

    def initialize(runtime)
      @runtime = runtime
      @tick_count = 0
      @global_input_order = 1
      @is_recording = false
      @is_replaying = false
      @seed_number = nil
      @input_history = nil
      @replay_file_name = nil
      @replay_seconds_per_tick = REPLAY_SECONDS_PER_TICK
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
      if @is_replaying || @replay_reader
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

    # A replay up to REPLAY_READ_AT_ONCE_BYTES is read here and starts right
    # away; a longer one has its first slices read here and the rest before the
    # next ticks, and starts once it is read. A corrupt or incompatible file
    # raises when the fault is met here. false when the file is missing, empty
    # or longer than REPLAY_MAX_BYTES.
    def start_replay(file_name = nil)
      if file_name.nil?
        log(NO_REPLAY_FILE_MESSAGE)
        @runtime.console.set_command("$replay.start #{'replay.txt'.inspect}")
        return nil
      end
      size = @runtime.file_size(file_name)
      return refuse_long_replay(file_name, size) if size && size > REPLAY_MAX_BYTES

      text = @runtime.read_file(file_name)
      # A menu button, a web button or --replay gives no other sign that nothing started.
      if text.nil? || text.empty?
        log(format(REPLAY_FILE_UNREADABLE_MESSAGE, file_name))
        return false
      end
      return refuse_long_replay(file_name, text.bytesize) if text.bytesize > REPLAY_MAX_BYTES

      @replay_reader = nil
      reader = ReplayReader.new(file_name, text)
      @replay_reader = reader
      read_replay_slices(text.bytesize <= REPLAY_READ_AT_ONCE_BYTES ? text.bytesize : REPLAY_SLICE_BYTES)
      if @replay_reader
        log_info(format(REPLAY_LOADING_MESSAGE, file_name, text.bytesize))
        @runtime.notify!(format(REPLAY_LOADING_MESSAGE, file_name, text.bytesize))
      end
      true
    end

    def is_loading_replay?
      !@replay_reader.nil?
    end

    def stop_replay(notification_message = REPLAY_STOPPED)
      if @replay_reader && !@is_replaying
        @replay_reader = nil
        log_info(notification_message)
        @runtime.notify!(notification_message)
        return nil
      end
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
      continue_replay_reading if @replay_reader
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

    # recorded_at is the time the text is written.
    def replay_header
      "#{REPLAY_VERSION}\nstopped_at #{@tick_count}\nseed #{@seed_number}\nrecorded_at #{Time.now}\n"
    end

    def replay_text
      @input_history.map { |input| "#{input}\n" }.unshift(replay_header).join
    end

    # Reads a whole replay file into the form $replay_data holds; raises on an
    # incompatible or corrupt file, so a replay never starts from one.
    def parse_replay(file_name, text)
      ReplayReader.new(file_name, text).read(text.bytesize)
    end

    private

    # One tick's slices of the replay being read (at least one); the replay
    # starts once the last is read. A fault drops the reading and raises.
    def read_replay_slices(slice_bytes = REPLAY_SLICE_BYTES)
      reader = @replay_reader
      started = Time.now
      data = nil
      loop do
        data = reader.read(slice_bytes)
        break if data || Time.now - started >= @replay_seconds_per_tick
      end
      return nil unless data

      @replay_reader = nil
      begin_replay(reader.file_name, data)
    rescue StandardError => e
      @replay_reader = nil
      raise e
    end

    # Later slices are read before a tick, where nobody could take a raise:
    # a corrupt line is logged, and the replay does not start.
    def continue_replay_reading
      file_name = @replay_reader.file_name
      read_replay_slices
    rescue StandardError => e
      log(format(REPLAY_LOAD_FAILED_MESSAGE, file_name, e.message))
      @runtime.notify!("Replay #{file_name} did not start: the file is corrupt.")
    end

    def begin_replay(file_name, data)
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
    end

    def refuse_long_replay(file_name, size)
      log(format(REPLAY_TOO_LARGE_MESSAGE, file_name, size, REPLAY_MAX_BYTES))
      false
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
      text = fresh.map { |input| "#{input}\n" }.join + "stopped_at #{@tick_count}\nrecorded_at #{Time.now}\n"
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
