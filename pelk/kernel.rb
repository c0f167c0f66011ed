# The two tick counters every part of the engine reads, and a `puts` that
# reaches the developer: it writes "logs/puts.txt" and goes through the
# engine log, so the console shows it one step later.
module TARVIK
  # Kept out of Kernel, where every constant would be a name all code sees.
  module KernelConstants
    PUTS_FILE = "logs/puts.txt"
    CONST_DEFINED_NOTICE = "* INFO: Did you mean to call ~Module::const_defined?~\n" \
                           "~Kernel::const_defined?~ was invoked with value ~%s~ and\n" \
                           "returned ~false~, but ~Module::const_defined?~ returned ~true~.\n" \
                           "\n" \
                           "Did you mean to call ~Module::const_defined?~ instead of instead of\n" \
                           "~Kernel::const_defined?~.\n"
  end
end

module Kernel
  # The counters live on the Kernel module object so that game code, the
  # console and the runtime all see the same numbers; -1 means "not started".
  @tick_count = -1
  @global_tick_count = -1

  # The game's tick number (-1 until the game's first tick, again after a reset).
  def self.tick_count
    @tick_count
  end

  def self.tick_count=(value)
    @tick_count = value
  end

  # Ticks since the game became ready; a reset of the game leaves it alone.
  def self.global_tick_count
    @global_tick_count
  end

  def self.global_tick_count=(value)
    @global_tick_count = value
  end

  # Inside Kernel, constants of the top level are not found; games often
  # mean Module.const_defined?, so say so once when only that one finds it.
  def self.const_defined?(value, *rest)
    result = super
    if !result && Module.const_defined?(value)
      log_once(:did_you_mean_module_const_defined?, format(TARVIK::KernelConstants::CONST_DEFINED_NOTICE, value))
    end
    result
  end

  # Reloading the engine library must not alias the replaced puts again.
  alias_method :original_puts, :puts unless method_defined?(:original_puts)

  def puts(*args)
    return original_puts(*args) unless $tarvik

    $tarvik.append_file_root(TARVIK::KernelConstants::PUTS_FILE, args.join("\n") + "\n") unless $tarvik.production
    if $puts_with_caller
      where = (caller || [])[0, 3].join(", ")
      args.each { |obj| $tarvik.log_info("#{obj} (#{where})") }
    else
      args.each { |obj| $tarvik.log_info(obj) }
    end
    __copy_puts_into_trace__(args) if $trace_enabled
    nil
  end

  # The trace shows what a traced method printed, indented to its call depth.
  def __copy_puts_into_trace__(args)
    indent = " " * (8 * ($trace_call_depth || 0))
    TARVIK::Trace.append("\n")
    TARVIK::Trace.append(args.map { |obj| "#{indent}#{obj}" }.join("\n"))
  end

  def putz(*args)
    puts(*args)
  end

  # Printing from tick every 6, 60 or 600 ticks keeps a per-tick value readable.
  def puts6(*args)
    puts(*args) if Kernel.tick_count % 6 == 0
  end

  def puts60(*args)
    puts(*args) if Kernel.tick_count % 60 == 0
  end

  def puts600(*args)
    puts(*args) if Kernel.tick_count % 600 == 0
  end

  def putz6(*args)
    puts6(*args)
  end

  def putz60(*args)
    puts60(*args)
  end

  def putz600(*args)
    puts600(*args)
  end

  def add_caller_to_puts!
    $puts_with_caller = true
  end

  def remove_caller_from_puts!
    $puts_with_caller = false
  end
end
