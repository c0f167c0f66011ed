# Stands in for the console where a test needs to read what a tool put in
# the prompt and which primitives it showed. Loaded with:
#   eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "console_recorder.rb")))
class ConsoleRecorder
  attr_accessor :log, :archived_log
  attr_reader :commands, :primitives, :system_commands

  def initialize
    @log = ["Console ready."]
    @archived_log = ["older line"]
    @commands = []
    @primitives = []
    @system_commands = []
  end

  def set_command(command, show_reason = nil)
    @commands << command
  end

  def set_system_command(command, show_reason = nil)
    @system_commands << command
  end

  def add_primitive(obj)
    @primitives << obj
    nil
  end

  def add_text(obj, loglevel = -1)
    @log << obj.to_s
    nil
  end

  def console_text_width
    20
  end

  def last_command
    @commands.last
  end
end
