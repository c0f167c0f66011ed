module TARVIK
  # The developer overlay: a panel that slides down over the running game
  # with the log, a Ruby prompt, a button menu and toasts. The runtime makes
  # one and calls `tick` before the game's tick; other parts of the engine
  # place commands in its prompt (`set_command`), add lines (`add_text`) and
  # open or close it. Drawing lives in ConsoleDrawing, key routing in
  # ConsoleInput and the running of typed lines in ConsoleCommands.
  class Console
    include ConsoleDeprecated
    include ConsoleDrawing
    include ConsoleInput
    include ConsoleCommands

    READY = "Console ready."
    HISTORY_FILE = "logs/console_history.txt"
    LOGO = "console-logo.png"
    # The most one added text and one of its lines keep (characters), so the
    # log's lines are bounded in bytes as well as in number.
    MAX_TEXT_LENGTH = 16 * 1024
    MAX_LINE_LENGTH = 512
    CUT = " ... (%<count>s more characters)"
    FATAL = "* FATAL: The TARVIK::Console console threw an unhandled exception and has been reset. " \
            "You should report this exception (along with reproduction steps) to Halvane."
    TOGGLE_KEYS = [:backtick!, :tilde!, :superscript_two!, :section_sign!, :ordinal_indicator!, :circumflex!].freeze
    HIDE_COMMAND = "$tarvik.console.hide"
    PERMA_TOAST_TIP = "Use console.perma_toast to show the toast for longer."
    TOAST_SIGNATURE = "* ERROR:\nargs.tarvik.console.toast has the following signature:\n\n  def toast id, *messages\n  end\n\n" \
                      "The id property uniquely defines the message and must be\na symbol.\n\n" \
                      "After that, you can provide all the objects you want to\nlook at.\n\n" \
                      "Example:\n\n  args.tarvik.console.toast :say_hello,\n                            \"Hello world.\",\n" \
                      "                            args.state.tick_count\n\nToast messages autohide after 5 seconds.\n\n" \
                      "If you need to look at something for longer, use\n" \
                      "args.tarvik.console.perma_toast instead (which you can manually dismiss).\n\n"
    TOAST_DURATION = 300
    TOAST_TICKS_PER_LINE = 60
    PERMA_TOAST_DURATION = 36_000
    COLOR_MARKER = "!c!"
    MAC_PLATFORM = "Mac OS X"

    attr_accessor :show_reason, :log, :logo, :animation_duration, :max_log_lines, :max_history,
                  :last_command_errored, :last_command, :shown_at, :archived_log, :last_log_lines,
                  :last_log_lines_count, :command_set_at, :toast_ids, :bottom, :font_style, :menu,
                  :background_color, :spam_color, :text_color, :warn_color, :error_color, :header_color,
                  :code_color, :comment_color, :debug_color, :unfiltered_color, :disabled,
                  :command_history_index, :nonhistory_input
    attr_reader :visible, :toggled_at, :command_history, :log_offset, :slide_progress, :toasted_at,
                :toast_duration, :history_fname, :inertia

    def initialize
      @font_style = FontStyle.new(font: "font.ttf", size_enum: -2, line_height: 1.1)
      @menu = Menu.new(self)
      @disabled = false
      @log_offset = 0
      @visible = false
      @toast_ids = []
      @archived_log = []
      @log = [READY]
      @max_log_lines = 1000
      @max_history = 1000
      @command_history = []
      @command_history_index = -1
      @nonhistory_input = ""
      @logo = LOGO
      @history_fname = HISTORY_FILE
      @background_color = Color.new([0, 0, 0, 255])
      @text_color = Color.new([255, 255, 255, 255])
      @header_color = Color.new([94, 170, 248, 255])
      @header_2_color = Color.new([216, 95, 135, 255])
      @code_color = Color.new([210, 168, 255, 255])
      @comment_color = Color.new([0, 200, 100, 255])
      @spam_color = Color.new([160, 160, 160, 255])
      @debug_color = Color.new([0, 255, 0, 255])
      @warn_color = Color.new([255, 255, 0, 255])
      @error_color = Color.new([255, 80, 80, 255])
      @unfiltered_color = Color.new([0, 255, 255, 255])
      @animation_duration = 60
      @shown_at = -1
      @toast_duration = 0
      @inertia = 0
      @slide_progress = 0
      # The slide counts the console's own steps: the global tick count
      # stands still while a game has no main file, and the console must
      # still open then.
      @steps = 0
      @swallowed_keys = []
      load_history
    end

    # ------------------------------------------------------------------
    # The step
    # ------------------------------------------------------------------

    def tick(args)
      @steps += 1
      return if @disabled

      render(args)
      process_inputs(args)
      return unless should_tick?

      calc
      @menu.tick(args)
    rescue Exception => e
      disable_after(e)
    end

    def should_tick?
      !@toggled_at.nil? && @slide_progress != 0 && !@disabled && @visible
    end

    def disable_after(e)
      text = "#{e.class}: #{e.message}\n#{(e.backtrace || []).join("\n")}"
      begin
        puts text
        puts FATAL
      rescue Exception
        nil
      end
      @disabled = true
      original_puts(text)
      original_puts(FATAL)
    end

    # Open for a toast: close when its time is up. Opened by an exception:
    # close once the game runs again. A reload lets every toast show again.
    def calc
      if @show_reason == :toast && @toasted_at && @toasted_at + @toast_duration < Kernel.global_tick_count
        hide
      end
      hide if $tarvik && !$tarvik.paused? && (@show_reason == :exception || @show_reason == :exception_on_load)
      reloaded = $tarvik ? $tarvik.files_reloaded : nil
      if reloaded && !reloaded.empty?
        clear_toast
        @toast_ids.clear
      end
    end

    # ------------------------------------------------------------------
    # Open and closed
    # ------------------------------------------------------------------

    def visible?
      @visible
    end

    def hidden?
      !@visible
    end

    # Any part of the panel on screen, also while it slides away.
    def drawn?
      !@disabled && @slide_progress != 0
    end

    def ready?
      @visible && !@toggled_at_step.nil? && @steps - @toggled_at_step > @animation_duration
    end

    def toggle
      @visible = !@visible
      @toggled_at = Kernel.global_tick_count
      @toggled_at_step = @steps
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
      excess = @archived_log.length - @max_log_lines
      @archived_log.shift(excess) if excess > 0
      @log = []
      @show_reason = nil
      clear_toast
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

    # 0 before the first toggle; eases in while open and out while closed.
    def calc_slide_progress
      return @slide_progress = 0 if @toggled_at_step.nil?

      t = (@steps - @toggled_at_step) / @animation_duration.to_f
      t = 0.0 if t < 0
      t = 1.0 if t > 1
      rest = (1 - t)**6
      @slide_progress = @visible ? 1 - rest : rest
    end

    # ------------------------------------------------------------------
    # The log
    # ------------------------------------------------------------------

    def add_text(obj, loglevel = -1)
      level = loglevel.to_i
      level = -1 if level < 0
      level = 5 if level > 5
      prefix = level == -1 ? nil : "#{COLOR_MARKER}#{level}"
      new_lines = text_lines(obj.to_s, prefix)

      if !new_lines.empty? && new_lines == @last_log_lines
        @last_log_lines_count += 1
        replaced = new_lines.length < @log.length ? new_lines.length : @log.length
        replaced.times { @log.pop }
        last = new_lines.length - 1
        new_lines.each_with_index do |line, index|
          @log << (index == last ? "#{line} (#{@last_log_lines_count})" : line)
        end
      else
        new_lines.each do |line|
          @log.shift if @log.length > @max_log_lines
          @log << line
        end
        @last_log_lines_count = 1
        @last_log_lines = new_lines
      end
      nil
    end

    # Each line of the text wrapped to the console's width, without line
    # breaks. The log is bounded in bytes as well as in lines: a text is cut
    # to MAX_TEXT_LENGTH characters before it is wrapped, and a line that
    # wrapping cannot break (one long word) to MAX_LINE_LENGTH.
    def text_lines(text, prefix)
      width = console_text_width
      text = text[0, MAX_TEXT_LENGTH] + format(CUT, count: text.length - MAX_TEXT_LENGTH) if text.length > MAX_TEXT_LENGTH
      lines = []
      text.each_line do |line|
        String.wrapped_lines(line, width).each do |wrapped|
          wrapped = wrapped.chomp
          wrapped = wrapped[0, MAX_LINE_LENGTH] + format(CUT, count: wrapped.length - MAX_LINE_LENGTH) if wrapped.length > MAX_LINE_LENGTH
          lines << (prefix ? prefix + wrapped : wrapped)
        end
      end
      lines
    end

    # A sprite with the id of the previous one replaces it where it still
    # stands; once the log moved on (trimmed, cleared, archived) it is added
    # anew. Sprite lines count against the log's bound like text lines.
    def add_sprite(obj)
      obj[:id] ||= "id_#{obj[:path]}_#{Time.now.to_i}".to_sym
      index = @last_sprite_index
      same = @last_sprite && @last_sprite[:id] == obj[:id]
      # Lines trimmed from the front move it: look for the very object again.
      index = find_line(@last_sprite) if same && !(index && @log[index].equal?(@last_sprite))
      if same && index
        @log[index] = obj
      else
        @log.shift if @log.length > @max_log_lines
        @log << obj
        index = @log.length - 1
      end
      @last_sprite_index = index
      @last_sprite = obj
      nil
    end

    # The position of this very object in the log, newest first; nil when gone.
    def find_line(obj)
      index = @log.length - 1
      index -= 1 while index >= 0 && !@log[index].equal?(obj)
      index >= 0 ? index : nil
    end

    def add_primitive(obj)
      obj.is_a?(Hash) ? add_sprite(obj) : add_text(obj)
      nil
    end

    def clear
      @archived_log.clear
      @log.clear
      prompt.clear
      :console_silent_eval
    end

    # ------------------------------------------------------------------
    # Toasts
    # ------------------------------------------------------------------

    def toast(id, *messages)
      toast_extended(id, nil, *messages)
    end

    # perma_toast(id, messages): one argument alone is taken as the messages.
    def perma_toast(*args)
      id, messages = args.length == 1 ? [nil, args[0]] : args
      messages = messages.is_a?(Array) ? messages : [messages]
      toast_extended(id, PERMA_TOAST_DURATION, *messages)
    end

    def toast_extended(id = nil, duration = nil, *messages)
      raise TOAST_SIGNATURE unless id.is_a?(Symbol)
      return nil if currently_toasting?
      return nil if @toast_ids.include?(id)

      @toasted_at = Kernel.global_tick_count
      log_once_info(:perma_toast_tip, PERMA_TOAST_TIP)
      default_duration = TOAST_DURATION
      add_text("* toast :#{id}")
      puts "* TOAST: :#{id}"
      messages.each do |message|
        default_duration += TOAST_TICKS_PER_LINE * String.wrapped_lines(message.to_s, console_text_width).length
        add_text("** #{message}")
        puts "** #{message}"
      end
      show(:toast)
      @toast_duration += duration || default_duration
      @toast_ids << id
      set_command(HIDE_COMMAND, :toast)
      nil
    end

    def currently_toasting?
      @visible && @show_reason == :toast && !@toasted_at.nil? && @toasted_at + TOAST_DURATION >= Kernel.global_tick_count
    end

    def clear_toast
      @toasted_at = nil
      @toast_duration = 0
    end

    # ------------------------------------------------------------------
    # Commands placed in the prompt, and the history
    # ------------------------------------------------------------------

    def set_command(command, show_reason = nil)
      set_command_extended(command: command, histories: [], show_reason: show_reason, force: false)
      show(show_reason)
    end

    def set_command_silent(command, show_reason = nil)
      set_command_extended(command: command, histories: [], show_reason: show_reason, force: false)
    end

    def set_command_with_history(command, histories, show_reason = nil)
      set_command_extended(command: command, histories: histories, show_reason: show_reason, force: false)
      show(show_reason)
    end

    def set_command_with_history_silent(command, histories, show_reason = nil)
      set_command_extended(command: command, histories: histories, show_reason: show_reason, force: false)
    end

    def defaults_set_command_extended
      { command: "puts 'Hello World'", histories: [], show_reason: nil, force: false }
    end

    # Within one global tick only the first command reaches the prompt;
    # every one of them enters the history, at its oldest end.
    def set_command_extended(opts)
      opts = defaults_set_command_extended.merge(opts)
      command = opts[:command].to_s
      (opts[:histories] || []).each { |entry| add_history_oldest(entry) if entry.is_a?(String) }
      add_history_oldest(command) unless @command_history.last == command
      if @command_set_at != Kernel.global_tick_count || opts[:force]
        prompt.current_input_str = command
      end
      @command_set_at = Kernel.global_tick_count
      @command_history_index = -1
      save_history
    end

    # Room is made by dropping the oldest entries already there, so the
    # command being placed is kept.
    def add_history_oldest(entry)
      @command_history.pop while @command_history.length >= @max_history && !@command_history.empty?
      @command_history << entry
    end

    def add_history_newest(entry)
      @command_history.pop while @command_history.length >= @max_history && !@command_history.empty?
      @command_history.unshift(entry)
    end

    # "open" on a Mac, else xdg-open; the path is quoted for the shell and
    # the whole line for Ruby, so no path can run anything of its own.
    def set_system_command(command, show_reason = nil)
      shell = "#{system_command} #{Console.shell_quote(command.to_s)}"
      set_command_silent("$tarvik.system #{shell.inspect}")
    end

    def system_command
      $tarvik && $tarvik.platform == MAC_PLATFORM ? "open" : "xdg-open"
    end

    # A method or variable name: letters, digits and "_", not starting with
    # a digit, optionally ending in one of `endings`.
    def self.identifier?(text, endings = "")
      text = text[0..-2] if !text.empty? && endings.include?(text[-1])
      return false if text.empty? || (text[0] >= "0" && text[0] <= "9")

      text.each_char.all? { |c| c == "_" || (c >= "a" && c <= "z") || (c >= "A" && c <= "Z") || (c >= "0" && c <= "9") }
    end

    def self.shell_quote(text)
      "'" + text.gsub("'") { "'\\''" } + "'"
    end

    def save_history
      console_file.write_root(@history_fname, @command_history.reverse.join("\n"))
    end

    # The file is oldest first; the newest `max_history` distinct lines are kept.
    def load_history
      @command_history = []
      text = console_file.read(@history_fname)
      return if text.nil?

      text = text.chomp("\n").chomp("\r")
      lines = text.split("\n").map { |line| line.chomp("\r") }.reject(&:empty?)
      @command_history = lines.reverse.uniq.first(@max_history)
    end

    # The runtime's file object (a test's fake included) once it exists.
    def console_file
      return $tarvik.ffi_file if $tarvik && $tarvik.respond_to?(:ffi_file) && $tarvik.ffi_file

      @console_file ||= FFI::File.new
    end

    # ------------------------------------------------------------------
    # Keys, prompt and sizes
    # ------------------------------------------------------------------

    def console_toggle_keys
      TOGGLE_KEYS
    end

    def console_toggle_key_down?(args)
      args.inputs.keyboard.key_down.any?(console_toggle_keys)
    end

    def prompt
      @prompt ||= Prompt.new(font_style: @font_style, text_color: @text_color, console_text_width: console_text_width)
    end

    def current_input_str
      prompt.current_input_str
    end

    def current_input_str=(str)
      prompt.current_input_str = str
    end

    # The prompt's text, under the name the engine's own tests use.
    def prompt_text
      prompt.current_input_str
    end

    def w
      $tarvik.logical_width
    end

    def h
      $tarvik.logical_height
    end

    def line_height_px
      @font_style.line_height_px
    end

    def lines_on_one_page
      ((h - 4) / line_height_px).to_i
    end

    def console_text_width
      @console_text_width ||= (($tarvik.logical_width - 20) / @font_style.letter_size[0]).to_i
    end

    def log_offset=(value)
      @log_offset = value
    end

    def scroll_to_bottom
      @log_offset = 0
    end

    def scroll_up_full
      scroll_up_by(lines_on_one_page)
    end

    def scroll_up_half
      scroll_up_by((lines_on_one_page / 2).to_i)
    end

    def scroll_down_full
      scroll_down_by(lines_on_one_page)
    end

    def scroll_down_half
      scroll_down_by((lines_on_one_page / 2).to_i)
    end

    def scroll_up_by(lines)
      @log_offset += lines
      @log_offset = @log.length if @log_offset > @log.length
    end

    def scroll_down_by(lines)
      @log_offset -= lines
      @log_offset = 0 if @log_offset < 0
    end

    def serialize
      { visible: @visible, log_lines: @log.length, archived_lines: @archived_log.length, disabled: @disabled }
    end

    def inspect
      serialize.to_s
    end

    def to_s
      serialize.to_s
    end
  end
end
