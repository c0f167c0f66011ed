module TARVIK
  class Runtime
    # Old runtime methods; each explains its replacement.
    module Deprecated
      def current_framerate_raw
        raise "  * ERROR:\n  current_framerate_raw has been deprecated, use current_framerate instead.\n\n"
      end

      def suppress_print_help_when_mouse_clicked
        raise "* ERROR: tarvik.suppress_print_help_when_mouse_clicked has been deprecated. Use tarvik.log_level which can have the value of :on or :off."
      end

      def suppress_framerate_warning
        raise "* ERROR: tarvik.suppress_framerate_warning has been deprecated. Use tarvik.log_level which can have the value of :on or :off."
      end

      def suppress_print_help_when_mouse_clicked=(value)
        raise "* ERROR: tarvik.suppress_print_help_when_mouse_clicked has been deprecated. Use tarvik.log_level = :off."
      end

      def suppress_framerate_warning=(value)
        raise "* ERROR: tarvik.suppress_framerate_warning has been deprecated. Use tarvik.log_level = :off."
      end

      def on_ticks
        raise "* ERROR: tarvik.on_ticks has been deprecated. Use tarvik.scheduled_callbacks instead."
      end

      def on_tick(*args)
        raise "* ERROR: tarvik.on_tick TICKCOUNT { BLOCK } has been deprecated. Use tarvik.schedule_callback TICKCOUNT { BLOCK } instead."
      end

      def take_screenshot=(value)
        raise "* ERROR: tarvik.take_screenshot= has been deprecated. Instead do: args.outputs.screenshots << [0, 0, 1280, 720 'screenshot.png']."
      end
    end
  end
end
