module TARVIK
  # How the console draws itself into the `reserved` layer, and the colour
  # each log line gets. Mixed into TARVIK::Console.
  module ConsoleDrawing
    HINT = "Press CTRL+g or ESCAPE to clear the prompt."
    HINT_COLOR = 80
    ERROR_WORDS = ["exception:", "error:", "undefined method", "failed", "syntax error", "deprecated"].freeze
    SUBDUED_INFO_WORDS = ["reloaded", "exported the", "~require~"].freeze
    SUBDUED_INFO_PREFIX = "* INFO: "
    MARKER_LENGTH = 4
    # Colour markers by log level; level 2 (info) is coloured by its text.
    LEVEL_COLORS = { "0" => :@spam_color, "1" => :@debug_color, "3" => :@warn_color, "4" => :@error_color,
                     "5" => :@unfiltered_color }.freeze

    def render(args)
      progress = calc_slide_progress
      return if @toggled_at.nil? || progress == 0

      grid = args.grid
      top = grid.top
      left = grid.left
      right = grid.right
      height = h
      line_height = line_height_px
      out = args.outputs.reserved
      @bottom = top - height * progress

      out << { x: left, y: @bottom, w: w, h: height, r: @background_color.r, g: @background_color.g,
               b: @background_color.b, a: @background_color.a * progress, primitive_marker: :solid }
      out << { x: right - 110, y: @bottom + 630, w: 100, h: 100, path: @logo, angle: 0, a: (80.0 * progress).to_i,
               primitive_marker: :sprite }
      prompt.render(args, x: left + 10, y: @bottom + 2)

      y = @bottom + 2 + 1.5 * line_height
      out << separator(left, right, y, @text_color.a * progress)
      y += line_height / 2.0
      y = render_log_offset(out, @log, left, y, top, false)
      out << separator(left, right, y + line_height / 2, @text_color.a * 0.25 * progress)
      y += line_height
      render_log_offset(out, @archived_log, left, y, top, true)

      if @log_offset > 0
        out << @font_style.label(x: right - 5, y: top - (5 + line_height), text: "[#{@log_offset}/#{@log.length}]",
                                 color: @text_color, alignment_enum: 2)
      end
      out << { x: grid.right - 10, y: @bottom + 10, text: HINT, vertical_alignment_enum: 0, alignment_enum: 2,
               r: HINT_COLOR, g: HINT_COLOR, b: HINT_COLOR, primitive_marker: :label }
      nil
    end

    def separator(left, right, y, alpha)
      { x: left, y: y, x2: right, y2: y, r: @text_color.r, g: @text_color.g, b: @text_color.b, a: alpha,
        primitive_marker: :line }
    end

    # Newest line first, from the scrolled position up, until a line
    # passes the top of the screen. The y after the last line drawn.
    def render_log_offset(out, lines, left, y, top, archived)
      index = lines.length - @log_offset - 1
      while index >= 0
        y += write_primitive_and_return_offset(out, lines[index], left, y, archived)
        break if y > top

        index -= 1
      end
      y
    end

    def write_primitive_and_return_offset(out, line, left, y, archived)
      if line.is_a?(Hash)
        out << { x: left + 10, y: y + 5, w: line[:w], h: line[:h], path: line[:path], primitive_marker: :sprite }
        return (line[:h] || 0) + 10
      end

      write_line(out, line.to_s, left, y, archived)
      line_height_px
    end

    def write_line(out, line, left, y, archived = false)
      color = color_for_log_entry(line)
      color = color.mult_alpha(0.5) if archived
      text = line.start_with?(Console::COLOR_MARKER) ? line[MARKER_LENGTH..-1].to_s : line
      out << @font_style.label(x: left + 10, y: y, text: text, color: color)
    end

    def line(x, y, x2, y2, color)
      { x: x, y: y, x2: x2, y2: y2, r: color.r, g: color.g, b: color.b, a: color.a, primitive_marker: :line }
    end

    # ------------------------------------------------------------------
    # Colours
    # ------------------------------------------------------------------

    def color_for_log_entry(line)
      if line.start_with?(Console::COLOR_MARKER)
        field = LEVEL_COLORS[line[3]]
        return instance_variable_get(field) if field

        return color_for_plain_text(line[MARKER_LENGTH..-1].to_s)
      end
      color_for_plain_text(line)
    end

    def color_for_plain_text(line)
      stripped = line.strip
      return @code_color if code?(line)
      return @comment_color if stripped.start_with?("# ")
      return @text_color if line.start_with?("|")
      return @error_color if contains_word?(line.gsub("OutputsDeprecated", "").downcase, ERROR_WORDS)
      if line.start_with?(SUBDUED_INFO_PREFIX) && contains_word?(line.downcase, SUBDUED_INFO_WORDS)
        return @text_color.mult_alpha(0.5)
      end
      return @header_color if header?(line)
      return @header_2_color if header_2?(line)
      return @header_color if line.start_with?("====")

      @text_color
    end

    # A word counts unless it is written as a symbol (":failed").
    def contains_word?(text, words)
      words.any? { |word| text.include?(word) && !text.include?(":#{word}") }
    end

    def code?(line)
      bare = line.delete("*").strip
      return true if bare.start_with?(":") && !bare.include?(" ") && !bare.include?("=>")

      stripped = line.strip
      stripped.start_with?("#+begin_src") || stripped.start_with?("#+end_src")
    end

    def header?(line)
      !line.strip.include?(".rb") && line.start_with?("* ")
    end

    def header_2?(line)
      !line.strip.include?(".rb") && line.start_with?("** ")
    end
  end
end
