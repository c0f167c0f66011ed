class Object
  # Files are loaded asynchronously by the runtime: the syntax is checked
  # now, the file runs at the start of the next step.
  def require(file)
    $tarvik.require(file)
  end

  # The exception report the runtime shows in the console and writes under
  # "logs/exceptions/". This is its short form; the long texts with
  # suggestions (require order, reset, tracing) come with the diagnostics work.
  def __pretty_print_exception__(e, inner_exception = nil)
    class_info = (is_a?(TARVIK::Runtime) || self == TARVIK) ? "" : "\n#{self.class}"
    text = if inner_exception
             "* EXCEPTION:\n#{e}\n* INNER EXCEPTION: #{inner_exception}\n#{class_info}"
           elsif class_info.empty? && !e.to_s.multiline?
             "* EXCEPTION: #{e}\n#{e.__backtrace_to_org__}"
           else
             "* EXCEPTION:\n#{e}#{class_info}\n#{e.__backtrace_to_org__}"
           end
    TARVIK::Log.puts("#{text.rstrip} (#{Kernel.global_tick_count})")
    text
  end
end

class Exception
  # The backtrace as an org-style list for the console and the export.
  def __backtrace_to_org__
    lines = backtrace || []
    return "" if lines.empty?

    "** Backtrace:\n" + lines.map { |line| "*** #{line}" }.join("\n") + "\n"
  end
end
