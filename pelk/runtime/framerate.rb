module TARVIK
  class Runtime
    # The Ruby-side tick rate: how many game ticks ran per second since the
    # last reset, and a warning when it stays low.
    #
    # Time is taken from the SDL millisecond clock the host hands to
    # `__sdl_tick__` (64-bit, monotonic) as fractional seconds. Whole seconds
    # would make a steady 60 fps game read 40 fps whenever its first 121
    # ticks straddle three second boundaries, and warn about it.
    module Framerate
      WARNING_AFTER_TICKS = 60 * 2
      WARNING_THRESHOLD = 50
      QUIET_START_TICKS = 600
      REPORTED_AS_FULL_SPEED = 58

      def framerate_init
        @tick_time = framerate_clock
        reset_framerate_calculation
      end

      # Seconds on the host's clock, or nil before the first step.
      def framerate_clock
        @sdl_tick ? @sdl_tick / 1000.0 : nil
      end

      def check_framerate
        if @framerate_diagnostics_requested
          log("=" * 32)
          log(framerate_get_diagnostics)
          @framerate_diagnostics_requested = false
        end

        now = framerate_clock
        if @paused
          reset_framerate_calculation
        elsif @tick_time && now
          @tick_speed_count += 1
          elapsed = now - @tick_time
          @tick_speed_sum += elapsed > 0 ? elapsed : 0
          if @tick_speed_count > WARNING_AFTER_TICKS
            if framerate_below_threshold?
              @last_framerate = current_framerate
              # Sent as a TARVIK::Log message so that `log_level = :off` silences it, as the warning says.
              log(framerate_warning_message, TARVIK::Log) unless @console.visible? || @recording.is_replaying?
            end
            @previous_framerate = current_framerate.floor
          end
        end
        @tick_time = now
      rescue StandardError
        reset_framerate_calculation
      end

      def current_framerate
        return 60 if @tick_speed_sum.nil? || @tick_speed_sum == 0

        rate = 100 / ((@tick_speed_sum / @tick_speed_count) * 100)
        return 60 if rate.nan? || rate.infinite? || rate > REPORTED_AS_FULL_SPEED

        rate
      rescue StandardError
        60
      end

      def delta_framerate
        (current_framerate || 0) - (@previous_framerate || 0)
      end

      def reset_framerate_calculation
        @tick_speed_sum = 0
        @tick_speed_count = 0
        @previous_framerate = 0
      end

      def framerate_below_threshold?
        @last_framerate ||= 60
        rate = current_framerate
        rate < @last_framerate && rate < WARNING_THRESHOLD && @previous_framerate > rate && Kernel.tick_count > QUIET_START_TICKS
      end

      # Asks for the diagnostics text to be logged after the next tick.
      def framerate_diagnostics
        @framerate_diagnostics_requested = true
        nil
      end
    end

    # What the frame-rate warning and `framerate_diagnostics` tell about where drawing time goes.
    module FramerateDiagnostics
      def framerate_warning_message
        "* WARNING:\n" \
          "Your average framerate dropped below 60 fps for two seconds.\n" \
          "\n" \
          "The average FPS was #{current_framerate}.\n" \
          "\n" \
          "** How To Disable Warning\n" \
          "If this warning is getting annoying put the following in your tick method:\n" \
          "\n" \
          "#+begin_src\n" \
          "  args.tarvik.log_level = :off\n" \
          "#+end_src\n" \
          "\n" \
          "#{framerate_get_diagnostics}\n"
      end

      def framerate_get_diagnostics
        outputs = @args.outputs
        counts = [[:solids, "solids:     "], [:sprites, "sprites:    "], [:primitives, "primitives: "],
                  [:labels, "labels:     "], [:lines, "lines:      "], [:borders, "borders:    "],
                  [:debug, "debug:      "], [:reserved, "reserved:   "]].map do |layer, label|
          "#{label}#{outputs.send(layer).length}, #{outputs.send("static_#{layer}").length}"
        end

        "* INFO: Framerate Diagnostics\n" \
          "You can display these diagnostics using:\n" \
          "\n" \
          "#+begin_src\n" \
          "  def tick args\n" \
          "    # ....\n" \
          "\n" \
          "    # IMPORTANT: Put this at the END of the ~tick~ method.\n" \
          "    args.outputs.debug << args.tarvik.framerate_diagnostics_primitives\n" \
          "  end\n" \
          "#+end_src\n" \
          "\n" \
          "** Draw Calls: ~<<~ Invocation Perf Counter\n" \
          "Here is how many times ~args.outputs.PRIMITIVE_ARRAY <<~ was called:\n" \
          "\n" \
          "  #{$perf_counter_outputs_push_count} times invoked.\n" \
          "\n" \
          "If the number above is high, consider batching primitives so you can lower the invocation of ~<<~. For example.\n" \
          "\n" \
          "Instead of:\n" \
          "\n" \
          "#+begin_src\n" \
          "  args.state.enemies.map do |e|\n" \
          "    e.alpha = 128\n" \
          "    args.outputs.sprites << e # <-- ~args.outputs.sprites <<~ is invoked a lot\n" \
          "  end\n" \
          "#+end_src\n" \
          "\n" \
          "Do this:\n" \
          "\n" \
          "#+begin_src\n" \
          "  args.outputs.sprites << args.state\n" \
          "                              .enemies\n" \
          "                              .map do |e| # <-- ~args.outputs.sprites <<~ is only invoked once.\n" \
          "    e.alpha = 128\n" \
          "    e\n" \
          "  end\n" \
          "#+end_src\n" \
          "\n" \
          "** Array Primitives\n" \
          "~Primitives~ represented as an ~Array~ (~Tuple~) are great for prototyping, but are not as performant as using a ~Hash~.\n" \
          "\n" \
          "Here is the number of ~Array~ primitives that were encountered:\n" \
          "\n" \
          "  #{$perf_counter_primitive_is_array} Array Primitives.\n" \
          "\n" \
          "If the number above is high, consider converting them to hashes. For example.\n" \
          "\n" \
          "Instead of:\n" \
          "\n" \
          "#+begin_src\n" \
          "  args.outputs.sprites << [0, 0, 100, 100, 'sprites/enemy.png']\n" \
          "#+end_src\n" \
          "\n" \
          "Do this:\n" \
          "\n" \
          "#+begin_src\n" \
          "  args.outputs.sprites << { x: 0, y: 0, w: 100, h: 100, path: 'sprites/enemy.png' }\n" \
          "#+end_src\n" \
          "\n" \
          "** Primitive Counts\n" \
          "Here are the draw counts ordered by lowest to highest z order:\n" \
          "\n" \
          "PRIMITIVE   COUNT, STATIC COUNT\n" +
          counts.join("\n") + "\n" \
          "\n" \
          "** Additional Help\n" \
          "Type ~docs~ in the Halvane Console and search for \"performance\" to read about drawing faster.\n"
      end

      def framerate_diagnostics_primitives
        top = @args.grid.top
        texts = ["More Info via Halvane Console: $tarvik.framerate_diagnostics",
                 format("FPS: %.2f", current_framerate),
                 "Draw Calls: #{$perf_counter_outputs_push_count}",
                 "Array Primitives: #{$perf_counter_primitive_is_array}",
                 "Mouse: #{@args.inputs.mouse.point}"]
        labels = texts.each_with_index.map do |text, i|
          { x: 5, y: top - (5 + 15 * i), text: text, r: 255, g: 255, b: 255, size_enum: -2, primitive_marker: :label }
        end
        [{ x: 0, y: top - 93, w: 500, h: 93, a: 128, primitive_marker: :solid }] + labels
      end

      def current_framerate_primitives
        framerate_diagnostics_primitives
      end
    end
  end
end
