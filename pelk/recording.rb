module TARVIK
  # Recording and replay of input. Not built yet: nothing is recorded and
  # no replay runs, and asking for either says so in the log instead of
  # pretending. The gate and the record calls of the input bridge already go
  # through this object, so they work unchanged once it is real.
  class Recording
    NOT_AVAILABLE = "* INFO: Recording and replay are not available in this build yet."

    def initialize(runtime)
      @runtime = runtime
    end

    def is_recording?
      false
    end

    def is_replaying?
      false
    end

    def stage_replay_values
      nil
    end

    def tick
      nil
    end

    def record_input_history(name, value_1, value_2, value_count, clear_cache = false)
      nil
    end

    def start_recording(seed = nil)
      @runtime.log_info(NOT_AVAILABLE)
      nil
    end

    def stop_recording(file_name = nil)
      nil
    end

    def start_replay(file_name = nil)
      @runtime.log_info(NOT_AVAILABLE)
      nil
    end

    def stop_replay
      nil
    end
  end

  class Replay
  end
end
