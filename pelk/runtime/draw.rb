module TARVIK
  class Runtime
    # The Ruby half of drawing. The host's pass walk packs Hash sprites,
    # entities and attribute objects itself; every other primitive comes
    # here, is read through the attribute protocol and becomes one
    # `FFI::Draw` call into the step's scene. This is also where the
    # defaults live that the native packers do not know: a sprite's path
    # "pixel", a label's empty text, a line given by its size, and the
    # triangle rule (a solid or sprite with neither w nor h is a triangle).
    module Draw
      # The chroma-key tolerance of a screenshot that names no key colour:
      # below zero, no pixel lies within it.
      NO_CHROMA_KEY = -1

      # -- What the pass walk asks for ---------------------------------

      # The render targets in the order the game first asked for them,
      # then the screen; nil (nothing to draw) when asking fails.
      def passes
        @args.passes
      rescue Exception => e
        pretty_print_exception_and_export!(e)
        pause_for_error!(e)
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

      # A screenshot makes the host draw the last pass into a canvas too.
      def take_screenshot
        !@args.outputs.screenshots.empty?
      end

      # Render targets' screenshot layers are not drawn: only the screen's.
      def draw_screenshots
        @args.outputs.screenshots.each { |screenshot| draw_screenshot(screenshot) }
        nil
      end

      # A pixel array whose pixels do not match its size is left out.
      def pixel_arrays
        @args.pixel_arrays.each do |name, pixel_array|
          pixels = pixel_array.pixels
          width = pixel_array.width
          height = pixel_array.height
          next unless pixels.length == width * height

          @ffi_draw.upload_pixel_array(name.to_s, width.to_i, height.to_i, pixels)
        end
        nil
      rescue Exception => e
        pause_for_error!(e)
        pretty_print_exception_and_export!(e)
      end

      # -- One primitive each -------------------------------------------

      def draw_solid(s)
        return nil if s.nil?

        primitive = s
        return s.draw_override(@ffi_draw) if s.respond_to?(:draw_override)

        s = s.as_hash if s.is_a?(OpenEntity)
        w = s.w
        h = s.h
        if !w && !h
          @ffi_draw.draw_triangle(s.x, s.y, s.x2, s.y2, s.x3, s.y3, s.r, s.g, s.b, s.a,
                                  nil, nil, nil, nil, nil, nil, nil, s.blendmode_enum || 1)
        else
          @ffi_draw.draw_solid_2(s.x, s.y, w, h, s.r, s.g, s.b, s.a, s.blendmode_enum || 1)
        end
      rescue Exception => e
        raise_conversion_for_rendering_failed(primitive, e, :solid)
      end

      def draw_sprite(s)
        return nil if s.nil?

        primitive = s
        return s.draw_override(@ffi_draw) if s.respond_to?(:draw_override)

        s = s.as_hash if s.is_a?(OpenEntity)
        w = s.w
        h = s.h
        if !w && !h
          @ffi_draw.draw_triangle(s.x, s.y, s.x2, s.y2, s.x3, s.y3,
                                  s.r || 255, s.g || 255, s.b || 255, s.a || 255, s.path || "pixel",
                                  s.source_x, s.source_y, s.source_x2, s.source_y2, s.source_x3, s.source_y3,
                                  s.blendmode_enum || 1)
        elsif s.is_a?(Hash)
          @ffi_draw.draw_sprite_hash(s)
        else
          @ffi_draw.draw_sprite_4(s.x, s.y, w, h, (s.path || "pixel").to_s, s.angle, s.a, s.r, s.g, s.b,
                                  s.tile_x, s.tile_y, s.tile_w, s.tile_h,
                                  s.flip_horizontally ? true : false, s.flip_vertically ? true : false,
                                  s.angle_anchor_x, s.angle_anchor_y, s.source_x, s.source_y, s.source_w, s.source_h,
                                  s.blendmode_enum || 1)
        end
      rescue Exception => e
        raise_conversion_for_rendering_failed(primitive, e, :sprite)
      end

      def draw_label(l)
        return nil if l.nil?

        primitive = l
        return l.draw_override(@ffi_draw) if l.respond_to?(:draw_override)

        l = l.as_hash if l.is_a?(OpenEntity)
        x = l.x
        y = l.y
        text = l.text
        size_enum = l.size_enum
        alignment_enum = l.alignment_enum
        r = l.r
        g = l.g
        b = l.b
        a = l.a
        font = l.font
        vertical_alignment_enum = l.vertical_alignment_enum
        blendmode_enum = l.blendmode_enum
        @ffi_draw.draw_label_3(x, y, (text || "").to_s, size_enum, alignment_enum, r, g, b, a,
                               font ? font.to_s : nil, vertical_alignment_enum || 2, blendmode_enum || 1)
      rescue Exception => e
        raise_conversion_for_rendering_failed(primitive, e, :label)
      end

      # Without x2 a line is given by its size and ends on its last pixel;
      # a missing or zero w or h counts as 1, so a bare point is one pixel.
      def draw_line(l)
        return nil if l.nil?

        primitive = l
        return l.draw_override(@ffi_draw) if l.respond_to?(:draw_override)

        l = l.as_hash if l.is_a?(OpenEntity)
        x2 = l.x2
        if x2
          x = l.x
          y = l.y
          y2 = l.y2
        else
          w = l.w || 0
          h = l.h || 0
          x = l.x
          y = l.y
          w = 1 if w == 0
          h = 1 if h == 0
          x2 = x + w - 1
          y2 = y + h - 1
        end
        @ffi_draw.draw_line_2(x, y, x2, y2, l.r, l.g, l.b, l.a, l.blendmode_enum || 1)
      rescue Exception => e
        raise_conversion_for_rendering_failed(primitive, e, :line)
      end

      def draw_border(s)
        return nil if s.nil?

        primitive = s
        return s.draw_override(@ffi_draw) if s.respond_to?(:draw_override)

        s = s.as_hash if s.is_a?(OpenEntity)
        @ffi_draw.draw_border_2(s.x, s.y, s.w, s.h, s.r, s.g, s.b, s.a, s.blendmode_enum || 1)
      rescue Exception => e
        raise_conversion_for_rendering_failed(primitive, e, :border)
      end

      # An entry's angle is the chroma-key tolerance, and r, g, b, a the key
      # colour and the alpha given to matching pixels. An entry that names no
      # key colour keys nothing: its pure black would otherwise turn clear.
      def draw_screenshot(s)
        return nil if s.nil?

        primitive = s
        return s.draw_override(@ffi_draw) if s.respond_to?(:draw_override)

        s = s.as_hash if s.is_a?(OpenEntity)
        tolerance = s.r || s.g || s.b || s.a ? s.angle : NO_CHROMA_KEY
        @ffi_draw.draw_screenshot((s.path || "").to_s, s.x, s.y, s.w, s.h, tolerance, s.a, s.r, s.g, s.b,
                                  s.tile_x, s.tile_y, s.tile_w, s.tile_h,
                                  s.flip_horizontally ? true : false, s.flip_vertically ? true : false,
                                  s.angle_anchor_x, s.angle_anchor_y, s.source_x, s.source_y, s.source_w, s.source_h)
      rescue Exception => e
        raise_conversion_for_rendering_failed(primitive, e, :screenshot)
      end

      # The mixed layers: the primitive says what it is. A failure here
      # pauses the game with a report instead of only being logged.
      def draw_primitive(p)
        return nil if p.nil?

        if p.primitive_marker == :solid
          draw_solid(p)
        elsif p.primitive_marker == :sprite
          draw_sprite(p)
        elsif p.primitive_marker == :label
          draw_label(p)
        elsif p.primitive_marker == :line
          draw_line(p)
        elsif p.primitive_marker == :border
          draw_border(p)
        else
          raise format(GenericOutputsArray::UNKNOWN_PRIMITIVE_TEXT, p, p.class)
        end
      rescue Exception => e
        pause_for_error!(e)
        pretty_print_exception_and_export!(e)
      end

      # -- One-shot commands ---------------------------------------------

      def reset_sprite(path)
        @ffi_draw.unload_sprite(path)
      end

      def cursor_shown?
        @cursor_shown
      end

      def show_cursor
        return nil if @cursor_shown

        @cursor_shown = true
        @ffi_draw.toggle_cursor(true)
      end

      def hide_cursor
        return nil unless @cursor_shown

        @cursor_shown = false
        @ffi_draw.toggle_cursor(false)
      end

      # "arrow", "ibeam", "wait" or "hand".
      def set_system_cursor(type)
        @ffi_draw.set_system_cursor(type.to_s)
      end

      # An image cursor, or the default cursor for nil.
      def set_cursor(fname, hot_x = 0, hot_y = 0)
        @ffi_draw.set_cursor(fname, hot_x, hot_y)
      end

      # Only a change reaches the window; the first call always does.
      def set_window_fullscreen(enable = true)
        return nil if @window_fullscreen_recorded && @window_fullscreen == enable

        @window_fullscreen_recorded = true
        @window_fullscreen = enable
        @ffi_draw.toggle_fullscreen(enable)
      end

      def openurl(url)
        @ffi_draw.openurl(url)
      end

      # A short-lived notice drawn by the console.
      def toast(id, message)
        @console.toast(id, message)
      end
    end

    # Drawing for VR headsets. Not built yet.
    module DrawVR
    end
  end
end
