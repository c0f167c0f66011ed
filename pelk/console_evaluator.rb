module TARVIK
  # The context of the lines typed at the console: its class methods are
  # names a line can use without a receiver, and the local variables a line
  # assigns are kept for the next line (`_` is the previous line's value).
  class ConsoleEvaluator
    # The line stands on lines of its own, so a trailing comment in it does
    # not swallow the closing parenthesis.
    TEMPLATE_TAIL = "\n\nlocals[:args] ||= $args\nlocals[:tarvik]  ||= $tarvik\n_ = (\n%s\n)\n\n" \
                    "local_variables.each do |__console_local__|\n" \
                    "  locals[__console_local__] = eval(__console_local__.to_s) unless __console_local__.to_s.start_with?(\"__console_\")\n" \
                    "end\n_\n"

    extend DocsCalls

    class << self
      def locals
        @locals ||= {}
      end

      def evaluate(cmd)
        __console_evaluate__(locals.keys.map { |name| "#{name} = locals[:#{name}]" }.join("\n") + format(TEMPLATE_TAIL, cmd))
      end

      # The evaluated text sees this method's locals: its one parameter is
      # named so that it is never kept as a local of the console.
      def __console_evaluate__(__console_source__)
        instance_eval(__console_source__)
      end

      def args
        $args
      end

      def tarvik
        $tarvik
      end

      def state
        $state
      end

      def wizards
        $wizards
      end

      def docs
        Kernel.docs
      end

      def search(words = nil, &block)
        Kernel.docs_search(words, &block)
      end
    end
  end
end
