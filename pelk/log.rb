module TARVIK
end

# Escape sequences for coloured terminal output, by colour name.
XTERM_COLOR = {
  black:          "\e[30m",
  red:            "\e[31m",
  green:          "\e[32m",
  yellow:         "\e[33m",
  blue:           "\e[34m",
  magenta:        "\e[35m",
  cyan:           "\e[36m",
  white:          "\e[37m",
  bright_black:   "\e[30;1m",
  bright_red:     "\e[31;1m",
  bright_green:   "\e[32;1m",
  bright_yellow:  "\e[33;1m",
  bright_blue:    "\e[34;1m",
  bright_magenta: "\e[35;1m",
  bright_cyan:    "\e[36;1m",
  bright_white:   "\e[37;1m",
  reset:          "\e[0m"
}

module TARVIK
  # Developer messages: each goes to "logs/log.txt" and through the engine
  # log, where the console picks it up one step later. Used through its
  # class methods and the log_* methods every object has.
  class Log
    LOG_FILE = "logs/log.txt"
    # The most this run adds to LOG_FILE: endless messages (a peer posting
    # to the development server) must not fill the disk.
    LOG_FILE_LIMIT = 64 * 1024 * 1024
    LOG_FILE_FULL = "* WARNING: logs/log.txt took %<limit>s bytes in this run; later messages are not written to it.\n"
    IMPORTANT_NOTIFICATION = "Important notification occurred."
    CONSOLE_KEYS_NOTIFICATION = "Open the Halvane Console by pressing [`] [~] [²] [^] [º] or [§]. [Message ID: %s]."

    @seen_ids = {}

    class << self
      # Messages are a development aid: a production build writes none of them.
      def production?
        $tarvik && $tarvik.production
      end

      def write_to_log_and_puts(*args)
        return nil if production?
        return Kernel.puts(*args) unless $tarvik

        append_log_file(args.join("\n") + "\n")
        args.each { |arg| $tarvik.log(arg, TARVIK::Log) }
        nil
      end

      def write_to_log_and_print(*args)
        return nil if production?

        append_log_file(args.join("\n")) if $tarvik
        Kernel.print(*args)
        nil
      end

      def puts_important(*args)
        return nil if production?
        return Kernel.puts(*args) unless $tarvik

        append_log_file(args.join("\n"))
        $tarvik.notify!(IMPORTANT_NOTIFICATION)
        args.each { |arg| $tarvik.log(arg) }
        nil
      end

      # Appends to LOG_FILE until this run's share is used, then once says so.
      def append_log_file(text)
        return if @log_file_full

        @log_file_bytes = (@log_file_bytes || 0) + text.bytesize
        if @log_file_bytes > LOG_FILE_LIMIT
          @log_file_full = true
          text = format(LOG_FILE_FULL, limit: LOG_FILE_LIMIT)
        end
        $tarvik.append_file_root(LOG_FILE, text)
      end

      # puts(message_id, message): the message defaults to the id.
      def puts(*args)
        message_id, message = args
        message = message_id if message.nil?
        write_to_log_and_puts(message)
      end

      def print(*args)
        write_to_log_and_print(*args)
      end

      def puts_error(*args)
        puts(titled_message("ERROR", args))
      end

      def puts_info(*args)
        puts(titled_message("INFO", args))
      end

      def puts_once(*ids, message)
        id = ids.join
        return nil if @seen_ids[id]

        @seen_ids[id] = true
        cli = $tarvik ? $tarvik.cli_arguments : {}
        if $tarvik && !cli.key?(:replay) && !cli.key?(:record)
          $tarvik.notify!(format(CONSOLE_KEYS_NOTIFICATION, id))
        end
        write_to_log_and_puts("", message.to_s.strip, "", "[Message ID: #{id}]", "")
      end

      def puts_once_info(*ids, message)
        id = ids.join
        return nil if @seen_ids[id]

        @seen_ids[id] = true
        log_info(message)
      end

      # Forget the ids of the once-only messages, so they show again.
      def reset
        @seen_ids = {}
      end

      # True for several arguments, or for one whose text is a single line.
      def multiline?(*args)
        return true if args.length > 1

        !args.first.to_s.multiline?
      end

      def headline(name)
        "* #{name}\n" + yield.to_s.lines.map { |line| "  " + line }.join
      end

      def dynamic_block
        "#+BEGIN:\n#{yield}\n#+END:\n\n"
      end

      def block_text(args)
        return "" if args.empty?
        return args.first if args.length == 1

        args.join("\n")
      end

      def titled_message(word, args)
        title = args.first
        additional = args[1..-1] || []
        if !title.to_s.multiline? && additional.join.multiline?
          headline("#{word}: #{title}") { dynamic_block { block_text(additional) } }
        elsif title.to_s.multiline?
          headline("#{word}: ") { dynamic_block { block_text(args) } }
        else
          "* #{word}: #{title} #{additional.empty? ? '' : additional.inspect}".strip
        end
      end
    end
  end
end

# Every object can log; these go through TARVIK::Log so a production build stays quiet.
class Object
  def log_print(*args)
    TARVIK::Log.print(*args)
  end

  def log_important(*args)
    TARVIK::Log.puts_important(*args)
  end

  def log(*args)
    TARVIK::Log.puts(*args)
  end

  def log_error(*args)
    TARVIK::Log.puts_error(*args)
  end

  def log_info(*args)
    TARVIK::Log.puts_info(*args)
  end

  def log_once(*ids, message)
    TARVIK::Log.puts_once(*ids, message)
  end

  def log_once_info(*ids, message)
    TARVIK::Log.puts_once_info(*ids, message)
  end

  # The reset code goes out even when logging raises, so the terminal is never left coloured.
  def log_with_color(code, *args)
    log_print(code)
    log(*args)
  ensure
    log_print(XTERM_COLOR[:reset])
  end

  def log_reset_color
    log_print(XTERM_COLOR[:reset])
  end

  [:black, :red, :green, :yellow, :blue, :magenta, :cyan, :white].each do |colour|
    define_method("log_#{colour}") { |*args| log_with_color(XTERM_COLOR[colour], *args) }
    bright = "bright_#{colour}".to_sym
    define_method("log_#{bright}") { |*args| log_with_color(XTERM_COLOR[bright], *args) }
  end
end
