module TARVIK
  class Console
    # The one-line editor at the bottom of the console, with word jumps and
    # Tab completion. Completion never runs code that could change anything:
    # it only follows a plain chain of names.
    class Prompt
      WORD_LIMITER_CHARS = ["`", "~", "!", "@", "#", "$", "%", "^", "&", "*", "-", "=", "+", "(", ")", "[", "]", "{",
                            "}", "|", ";", ":", "'", "\"", ",", ".", "<", ">", "/", "?", "_", " ", "\t", "\n",
                            "\0"].freeze
      PROMPT = "-> "
      CANDIDATES_TITLE = "* AUTOCOMPLETE CANDIDATES: %s.."
      COMPLETION_FAILED = "* BUG: Tab autocompletion failed. Let us know about this.\n"
      NONE_TABLE = ["+--------+", "| (none) |", "+--------+"].freeze
      # A receiver with a huge state must neither stall the step nor flood the log.
      MAX_CANDIDATES = 200
      MORE_CANDIDATES = "(%d more candidates not shown)"

      attr_accessor :font_style, :console_text_width
      attr_reader :current_input_str, :cursor_position, :cursor_position_px, :last_autocomplete_prefix,
                  :next_candidate_index, :prompt

      def initialize(font_style:, text_color:, console_text_width:)
        @prompt = PROMPT
        @current_input_str = ""
        @font_style = font_style
        @text_color = text_color
        @console_text_width = console_text_width
        @cursor_color = Color.new([187, 21, 6, 255])
        @cursor_position = 0
        @last_autocomplete_prefix = nil
        @next_candidate_index = 0
        update_cursor_position_px
      end

      # ------------------------------------------------------------------
      # Editing
      # ------------------------------------------------------------------

      def <<(str)
        str = str.to_s
        @current_input_str = @current_input_str[0, @cursor_position] + str + @current_input_str[@cursor_position..-1].to_s
        @cursor_position += str.length
        end_completion
        update_cursor_position_px
      end

      def backspace
        return if @current_input_str.empty? || @cursor_position == 0

        @current_input_str = @current_input_str[0, @cursor_position - 1] + @current_input_str[@cursor_position..-1].to_s
        @cursor_position -= 1
        end_completion
        update_cursor_position_px
      end

      def delete
        return if @current_input_str.empty? || @cursor_position == @current_input_str.length

        @cursor_position += 1
        backspace
      end

      def move_cursor_left
        @cursor_position -= 1 if @cursor_position > 0
        update_cursor_position_px
      end

      def move_cursor_right
        @cursor_position += 1 if @cursor_position < @current_input_str.length
        update_cursor_position_px
      end

      def move_cursor_home
        @cursor_position = 0
        update_cursor_position_px
      end

      def move_cursor_end
        @cursor_position = @current_input_str.length
        update_cursor_position_px
      end

      def move_cursor_left_word
        return if @cursor_position == 0

        p = @cursor_position - 1
        if boundary?(p)
          p -= 1 while p != 0 && boundary?(p - 1)
        else
          p -= 1 while p != 0 && !boundary?(p - 1)
        end
        @cursor_position = p
        update_cursor_position_px
      end

      def move_cursor_right_word
        length = @current_input_str.length
        return if @cursor_position == length

        p = @cursor_position + 1
        if boundary?(p)
          p += 1 while p != length && boundary?(p)
        else
          p += 1 while p != length && !boundary?(p)
        end
        @cursor_position = p
        update_cursor_position_px
      end

      def boundary?(index)
        char = @current_input_str[index]
        !char.nil? && WORD_LIMITER_CHARS.include?(char)
      end

      def clear
        @current_input_str = ""
        @cursor_position = 0
        end_completion
        update_cursor_position_px
      end

      def current_input_str=(str)
        @current_input_str = str.to_s
        @cursor_position = @current_input_str.length
        update_cursor_position_px
      end

      def end_completion
        @last_autocomplete_prefix = nil
        @next_candidate_index = 0
      end

      def update_cursor_position_px
        @cursor_position_px = $tarvik.calcstringbox(@prompt + @current_input_str[0, @cursor_position].to_s,
                                                    @font_style.size_enum, @font_style.font)[0]
      end

      # ------------------------------------------------------------------
      # Drawing
      # ------------------------------------------------------------------

      def render(args, x:, y:)
        out = args.outputs.reserved
        out << @font_style.label(x: x, y: y, text: @prompt + @current_input_str, color: @text_color)
        top = y + @font_style.letter_size[1] + 4
        [0.5, 1].each do |shift|
          cx = x + @cursor_position_px + shift
          out << { x: cx, y: y + 5, x2: cx, y2: top, r: @cursor_color.r, g: @cursor_color.g, b: @cursor_color.b,
                   a: @cursor_color.a, primitive_marker: :line }
        end
        nil
      end

      # ------------------------------------------------------------------
      # Completion
      # ------------------------------------------------------------------

      def autocomplete
        line = @current_input_str
        dot = line.rindex(".")
        head = dot ? line[0..dot] : ""
        if @last_autocomplete_prefix.nil?
          prefix = dot ? line[(dot + 1)..-1].to_s : line
          @last_autocomplete_prefix = prefix
          candidates, more = completion_candidates(line, prefix)
          puts format(CANDIDATES_TITLE, line)
          pretty_print_strings_as_table(candidates, more)
          return
        end

        candidates, = completion_candidates(line[0, head.length] + @last_autocomplete_prefix, @last_autocomplete_prefix)
        return if candidates.empty?

        @next_candidate_index = 0 if @next_candidate_index >= candidates.length
        candidate = candidates[@next_candidate_index]
        candidate = candidate[0..-2] + " = " if candidate.end_with?("=")
        @next_candidate_index = (@next_candidate_index + 1) % candidates.length
        self.current_input_str = head + candidate
      rescue Exception => e
        puts "#{COMPLETION_FAILED}#{e.message}"
      end

      # [the first MAX_CANDIDATES names that begin with prefix, how many more there were]
      def completion_candidates(line, prefix)
        dot = line.rindex(".")
        receiver = dot ? completion_receiver(line[0, dot]) : Kernel
        return [[], 0] if receiver == :unresolved

        names = dot ? completion_names(receiver) : kernel_names
        found = []
        more = 0
        names.each do |name|
          text = name.to_s
          next unless text.start_with?(prefix)

          if found.length < MAX_CANDIDATES
            found << text unless found.include?(text)
          else
            more += 1
          end
        end
        [found, more]
      end

      def kernel_names
        Kernel.autocomplete_methods + ConsoleEvaluator.locals.keys + [:args, :tarvik, :state, :wizards, :docs]
      end

      # An entity's own keys, without walking what lies below them.
      def completion_names(receiver)
        if receiver.respond_to?(:as_hash)
          hash = receiver.as_hash
          return hash.keys if hash.is_a?(Hash)
        end
        receiver.autocomplete_methods
      end

      # The value of a plain dotted chain of names (`$state.player`,
      # `args.inputs.mouse`), looked up without running anything that takes
      # arguments or assigns; :unresolved for any other text.
      def completion_receiver(text)
        parts = text.strip.split(".")
        return :unresolved if parts.empty? || !Console.identifier?(parts[0].sub("$", ""), "?")
        return :unresolved if parts[1..-1].any? { |part| !Console.identifier?(part, "?") }

        value = completion_root(parts[0])
        parts[1..-1].each do |part|
          return :unresolved if value == :unresolved

          value = completion_step(value, part)
        end
        value
      end

      def completion_root(name)
        if name.start_with?("$")
          return :unresolved unless name.end_with?("?") == false && global_variables.include?(name.to_sym)

          return Kernel.eval(name)
        end
        if name[0] >= "A" && name[0] <= "Z"
          return Object.const_defined?(name) ? Object.const_get(name) : :unresolved
        end

        locals = ConsoleEvaluator.locals
        return locals[name.to_sym] if locals.key?(name.to_sym)
        return ConsoleEvaluator.send(name) if [:args, :tarvik, :state, :wizards].include?(name.to_sym)

        :unresolved
      end

      # Entities answer from their Hash, which makes no new entry; other
      # objects only through a method that takes no arguments.
      def completion_step(value, name)
        if value.respond_to?(:as_hash)
          hash = value.as_hash
          return hash.key?(name.to_sym) ? hash[name.to_sym] : :unresolved if hash.is_a?(Hash)
        end
        return :unresolved unless value.respond_to?(name)

        arity = value.method(name).arity
        return :unresolved unless arity == 0 || arity == -1

        value.send(name)
      end

      # ------------------------------------------------------------------
      # The candidate table
      # ------------------------------------------------------------------

      def pretty_print_strings_as_table(items, more = 0)
        if items.empty?
          NONE_TABLE.each { |line| puts line }
          return
        end

        longest = items.map(&:length).max
        cell = longest + 2
        columns = (@console_text_width / (cell + 2)).to_i
        columns = items.length if columns > items.length
        columns = 1 if columns < 1
        separator = "+" + (("-" * cell) + "+") * columns
        items.each_slice(columns) do |group|
          puts separator
          row = "|"
          columns.times do |i|
            item = group[i] || ""
            row += (" " * (longest - item.length)) + " " + item + " |"
          end
          puts row.gsub("  |  ", "     ")
        end
        puts separator
        puts format(MORE_CANDIDATES, more) if more > 0
      end
    end
  end
end
