module TARVIK
  # Running the line typed at the prompt when Enter is pressed: quit words,
  # the packaging hint, ":name" console commands and Ruby code, with a
  # documentation hint after a failure. Mixed into TARVIK::Console.
  module ConsoleCommands
    QUIT_COMMANDS = ["quit", ":wq", ":q!", ":q", ":wqa"].freeze
    PUBLISH_PREFIXES = ["./halvane-publish", ".\\halvane-publish", "halvane-publish"].freeze
    PUBLISH_HINT = "* INFO:\nIt looks like you are trying to publish your game. The halvane-publish\n" \
                   "command must be run from your terminal (not the Halvane Console).\n"
    NO_CONSOLE_COMMAND = "The console has no command ~:%s~ that takes no arguments."
    DOCS_MATCHES = "* INFO: %d matches(s) found in DOCS for ~%s~ (see above).\n" \
                   "You can search the documentation yourself using the following command in the Console:\n" \
                   "#+begin_src ruby\n  docs_search %s\n#+end_src\n"
    DOCS_EXPORTED_NOTE = "The search results above has been seen in logs/puts.txt and docs/search_results.txt."
    DOCS_SEARCH_FAILED = "* FATAL: ~TARVIK::Console#try_search_docs~\n" \
                         "There was an exception searching for docs (~TARVIK::Console#try_search_docs~). " \
                         "You might want to let Halvane know about this.\n** INNER EXCEPTION\n"
    WRONG_ARGUMENTS = "wrong number of arguments"
    SILENT = :console_silent_eval
    MISSING_METHOD_REPORT = ["in raise_method_missing_better_error", "in method_missing_core", "in method_missing"].freeze

    def eval_the_set_command
      command = prompt.current_input_str.strip
      return if command.empty?

      @log_offset = 0
      prompt.clear
      add_history_newest(command)
      @command_history_index = -1
      @nonhistory_input = ""
      save_history

      if QUIT_COMMANDS.include?(command)
        $tarvik.request_quit
      elsif PUBLISH_PREFIXES.any? { |prefix| command.start_with?(prefix) }
        puts "-> #{command}"
        puts PUBLISH_HINT
      elsif command.start_with?(":")
        run_console_command(command)
      else
        evaluate_and_print(command)
      end
    end

    # ":scroll-to-bottom" calls scroll_to_bottom; only a public console
    # method that needs no argument can be called this way.
    def run_console_command(command)
      name = command.gsub("-", "_").delete(":")
      unless console_command?(name)
        raise NoMethodError, format(NO_CONSOLE_COMMAND, name)
      end

      send(name)
    rescue Exception => e
      puts "* EXCEPTION: #{e.message}"
    end

    def console_command?(name)
      return false unless Console.identifier?(name, "?!")
      return false unless respond_to?(name)

      arity = method(name).arity
      arity == 0 || arity == -1
    end

    def evaluate_and_print(command)
      puts "-> #{command}"
      @last_command = command
      begin
        value = ConsoleEvaluator.evaluate(command)
        if value.nil?
          puts "=> nil"
        elsif value == SILENT
          nil
        elsif value.is_a?(String) && value.start_with?("* ") && command.include?("docs")
          puts "=>\n#{value}"
        else
          puts "=> #{value}"
        end
        @last_command_errored = false
      rescue SystemExit => e
        $tarvik.system_exit!(e)
      rescue Exception => e
        try_search_docs(e)
        if command_line_error?(e)
          puts "* EXCEPTION: #{e.message}"
        else
          puts "* EXCEPTION: #{e.message}\n#{e.__backtrace_to_org__}"
        end
      end
    end

    # The error lies in the typed line itself: its backtrace starts there,
    # once the engine's own missing-method report (or the frame of a method
    # called with the wrong number of arguments) is left aside.
    def command_line_error?(e)
      lines = e.backtrace || []
      lines = lines.drop_while { |line| MISSING_METHOD_REPORT.any? { |frame| line.include?(frame) } }
      # A call with the wrong number of arguments fails in the called method's first frame.
      lines = lines.drop(1) if e.is_a?(ArgumentError) && e.message.to_s.start_with?(WRONG_ARGUMENTS)
      lines[0].to_s.include?("(eval)")
    end

    # "'name': wrong number of arguments ..." names the method; this VM's own
    # message does not, and then the method is the frame the error came from.
    def method_name_of_argument_error(exception, message)
      return message.split(":")[0].to_s.delete("'") unless message.start_with?(WRONG_ARGUMENTS)

      frame = (exception.backtrace || [])[0].to_s
      at = frame.index(":in ")
      at ? frame[(at + 4)..-1].to_s.strip : nil
    end

    def try_search_docs(exception)
      @last_command_errored = true
      message = exception.message.to_s
      return unless message.include?(WRONG_ARGUMENTS)

      name = method_name_of_argument_error(exception, message)
      return if name.nil? || name.include?(" ") || name.empty?
      return unless Kernel.respond_to?(:__docs_search_results__)

      results = Kernel.__docs_search_results__(name)
      return if results.nil? || results.empty?

      puts results.join("\n")
      puts format(DOCS_MATCHES, results.length, name, name.inspect)
      log_once_info(:exported_search_results, DOCS_EXPORTED_NOTE)
    rescue Exception => e
      puts "#{DOCS_SEARCH_FAILED}#{e.message}\n"
    end
  end
end
