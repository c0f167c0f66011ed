module TARVIK
  class Controller
    # The on-screen mapping of unrecognised joysticks. Not built yet: the
    # screen never comes up, and raw joystick events are dropped.
    class Config
      def initialize(runtime)
        @runtime = runtime
      end

      def tick(args)
        nil
      end

      def should_tick?
        false
      end

      def rawjoystick_connected(jid, joystickname, guid)
        nil
      end

      def rawjoystick_disconnected(jid)
        nil
      end

      def rawjoystick_axis(jid, axis, value)
        nil
      end

      def rawjoystick_hat(jid, hat, value)
        nil
      end

      def rawjoystick_button(jid, button, pressed)
        nil
      end
    end
  end
end
