# `exit` and `exit!` end the run the way a quit does. The game's code runs
# on the simulation thread while the main thread draws: the VM's own `exit`
# ended the process from there, running the process's exit handlers (the
# GL driver's among them) under the renderer, which now and then crashed the
# program or lost the status asked for. Here they raise SystemExit instead,
# as Ruby does, and what the game's code is run by (the loader of its files,
# the tick, the console) hands it to the runtime, which asks the host to quit
# with its status. `ensure` runs as it unwinds, for `exit!` too: the VM has
# no way past it that would leave it usable for the orderly shutdown.
class SystemExit < Exception
  attr_reader :status

  # SystemExit.new, SystemExit.new(3), SystemExit.new(false, "why"),
  # SystemExit.new("why"): status 0 unless given.
  def initialize(*args)
    status = args.empty? || args.first.is_a?(String) ? 0 : args.shift
    @status = SystemExit.status_code(status)
    super(args.empty? ? "exit" : args.first)
  end

  def success?
    @status == 0
  end

  # true is 0, false is 1, an Integer is itself.
  def self.status_code(status)
    return 0 if status == true
    return 1 if status == false
    raise TypeError, "no implicit conversion of #{status.class} into Integer" unless status.is_a?(Integer)

    status
  end
end

module Kernel
  def exit(status = true)
    raise SystemExit.new(SystemExit.status_code(status), "exit")
  end

  # Ruby's `exit!` fails by default.
  def exit!(status = false)
    raise SystemExit.new(SystemExit.status_code(status), "exit!")
  end
end
