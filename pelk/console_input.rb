module TARVIK
  # Key, text and wheel routing while the console is open: it takes every
  # key and text of the tick, so the game sees none of them. Mixed into
  # TARVIK::Console.
  module ConsoleInput
    INERTIA_DECAY = 0.7
    INERTIA_REST = 0.01
    # Keys whose quick tap must not be lost when its press and release reach the same tick.
    TAP_KEYS = [:enter, :backtick, :tilde, :superscript_two, :section_sign, :ordinal_indicator, :circumflex].freeze

    def process_inputs(args)
      inputs = args.inputs
      keyboard = inputs.keyboard
      release_swallowed_keys(keyboard)
      recover_taps(keyboard)

      pressed = keyboard.key_down.truthy_keys
      if console_toggle_key_down?(args)
        # Reading the toggle keys cleared them; their release is the console's too.
        pressed.each { |name| @swallowed_keys << name if !@swallowed_keys.include?(name) && toggle_key_name?(name) }
        inputs.text.clear
        toggle
        unless @visible
          swallow_keys(keyboard)
          return
        end
      end
      return unless @visible

      inputs.text.each { |str| prompt << str }
      inputs.text.clear
      mouse_wheel_scroll(args)
      @log_offset = 0 if @log_offset < 0
      route_keys(keyboard)
      swallow_keys(keyboard)
    end

    # A press released before the tick that would have seen it leaves only
    # its release (the runtime drops the press then): for Enter and the
    # toggle keys the console counts such a release as the press it missed.
    def recover_taps(keyboard)
      @taps_down ||= {}
      down = keyboard.key_down
      up = keyboard.key_up
      TAP_KEYS.each do |name|
        if down.send(name)
          @taps_down[name] = true
        elsif up.send(name)
          down.set(name) unless @taps_down[name] || (name == :enter && !@visible)
          @taps_down.delete(name)
        end
      end
    end

    def toggle_key_name?(name)
      console_toggle_keys.include?("#{name}!".to_sym)
    end

    # The first row that matches acts.
    def route_keys(keyboard)
      down = keyboard.key_down
      up = keyboard.key_up
      if down.enter
        eval_the_set_command if @slide_progress > 0.5
      elsif down.v && (down.control || down.meta)
        paste_clipboard
      elsif down.home
        prompt.move_cursor_home
      elsif down.end
        prompt.move_cursor_end
      elsif down.up
        history_back
      elsif down.down
        history_forward
      elsif down.left
        down.control ? prompt.move_cursor_left_word : prompt.move_cursor_left
      elsif down.right
        down.control ? prompt.move_cursor_right_word : prompt.move_cursor_right
      elsif down.pageup || (up.b && up.control)
        scroll_up_full
      elsif down.pagedown || (up.f && up.control)
        scroll_down_full
      elsif keyboard.ctrl_u
        scroll_up_half
      elsif keyboard.ctrl_d
        scroll_down_half
      elsif keyboard.escape || keyboard.ctrl_g
        prompt.clear
        @command_history_index = -1
        @nonhistory_input = ""
      elsif down.backspace
        prompt.backspace
      elsif down.delete
        prompt.delete
      elsif down.tab
        prompt.autocomplete
      end
    end

    def paste_clipboard
      text = $tarvik.ffi_misc.getclipboard
      prompt << text.to_s if text
    end

    # The keys the console took stay the console's until they are released:
    # their later key_up (after the console closed) is not the game's either.
    def swallow_keys(keyboard)
      (keyboard.key_down.truthy_keys + keyboard.key_held.truthy_keys).each do |name|
        next if name == :char || name == :raw_key

        @swallowed_keys << name unless @swallowed_keys.include?(name)
      end
      keyboard.key_down.clear
      keyboard.key_up.clear
      keyboard.key_held.clear
    end

    def release_swallowed_keys(keyboard)
      return if @swallowed_keys.empty?

      released = keyboard.key_up.truthy_keys & @swallowed_keys
      return if released.empty?

      # While open the console reads them itself (Control+D needs Control's release).
      # Closed, it drops them here, before recover_taps could see the release
      # that ends a press it noted: the press is over all the same.
      unless @visible
        released.each do |name|
          keyboard.key_up.clear_key(name)
          @taps_down.delete(name) if @taps_down
        end
      end
      @swallowed_keys -= released
    end

    # ------------------------------------------------------------------
    # History browsing
    # ------------------------------------------------------------------

    def history_back
      @nonhistory_input = prompt.current_input_str if @command_history_index == -1
      return unless @command_history_index < @command_history.length - 1

      @command_history_index += 1
      prompt.current_input_str = @command_history[@command_history_index].dup
    end

    def history_forward
      if @command_history_index == 0
        @command_history_index = -1
        prompt.current_input_str = @nonhistory_input
        @nonhistory_input = ""
      elsif @command_history_index > 0
        @command_history_index -= 1
        prompt.current_input_str = @command_history[@command_history_index].dup
      end
    end

    # ------------------------------------------------------------------
    # Mouse wheel: one event scrolls a line per step until the push dies down.
    # ------------------------------------------------------------------

    def mouse_wheel_scroll(args)
      mouse = args.inputs.mouse
      wheel = mouse.wheel
      if wheel
        y = wheel[:y].to_f
        @inertia = 1 if y > 0
        @inertia = -1 if y < 0
      end
      @inertia = 0 if mouse.click
      return if @inertia == 0

      @inertia *= INERTIA_DECAY
      @log_offset += @inertia > 0 ? 1 : -1
      @inertia = 0 if @inertia.abs < INERTIA_REST
      @log_offset = 0 if @log_offset < 0
      @log_offset = @log.length if @log_offset > @log.length
    end
  end
end
