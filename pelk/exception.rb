class Exception
  # The backtrace as an org list for the console and the exported report;
  # "" when the exception never travelled (made with `new`, not raised).
  def __backtrace_to_org__
    lines = backtrace
    return "" if lines.nil? || lines.empty?

    ("** Backtrace:\n" + lines.map { |line| "*** #{line}" }.join("\n") + "\n").strip
  end
end
