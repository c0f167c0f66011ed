module TARVIK
  class Runtime
    # The Ruby half of drawing. `FFI::Draw` has no methods yet, so nothing
    # here packs a command: pixel arrays are not uploaded, screenshots are
    # not taken and URLs are not opened. The pass walk's accessors answer
    # from the passes as they are.
    module Draw
      def cursor_shown?
        @cursor_shown
      end

      # Pixel arrays are uploaded once FFI::Draw can pack them.
      def pixel_arrays
        nil
      end

      # No screenshot is packed until FFI::Draw can pack one.
      def take_screenshot
        false
      end

      def draw_screenshots
        nil
      end

      def openurl(url)
        nil
      end

      def target(pass)
        pass.nil? ? nil : pass.target
      end

      def render_width(pass)
        pass.nil? ? 0 : pass.width
      end

      def render_height(pass)
        pass.nil? ? 0 : pass.height
      end

      def render_transient(pass)
        pass.nil? ? false : pass.transient
      end
    end

    # Drawing for VR headsets. Not built yet.
    module DrawVR
    end
  end
end
