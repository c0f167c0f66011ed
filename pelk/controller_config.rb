module TARVIK
  class Controller
    # The on-screen mapping of a joystick SDL does not know: the player presses
    # each of 25 parts in turn over a picture of a controller, tries the
    # result, and on Space the mapping line is added to SDL, appended to
    # "user_controller_mappings.txt" and the joystick reopened as a game
    # controller. While a joystick is targeted the game's own tick does not run.
    class Config
      ASK_MESSAGE = "We don't recognize this controller, so tell us about it!"
      PLAY_MESSAGE = "Now play around with the controller, and make sure it feels right!"
      ASK_KEYS = "[ESCAPE]: Ignore controller, [BACKSPACE]: Go back one button, [SPACE]: Skip this button"
      PLAY_KEYS = "[ESCAPE]: Reconfigure, [SPACE]: Save this configuration"
      PICTURE = "halvane-controller.png"
      FAR_ENOUGH = 16000
      BACK_TO_REST = 10000

      # x, y of the highlight box over the picture, the name shown, the SDL mapping name.
      PARTS = [
        [919, 282, "A button", "a"],
        [960, 323, "B button", "b"],
        [878, 323, "X button", "x"],
        [919, 365, "Y button", "y"],
        [433, 246, "left stick left", "-leftx"],
        [497, 246, "left stick right", "+leftx"],
        [466, 283, "left stick up", "-lefty"],
        [466, 218, "left stick down", "+lefty"],
        [466, 246, "left stick button", "leftstick"],
        [741, 246, "right stick left", "-rightx"],
        [802, 246, "right stick right", "+rightx"],
        [773, 283, "right stick up", "-righty"],
        [773, 218, "right stick down", "+righty"],
        [772, 246, "right stick button", "rightstick"],
        [263, 465, "left shoulder button", "leftshoulder"],
        [263, 503, "left trigger", "lefttrigger"],
        [977, 465, "right shoulder button", "rightshoulder"],
        [977, 503, "right trigger", "righttrigger"],
        [318, 365, "D-pad up", "dpup"],
        [360, 322, "D-pad right", "dpright"],
        [318, 280, "D-pad down", "dpdown"],
        [275, 322, "D-pad left", "dpleft"],
        [570, 402, "select/back button", "back"],
        [619, 448, "guide/home button", "guide"],
        [669, 402, "start button", "start"]
      ].freeze

      NEGATIVE_HALVES = ["-leftx", "-lefty", "-rightx", "-righty"].freeze

      attr_reader :raw_joysticks, :target, :current_part, :bindings, :used_bindings, :joystick_state, :fading

      def initialize(runtime)
        @runtime = runtime
        @parts = PARTS
        @raw_joysticks = {}
        @target = nil
        @current_part = 0
        @bindings = []
        @used_bindings = {}
        @joystick_state = empty_joystick_state
        @playing_around = false
        @fading = 0
        @toggled_at = 0
        @animation_duration = 1.5.seconds
        @part_alpha = 0
        @part_alpha_increment = 10
      end

      def playing_around?
        @playing_around
      end

      def should_tick?
        !@target.nil?
      end

      # ------------------------------------------------------------------
      # Raw joystick events (from CBridge)
      # ------------------------------------------------------------------

      def rawjoystick_connected(jid, joystickname, guid)
        return nil if jid < 0

        @raw_joysticks[jid] = { name: joystickname, guid: guid }
        nil
      end

      # A waiting joystick is forgotten; the one being mapped fades the
      # screen out (its device is gone, there is nothing left to ask).
      def rawjoystick_disconnected(jid)
        return nil if jid < 0

        if @raw_joysticks.key?(jid)
          @raw_joysticks.delete(jid)
          @runtime.ffi_misc.close_raw_joystick(jid)
        elsif @target && @target[0] == jid
          @runtime.ffi_misc.close_raw_joystick(jid)
          @target[0] = -1
          @playing_around = false
          start_fade_out
        end
        nil
      end

      # Axis readings are followed during a fade too (nothing is bound then),
      # so the value an axis rests at is known before the first question.
      def rawjoystick_axis(jid, axis, value)
        return nil unless target?(jid)

        state = (@joystick_state[:axes][axis] ||= { moving: false, startingval: 0, currentval: 0, farthestval: 0 })
        state[:currentval] = value
        unless state[:moving]
          state[:moving] = true
          state[:startingval] = value
          state[:farthestval] = value
        end
        start = state[:startingval]
        state[:farthestval] = value if (value - start).abs > (state[:farthestval] - start).abs
        return nil unless @fading == 0 && !@playing_around

        # The half bound is the side of zero the farthest reading lies on,
        # whichever way the axis travelled from where it rested.
        if (state[:farthestval] - start).abs >= FAR_ENOUGH && (value - start).abs <= BACK_TO_REST
          binding = state[:farthestval] < 0 ? "-a#{axis}" : "+a#{axis}"
          next_part if set_binding(binding)
        end
        nil
      end

      def rawjoystick_hat(jid, hat, value)
        return nil unless target?(jid)

        @joystick_state[:hats][hat] = value
        return nil unless @fading == 0 && !@playing_around
        return nil if value == 0

        next_part if set_binding("h#{hat}.#{value}")
        nil
      end

      def rawjoystick_button(jid, button, pressed)
        return nil unless target?(jid)

        @joystick_state[:buttons][button] = pressed
        return nil unless @fading == 0 && !@playing_around
        return nil unless pressed

        next_part if set_binding("b#{button}")
        nil
      end

      # ------------------------------------------------------------------
      # One frame
      # ------------------------------------------------------------------

      def tick(args)
        return true if @playing_around && play_around(args)

        unless @target
          choose_target
          return false unless @target
        end

        if @fading == 0
          keyboard = args.inputs.keyboard
          if keyboard.key_down.escape
            start_fade_out
          elsif keyboard.key_down.backspace
            previous_part
          elsif keyboard.key_down.space
            next_part
          end
        end

        fade = calc_fading
        if @fading == -1 && fade <= 0
          @runtime.ffi_misc.close_raw_joystick(@target[0]) if @target[0] >= 0
          @target = nil
          return false
        end

        render_basics(args, @fading == -1 ? "" : ASK_MESSAGE, fade)
        return true if fade < 255

        part = @parts[@current_part]
        w = @runtime.logical_width
        args.outputs.primitives << { x: w / 2, y: 575, text: "Please press the #{part[2]}.", alignment_enum: 1,
                                     r: 0, g: 0, b: 0, primitive_marker: :label }
        render_part_highlight(args, part, @part_alpha)
        args.outputs.primitives << { x: w / 2, y: 90, text: ASK_KEYS, alignment_enum: 1, r: 0, g: 0, b: 0,
                                     primitive_marker: :label }
        pulse
        true
      end

      # The fade's alpha, 0 to 255; a finished fade becomes steady.
      def calc_fading
        return 255 if @fading == 0

        if @fading == 1
          percent = @toggled_at.global_ease(@animation_duration, :flip, :quint, :flip)
          @fading = 0 if percent >= 1.0
        else
          percent = @toggled_at.global_ease(@animation_duration, :flip, :quint)
          @fading = 0 if percent <= 0.0
        end
        (percent * 255.0).to_i
      end

      def render_basics(args, msg, fade = 255)
        w = @runtime.logical_width
        h = @runtime.logical_height
        primitives = args.outputs.primitives
        primitives << { x: 0, y: 0, w: w, h: h, r: 255, g: 255, b: 255, a: fade, primitive_marker: :solid }
        primitives << { x: 0, y: 0, w: w, h: h, path: PICTURE, a: fade, primitive_marker: :sprite }
        primitives << { x: w / 2, y: 700, text: @target ? @target[1][:name].to_s : "", size_enum: 2,
                        alignment_enum: 1, r: 0, g: 0, b: 0, a: fade, primitive_marker: :label }
        return if msg.nil? || msg.empty?

        primitives << { x: w / 2, y: 650, text: msg, size_enum: 0, alignment_enum: 1, r: 0, g: 0, b: 0, a: 255,
                        primitive_marker: :label }
      end

      def render_part_highlight(args, part, alpha = 255)
        x = part[0]
        y = part[1]
        [[0, 41], [1, 43], [2, 45]].each do |grow, size|
          args.outputs.primitives << { x: x - grow, y: y - grow, w: size, h: size, r: 255, g: 0, b: 0, a: alpha,
                                       primitive_marker: :border }
        end
      end

      # ------------------------------------------------------------------
      # Parts and bindings
      # ------------------------------------------------------------------

      def set_binding(binding)
        return false if @used_bindings.key?(binding)

        @bindings[@current_part] = binding
        @used_bindings[binding] = @current_part
        true
      end

      def next_part
        if @current_part >= @parts.length - 1
          @playing_around = true
        else
          move_to_part(@current_part + 1)
        end
      end

      def previous_part
        return if @current_part < 1

        previous = @current_part - 1
        binding = @bindings[previous]
        @used_bindings.delete(binding) if binding
        @bindings[previous] = nil
        move_to_part(previous)
      end

      # The mapping line SDL reads: GUID, name, platform, then the bindings.
      def build_binding_string
        entries = []
        index = 0
        while index < @parts.length
          name = @parts[index][3]
          binding = @bindings[index]
          if binding.nil?
            index += 1
            next
          end
          following = @bindings[index + 1]
          if NEGATIVE_HALVES.include?(name) && following && axis_binding?(binding) && axis_binding?(following) &&
             binding[2..-1] == following[2..-1] && binding[0] != following[0]
            whole = name[1..-1]
            entries << (binding[0] == "-" ? "#{whole}:a#{binding[2..-1]}" : "#{whole}:a#{binding[2..-1]}~")
            index += 2
            next
          end
          entries << "#{name}:#{binding}"
          index += 1
        end
        "#{mapping_guid(@target[1][:guid])},#{mapping_name(@target[1][:name])},platform:#{@runtime.platform}," +
          entries.join(",")
      end

      # The GUID with its name checksum (bytes 2 and 3) zeroed, as SDL's own
      # mapping lines write it: SDL compares a device's GUID with the checksum
      # taken out, so for a device without vendor ids a mapping that kept it
      # would never match and the saved controller would stay unknown.
      def mapping_guid(guid)
        text = guid.to_s
        text.length == 32 ? "#{text[0, 4]}0000#{text[8, 24]}" : text
      end

      # A comma or a control character (a newline above all, which would add
      # a mapping line of its own to the file SDL reads at every start) in the
      # device's name becomes a space.
      def mapping_name(name)
        name.to_s.each_char.map { |c| c == "," || c.ord < 32 || c.ord == 127 ? " " : c }.join
      end

      private

      def empty_joystick_state
        { axes: [], hats: [], buttons: [] }
      end

      def target?(jid)
        @target && @target[0] >= 0 && @target[0] == jid
      end

      def axis_binding?(binding)
        binding.start_with?("-a", "+a")
      end

      def move_to_part(index)
        @current_part = index
        @joystick_state[:axes].each do |state|
          state[:farthestval] = state[:startingval] if state
        end
      end

      def choose_target
        until @raw_joysticks.empty?
          jid = @raw_joysticks.keys.first
          info = @raw_joysticks.delete(jid)
          next if jid < 0 || info[:guid].nil?

          @target = [jid, info]
          break
        end
        return unless @target

        @toggled_at = Kernel.global_tick_count
        @fading = 1
        @current_part = 0
        @part_alpha = 0
        @part_alpha_increment = 10
        @joystick_state = empty_joystick_state
        @bindings = []
        @used_bindings = {}
        @playing_around = false
      end

      def start_fade_out
        @toggled_at = Kernel.global_tick_count
        @fading = -1
      end

      def pulse
        @part_alpha += @part_alpha_increment
        if @part_alpha > 255
          @part_alpha = 255
          @part_alpha_increment = -10
        elsif @part_alpha <= 0
          @part_alpha = 0
          @part_alpha_increment = 10
        end
      end

      def play_around(args)
        keyboard = args.inputs.keyboard
        if keyboard.key_down.escape
          @current_part = 0
          @part_alpha = 0
          @part_alpha_increment = 10
          @bindings = []
          @used_bindings = {}
          @playing_around = false
        elsif keyboard.key_down.space
          save_mapping
          return false
        end

        render_basics(args, PLAY_MESSAGE)
        w = @runtime.logical_width
        args.outputs.primitives << { x: w / 2, y: 90, text: PLAY_KEYS, alignment_enum: 1, r: 0, g: 0, b: 0,
                                     primitive_marker: :label }
        live_bindings.each do |binding|
          part = @used_bindings[binding]
          render_part_highlight(args, @parts[part]) if part
        end
        true
      end

      # Every binding the joystick is pressing right now.
      def live_bindings
        live = []
        @joystick_state[:axes].each_with_index do |state, axis|
          next unless state && state[:currentval].abs >= FAR_ENOUGH

          live << (state[:currentval] < 0 ? "-a#{axis}" : "+a#{axis}")
        end
        @joystick_state[:hats].each_with_index { |value, hat| live << "h#{hat}.#{value}" if value && value != 0 }
        @joystick_state[:buttons].each_with_index { |pressed, button| live << "b#{button}" if pressed }
        live
      end

      def save_mapping
        misc = @runtime.ffi_misc
        guid = @target[1][:guid]
        misc.add_controller_config(build_binding_string)
        misc.convert_rawjoystick_to_controller(@target[0]) if @target[0] >= 0
        @target[0] = -1
        @raw_joysticks.each do |jid, info|
          next unless info[:guid] == guid

          misc.convert_rawjoystick_to_controller(jid)
          info[:guid] = nil
        end
        @playing_around = false
        start_fade_out
      end
    end
  end
end
