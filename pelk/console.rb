module TARVIK
  # The developer console. Only its bookkeeping exists yet: it keeps the
  # log lines it is given, the command placed in its prompt and whether it
  # is shown, so the runtime's exception report and reload handling work.
  # It draws nothing, reads no input and saves no history until the console
  # work is in.
  class Console
    MAX_LOG_LINES = 1000
    TOGGLE_KEYS = [:backtick!, :tilde!, :superscript_two!, :section_sign!, :ordinal_indicator!, :circumflex!]

    attr_accessor :show_reason, :log, :archived_log, :toast_ids, :command_set_at, :shown_at, :disabled
    attr_reader :visible, :toggled_at, :prompt_text, :command_history

    def initialize
      @disabled = false
      @visible = false
      @toast_ids = []
      @archived_log = []
      @log = ["Console ready."]
      @command_history = []
      @shown_at = -1
      @prompt_text = ""
    end

    def tick(args)
      nil
    end

    def add_text(obj, loglevel = -1)
      @log << obj.to_s
      @log.shift while @log.length > MAX_LOG_LINES
      nil
    end

    def visible?
      @visible
    end

    def hidden?
      !@visible
    end

    def toggle
      @visible = !@visible
      @toggled_at = Kernel.global_tick_count
    end

    def show(reason = nil)
      @shown_at = Kernel.global_tick_count
      @show_reason = reason
      toggle unless @visible
    end

    def open(reason = nil)
      show(reason)
    end

    def hide
      return unless @visible

      toggle
      @archived_log.concat(@log)
      @archived_log.shift while @archived_log.length > MAX_LOG_LINES
      @log = []
      @show_reason = nil
    end

    def close
      hide
    end

    def enable
      @disabled = false
    end

    def disable
      @disabled = true
    end

    # Within one global tick only the first command reaches the prompt; every one enters the history.
    def set_command_silent(command, show_reason = nil)
      @prompt_text = command if @command_set_at != Kernel.global_tick_count
      @command_history.unshift(command)
      @command_set_at = Kernel.global_tick_count
    end

    def set_command(command, show_reason = nil)
      set_command_silent(command, show_reason)
      show(show_reason)
    end

    def toast(id, *messages)
      @toast_ids << id unless @toast_ids.include?(id)
      messages.each { |message| add_text(message) }
      nil
    end

    def save_history
      nil
    end

    def console_toggle_keys
      TOGGLE_KEYS
    end
  end
end
