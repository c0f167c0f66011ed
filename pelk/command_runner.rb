module TARVIK
  # The one road by which the developer tools start outside programs. A
  # command is built from a fixed template in which every "%s" stands for
  # one value, and each value becomes one single-quoted shell word: a name
  # read from a metadata file cannot add words, commands or substitutions.
  # Tests swap the runner for a CommandRecorder, which records the command
  # lines and answers with canned output instead of running anything.
  class CommandRunner
    STATUS_MARKER = "__halvane_command_status__="
    TEMPLATE_MISMATCH = "The command template %s has %d value slots but was given %d values."
    NUL_IN_VALUE = "A command value may not hold a NUL character."

    # What one command printed (standard output and error together) and its exit status.
    class Result
      attr_reader :output, :status

      def initialize(output, status)
        @output = output
        @status = status
      end

      def success?
        @status == 0
      end
    end

    def self.current
      @current ||= new
    end

    def self.current=(runner)
      @current = runner
    end

    def self.quote(value)
      text = value.to_s
      raise ArgumentError, NUL_IN_VALUE if text.include?("\0")

      "'" + text.gsub("'") { "'\\''" } + "'"
    end

    def self.build(template, *values)
      pieces = template.split("%s", -1)
      if pieces.length != values.length + 1
        raise ArgumentError, format(TEMPLATE_MISMATCH, template.inspect, pieces.length - 1, values.length)
      end

      line = pieces[0]
      values.each_with_index { |value, i| line += quote(value) + pieces[i + 1] }
      line
    end

    # Runs a built command line through the shell and waits for it.
    def run(command)
      raw = `{ #{command}
} 2>&1; echo "#{STATUS_MARKER}$?"`.to_s
      at = raw.rindex(STATUS_MARKER)
      return Result.new(raw, -1) unless at

      Result.new(raw[0, at], raw[(at + STATUS_MARKER.length)..-1].strip.to_i)
    end
  end

  # Stands in for the runner: keeps every command line and answers from a
  # list of [prefix, output, status]; the first prefix the command starts
  # with wins, anything else prints nothing and succeeds.
  class CommandRecorder
    attr_reader :commands, :answers

    def initialize(answers = [])
      @commands = []
      @answers = answers
    end

    def answer(prefix, output, status = 0)
      @answers << [prefix, output, status]
      self
    end

    def run(command)
      @commands << command
      found = @answers.find { |prefix, _, _| command.start_with?(prefix) }
      found ? CommandRunner::Result.new(found[1], found[2] || 0) : CommandRunner::Result.new("", 0)
    end
  end
end
