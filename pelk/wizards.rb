# What the packaging wizards share: the game metadata read by key, the
# step status, the refusal to run inside a shipped game, and the one way
# they start outside tools (TARVIK::CommandRunner).
class Wizard
  METADATA_KEYS = { dev_id: "devid", dev_title: "devtitle", game_id: "gameid", game_title: "gametitle",
                    version: "version", icon: "icon" }
  PRODUCTION_REFUSAL = "The deployment wizards do not run in a production build."

  def metadata_file_path
    "metadata/game_metadata.txt"
  end

  # Lines end at LF or CR, as the engine's own metadata reader has them.
  def metadata_lines(text)
    text.to_s.split("\n", -1).flat_map { |line| line.split("\r", -1) }
  end

  # "key=value" with the key compared ignoring case; a later line wins. A
  # commented line ("#devid=me") only offers its value when no line sets the key.
  def parse_metadata(text)
    active = {}
    commented = {}
    metadata_lines(text).each do |line|
      next unless line.include?("=")

      key, value = line.split("=", 2)
      key = key.strip.downcase
      value = value.to_s.strip
      if key.start_with?("#")
        bare = key.delete("#").strip
        commented[bare] = value unless commented.key?(bare)
      else
        active[key] = value
      end
    end
    METADATA_KEYS.map { |name, key| [name, active[key] || commented[key] || ""] }.to_h
  end

  def get_metadata
    text = $tarvik.read_file(metadata_file_path)
    if text.nil?
      write_blank_metadata
      text = $tarvik.read_file(metadata_file_path)
    end
    parse_metadata(text)
  end

  def init_wizard_status
    @wizard_status = {}
    steps.each_with_index do |step, i|
      @wizard_status[step] = { result: :not_started,
                               next_step: steps[i + 1],
                               previous_step: i == 0 ? nil : steps[i - 1] }
    end
    @wizard_status
  end

  def wizard_status
    @wizard_status
  end

  def production_build?
    $tarvik && $tarvik.production
  end

  # Logged past the production filter: a quiet refusal would look like a hang.
  def refuse_in_production
    $tarvik.log_error("* ERROR: " + PRODUCTION_REFUSAL)
    nil
  end

  # Runs `template` with each value single-quoted; returns the runner's result.
  def run_command(template, *values)
    TARVIK::CommandRunner.current.run(TARVIK::CommandRunner.build(template, *values))
  end

  # Opens an address or a folder with the desktop's own opener.
  def open_with_desktop(target)
    if $tarvik.platform?(:mac)
      run_command("open %s", target)
    elsif $tarvik.platform?(:linux)
      run_command("xdg-open %s", target)
    else
      $tarvik.openurl(target)
    end
  end
end

# A failure the developer has to act on: each argument is one console line
# (markup text) or a sprite Hash {w:, h:, path:} shown in the console.
class WizardException < Exception
  attr_accessor :console_primitives

  def initialize(*console_primitives)
    @console_primitives = console_primitives
    super(console_primitives.select { |p| p.is_a?(String) }.join("\n"))
  end
end

module TARVIK
  # `$wizards`: the iOS and the Itch wizard.
  class Wizards
    attr_accessor :ios, :itch

    def initialize
      @ios = IOSWizard.new
      @itch = ItchWizard.new
    end
  end
end
