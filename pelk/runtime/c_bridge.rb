module TARVIK
  class Runtime
    # The methods the host calls for input events, frame rates and log
    # entries. Live input is refused while a replay runs (unless the replay
    # itself sends it, `sender` = :replay) and is offered to the recording
    # before it changes the input model the game reads through `args.inputs`.
    #
    # A replay hands recorded numbers back as Floats, so key codes and button
    # slots are turned into Integers before any table lookup.
    module CBridge
      RAW_CONTROLLER_KEY_LOOKUP = {
        1 => :up, 2 => :down, 3 => :left, 4 => :right, 13 => :start, 14 => :b, 15 => :a, 16 => :x, 17 => :y,
        18 => :l1, 19 => :r1, 20 => :l3, 21 => :r3, 22 => :l2, 23 => :r2,
        24 => :directional_up, 25 => :directional_down, 26 => :directional_left, 27 => :directional_right,
        28 => :select, 29 => :home
      }.freeze

      PLAYER_WORDS = { 1 => "one", 2 => "two", 3 => "three", 4 => "four" }.freeze

      def current_fps(simulation_fps, rendering_fps)
        @current_framerate_calc = simulation_fps
        @current_framerate_render = rendering_fps
      end

      def new_log_entry(level, ticks, subsystem, str)
        @console.add_text(str, level)
      end

      def background_color
        @args.outputs.background_color
      end

      def untransform_mouse_x(x)
        args.grid.untransform_x(x)
      end

      def untransform_mouse_y(y)
        args.grid.untransform_y(y)
      end

      # True when a running replay owns the input and this call is not from it.
      def cbridge_refused?(sender)
        recording.is_replaying? && sender != :replay
      end

      def mouse_move(mousex, mousey, sender = false)
        return nil if cbridge_refused?(sender)

        recording.record_input_history(:mouse_move, mousex, mousey, 2)
        mouse = args.inputs.mouse
        mouse.x = untransform_mouse_x(mousex)
        mouse.y = untransform_mouse_y(mousey)
        mouse.moved = true
        mouse.moved_at = Kernel.tick_count
        mouse.global_moved_at = Kernel.global_tick_count
        nil
      end

      def update_mouse_buttons(newbuttons)
        mouse = args.inputs.mouse
        mouse.button_bits = newbuttons
        mouse.button_left = newbuttons & 1 != 0
        mouse.button_middle = newbuttons & 2 != 0
        mouse.button_right = newbuttons & 4 != 0
        mouse.button_x1 = newbuttons & 8 != 0
        mouse.button_x2 = newbuttons & 16 != 0
      end

      def mouse_button_pressed(button, sender = false)
        return nil if cbridge_refused?(sender)

        recording.record_input_history(:mouse_button_pressed, button, 0, 1)
        button = button.to_i
        mouse = args.inputs.mouse
        update_mouse_buttons(mouse.button_bits | (1 << (button - 1)))
        mouse.click = MousePoint.new(mouse.x, mouse.y)
        nil
      end

      def mouse_button_up(button, sender = false)
        return nil if cbridge_refused?(sender)

        recording.record_input_history(:mouse_button_up, button, 0, 1)
        button = button.to_i
        mouse = args.inputs.mouse
        update_mouse_buttons(mouse.button_bits & ~(1 << (button - 1)))
        mouse.up = MousePoint.new(mouse.x, mouse.y)
        nil
      end

      def mouse_pressed(mousex, mousey, sender = false)
        mouse_button_pressed(1, sender)
      end

      def mouse_up(mousex, mousey, sender = false)
        mouse_button_up(1, sender)
      end

      # Several wheel events before one tick add up.
      def mouse_wheel(x, y, inverted = false, sender = false)
        return nil if cbridge_refused?(sender)

        recording.record_input_history(:mouse_wheel, x, y, 2)
        mouse = args.inputs.mouse
        if mouse.wheel.nil?
          mouse.wheel = { x: x, y: y, inverted: inverted, created_at: Kernel.tick_count,
                          global_created_at: Kernel.global_tick_count }
        else
          mouse.wheel[:x] += x
          mouse.wheel[:y] += y
          mouse.wheel[:created_at] = Kernel.tick_count
        end
        nil
      end

      def textinput(str)
        args.inputs.text << str
        nil
      end

      # A console toggle key stops a running replay and then counts as live
      # input, so the developer can always get the console back.
      def key_down_raw(raw_key, modifier, sender = false)
        if cbridge_refused?(sender)
          return nil unless console_toggle_key?(raw_key, modifier)

          recording.stop_replay
        end
        recording.record_input_history(:key_down_raw, raw_key, modifier, 2, true)
        key_down_in_game(raw_key.to_i, modifier)
      end

      def key_up_raw(raw_key, modifier, sender = false)
        return nil if cbridge_refused?(sender)

        recording.record_input_history(:key_up_raw, raw_key, modifier, 2)
        key_up_in_game(raw_key.to_i, modifier)
      end

      # Key repeats refresh the character but do not set key_down again for a
      # key that is already held.
      def key_down_in_game(raw_key, modifier)
        names = KeyboardKeys.sdl_to_key(raw_key, modifier)
        return nil unless names

        keyboard = args.inputs.keyboard
        keys_to_set = (names - keyboard.key_held.truthy_keys).uniq
        keyboard.key_down.char = KeyboardKeys.char_with_shift(raw_key, modifier)
        keyboard.key_down.raw_key = raw_key
        keyboard.key_down.set(keys_to_set, true)
        nil
      end

      # The modifier bits of the event are kept as names here too: releasing
      # "a" with Control held sets key_up.control, which the ctrl_ shortcuts
      # and the console read.
      def key_up_in_game(raw_key, modifier, sender = false)
        names = KeyboardKeys.sdl_to_key(raw_key, modifier)
        return nil unless names

        args.inputs.keyboard.key_up.set(names.uniq, true)
        nil
      end

      def console_toggle_key?(raw_key, modifier)
        char = KeyboardKeys.char_with_shift(raw_key, modifier)
        name = KeyboardKeys.char_to_method(char, raw_key).first
        return false unless name

        @console.console_toggle_keys.include?("#{name}!".to_sym)
      end

      def finger_down(touchid, touchx, touchy, sender = false)
        return nil if cbridge_refused?(sender)

        recording.record_input_history(:finger_down, touchid, touchx, touchy)
        touch = args.inputs.touch
        finger = (touch[touchid] ||= FingerTouch.new)
        finger.down_at = Kernel.tick_count
        finger.global_down_at = Kernel.global_tick_count
        finger.touch_order = increase_touch_count
        update_finger(finger, touchx, touchy)
        nil
      end

      def finger_move(touchid, touchx, touchy, sender = false)
        return nil if cbridge_refused?(sender)

        recording.record_input_history(:finger_move, touchid, touchx, touchy)
        finger = args.inputs.touch[touchid]
        return nil unless finger

        update_finger(finger, touchx, touchy)
        nil
      end

      def finger_up(touchid, sender = false)
        return nil if cbridge_refused?(sender)

        recording.record_input_history(:finger_up, touchid, 0, 0)
        inputs = args.inputs
        finger = inputs.touch[touchid]
        if finger
          split = finger_split_x
          if finger.x < split
            inputs.finger_left = nil
          elsif finger.x > split
            inputs.finger_right = nil
          end
          inputs.touch.delete(touchid)
          inputs.finger_one = nil if finger.touch_order == 0
          inputs.finger_two = nil if finger.touch_order == 1
        end
        if inputs.touch.empty?
          reset_touch_count
          inputs.finger_one = inputs.finger_two = inputs.finger_left = inputs.finger_right = nil
        end
        nil
      end

      def update_finger(finger, touchx, touchy)
        inputs = args.inputs
        finger.moved = true
        finger.moved_at = Kernel.tick_count
        finger.global_moved_at = Kernel.global_tick_count
        finger.x = untransform_mouse_x(touchx)
        finger.y = untransform_mouse_y(touchy)
        inputs.finger_one = finger if finger.touch_order == 0
        inputs.finger_two = finger if finger.touch_order == 1
        split = finger_split_x
        if finger.x < split
          inputs.finger_left = { x: finger.x, y: finger.y, w: 1, h: 1 }
        elsif finger.x > split
          inputs.finger_right = { x: finger.x, y: finger.y, w: 1, h: 1 }
        end
      end

      # The middle of the screen in the game's coordinates: 640 with the
      # bottom-left origin, 0 with the centre origin.
      def finger_split_x
        untransform_mouse_x(args.grid.w / 2)
      end

      def increase_touch_count
        count = @current_touch_count
        @current_touch_count += 1
        count
      end

      def reset_touch_count
        @current_touch_count = 0
      end

      def window_keyboard_focus_changed(gained)
        args.inputs.keyboard.has_focus = gained
      end

      def window_mouse_focus_changed(gained)
        args.inputs.mouse.has_focus = gained
      end

      def controller_key_down(player_num, raw_key, sender = false)
        controller_key_event(player_num, raw_key, :key_down, sender)
      end

      def controller_key_held(player_num, raw_key, sender = false)
        controller_key_event(player_num, raw_key, :key_held, sender)
      end

      def controller_key_up(player_num, raw_key, sender = false)
        controller_key_event(player_num, raw_key, :key_up, sender)
      end

      def controller_key_event(player_num, raw_key, event, sender = false)
        return nil if cbridge_refused?(sender)

        player_num = player_num.to_i
        recording.record_input_history("#{event}_player_#{PLAYER_WORDS[player_num]}".to_sym, raw_key, 0, 1)
        label = RAW_CONTROLLER_KEY_LOOKUP.fetch(raw_key.to_i)
        controller = args.inputs.controllers[player_num - 1]
        case event
        when :key_down then controller.activate_down(label)
        when :key_held then controller.activate_held(label)
        when :key_up then controller.activate_up(label)
        else
          raise ["  * ERROR:\n", "  Layout#set_key failed for player_num: ", player_num, ", raw_key: ", raw_key,
                 ", event: ", event, ".\n", "\n"].join
        end
        nil
      end

      PLAYER_WORDS.each do |number, word|
        [:key_down, :key_held, :key_up].each do |event|
          define_method("#{event}_player_#{word}") do |raw_key, sender = false|
            controller_key_event(number, raw_key, event, sender)
          end
        end

        define_method("controller_#{word}_connected") { args.inputs.controllers[number - 1].connected = true }
        define_method("controller_#{word}_disconnected") { args.inputs.controllers[number - 1].connected = false }

        [[:left, :x], [:left, :y], [:right, :x], [:right, :y]].each do |stick, axis|
          name = "#{stick}_analog_#{axis}_player_#{number}"
          define_method(name) do |value, sender = false|
            analog_stick_moved(name, number, stick, axis, value, sender)
          end
        end
      end

      # Readings are quantised to steps of 1000, so an idle stick costs one comparison per step.
      def analog_stick_moved(name, number, stick, axis, value, sender)
        return nil if cbridge_refused?(sender)

        value = value.idiv(1000) * 1000
        previous = "@previous_#{name}"
        return nil if instance_variable_get(previous) == value

        instance_variable_set(previous, value)
        recording.record_input_history(name.to_sym, value, 0, 1)
        value = -value if axis == :y
        controller = args.inputs.controllers[number - 1]
        controller.send("#{stick}_analog_#{axis}_raw=", value)
        controller.send("#{stick}_analog_#{axis}_perc=", analog_to_perc(value))
        nil
      end

      def analog_to_perc(value)
        (value / 8000.0).to_i / 4.0
      end

      # Recording and replay both begin here: no key or button held, the mouse
      # at the origin with no button down, no finger on the screen, and every
      # stick at rest, remembered as read at rest: an earlier reading kept would
      # swallow the first reading of the same value, and none kept would make
      # an idle stick's 0 look like a change and record it.
      def neutral_input_state!
        inputs = args.inputs
        inputs.clear
        inputs.text.clear
        @key_up_queue.clear
        mouse = inputs.mouse
        update_mouse_buttons(0)
        mouse.x = 0
        mouse.y = 0
        mouse.previous_click = nil
        inputs.finger_left = inputs.finger_right = nil
        reset_touch_count
        inputs.controllers.each do |controller|
          [:left, :right].each do |stick|
            [:x, :y].each do |axis|
              controller.send("#{stick}_analog_#{axis}_raw=", 0)
              controller.send("#{stick}_analog_#{axis}_perc=", 0)
            end
          end
        end
        PLAYER_WORDS.each_key do |number|
          %w[left_analog_x left_analog_y right_analog_x right_analog_y].each do |axis|
            instance_variable_set("@previous_#{axis}_player_#{number}", 0)
          end
        end
        nil
      end

      def rawjoystick_connected(jid, joystickname, guid)
        controller_config.rawjoystick_connected(jid, joystickname, guid)
      end

      def rawjoystick_disconnected(jid)
        controller_config.rawjoystick_disconnected(jid)
      end

      def rawjoystick_axis(jid, axis, value)
        controller_config.rawjoystick_axis(jid, axis, value)
      end

      def rawjoystick_hat(jid, hat, value)
        controller_config.rawjoystick_hat(jid, hat, value)
      end

      def rawjoystick_button(jid, button, pressed)
        controller_config.rawjoystick_button(jid, button, pressed)
      end
    end
  end
end
