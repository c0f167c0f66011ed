class Exception
  # The VM's own library files carry the absolute path of the folder the VM
  # was built in. Backtraces name them from the VM's folder on
  # ("mruby/mrbgems/mruby-array-ext/mrblib/array.rb:343:in fetch"), the same
  # wherever the engine was built; every other line is kept as it is.
  def self.__short_backtrace__(lines)
    return lines unless lines.is_a?(Array)

    lines.map { |line| __short_backtrace_line__(line) }
  end

  def self.__short_backtrace_line__(line)
    return line unless line.is_a?(String) && line.start_with?("/")

    path = line[0, line.index(":") || line.length]
    folder = path.rindex("/mrblib/")
    # Only the VM's library layout: a .rb file right inside a mrblib folder,
    # of the VM itself or of one of its gems.
    return line unless folder && path.end_with?(".rb") && path.index("/", folder + 8).nil?

    # A gem's files lie in mrbgems/GEM/mrblib/.
    gem = path.rindex("/", folder - 1)
    root = gem && path[0, gem].end_with?("/mrbgems") ? gem - 8 : folder
    "mruby#{line[root..-1]}"
  end

  alias __vm_backtrace__ backtrace

  def backtrace
    Exception.__short_backtrace__(__vm_backtrace__)
  end

  # The backtrace as an org list for the console and the exported report;
  # "" when the exception never travelled (made with `new`, not raised).
  def __backtrace_to_org__
    lines = backtrace
    return "" if lines.nil? || lines.empty?

    ("** Backtrace:\n" + lines.map { |line| "*** #{line}" }.join("\n") + "\n").strip
  end
end

module Kernel
  alias __vm_caller__ caller

  # As the VM's caller, with the VM's library files named as in backtraces.
  # The VM's list starts at this method's own frame, which is dropped.
  def caller(start = 1, length = nil)
    raise ArgumentError, "negative level (#{start})" if start.is_a?(Numeric) && start < 0

    lines = (__vm_caller__(0) || [])[1..-1] || []
    picked = if start.is_a?(Range)
               lines[start]
             elsif start.to_i > lines.length
               nil
             elsif length.nil?
               lines[start.to_i..-1]
             else
               lines[start.to_i, length.to_i]
             end
    Exception.__short_backtrace__(picked)
  end
end
