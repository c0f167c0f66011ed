# Packages the game for the Itch store with the separate "halvane-publish"
# tool. The developer confirms or edits the six metadata values one prompt
# at a time; the last one writes them into the game's metadata file.
class ItchWizard < Wizard
  DASHBOARD_HTTP = "http://itch.io/dashboard"
  DASHBOARD_HTTPS = "https://itch.io/dashboard"
  PACKAGING_TOOL = "halvane-publish"
  BLANK_METADATA = ["#devid=myname", "#devtitle=My Name", "#gameid=mygame", "#gametitle=My Game", "#version=0.1",
                    "#icon=metadata/icon.png"].join("\n")
  COMMENTED_DEFAULTS = { dev_id: "#devid=myname", dev_title: "#devtitle=My Name", game_id: "#gameid=gameid",
                         game_title: "#gametitle=Game Name", version: "#version=0.1",
                         icon: "#icon=metadata/icon.png" }
  PROMPTS = [
    [:dev_id, "* PROMPT: Please provide your username for Itch.", :set_dev_id, :need_dev_id],
    [:dev_title, "* PROMPT: Please provide developer's/company's name that you want displayed.", :set_dev_title,
     :need_dev_title],
    [:game_id, "* PROMPT: Please provide the id for you game. This is the id you specified when you set up a new game page on Itch.",
     :set_game_id, :need_game_id],
    [:game_title, "* PROMPT: Please provide the display name for your game. (This can include spaces)",
     :set_game_title, :need_game_title],
    [:version, "* PROMPT: Please provide the version for your game.", :set_version, :need_version],
    [:icon, "* PROMPT: Please provide icon path for your game.", :set_icon, :need_icon]
  ]
  LINE_BREAK_REFUSED = "A metadata value must stay on one line; %s was not changed."
  PACKAGING_FAILED = "%s did not finish (exit status %d). No package was built. " \
                     "halvane-publish is a separate tool: place it in %s."

  attr_reader :dev_id, :dev_title, :game_id, :game_title, :version, :icon

  def initialize
    reset
  end

  def steps
    [:check_metadata, :deploy]
  end

  def reset
    @dev_id = nil
    @dev_title = nil
    @game_id = nil
    @game_title = nil
    @version = nil
    @icon = nil
    init_wizard_status
    nil
  end

  def restart
    reset
    start
  end

  def start
    return refuse_in_production if production_build?

    log "================"
    log "* INFO: Starting Itch Wizard."
    @start_at = Kernel.global_tick_count
    steps.each do |step|
      begin
        log_info "Running Itch Wizard Step: ~$wizards.itch.#{step}~"
        result = send(step) || :success
        @wizard_status[step][:result] = result
        next if result == :success

        log_info "Exiting wizard. :#{result}"
        break
      rescue Exception => e
        log_error "Step #{step} failed."
        log_error e.message
        $console.set_command("$wizards.itch.start")
        break
      end
    end
    nil
  end

  PROMPTS.each do |name, _, setter, _|
    next if setter == :set_icon

    define_method(setter) do |value|
      store_value(name, value) && start
    end
  end

  def set_icon(value)
    return refuse_in_production if production_build?
    return unless store_value(:icon, value)

    write_metadata
    start
  end

  # A value with a line break would add a line of its own to the metadata file.
  def store_value(name, value)
    value = value.to_s
    if value.include?("\n") || value.include?("\r")
      log_error format(LINE_BREAK_REFUSED, name)
      $console.set_command("$wizards.itch.start")
      return false
    end
    instance_variable_set("@#{name}", value)
    true
  end

  def check_metadata
    text = $tarvik.read_file(metadata_file_path)
    if text.nil? || text.strip.empty?
      write_blank_metadata
      text = BLANK_METADATA
    end
    log "* INFO: Contents of #{metadata_file_path}:"
    log "#+begin_src txt"
    text.split("\n").each { |line| log "  #{line}" }
    log "#+end_src"

    values = get_metadata
    PROMPTS.each do |name, prompt, setter, result|
      next unless instance_variable_get("@#{name}").nil?

      log prompt
      $console.set_command("$wizards.itch.#{setter} #{values[name].inspect}")
      return result
    end
    :success
  end

  def write_blank_metadata
    $tarvik.write_file(metadata_file_path, BLANK_METADATA)
  end

  # The six keys are changed where they stand; every other line stays as it
  # was, a CR before a line's LF included.
  def write_metadata
    text = $tarvik.read_file(metadata_file_path).to_s
    lines = text.split("\n", -1)
    lines.pop if lines[-1] == ""
    METADATA_KEYS.each do |name, key|
      value = instance_variable_get("@#{name}")
      new_line = value.nil? ? COMMENTED_DEFAULTS[name] : "#{key}=#{value}"
      active = (0...lines.length).select { |i| metadata_key(lines[i]) == key }
      if !active.empty?
        active.each { |i| lines[i] = with_line_end(new_line, lines[i]) } unless value.nil?
      elsif (commented = (0...lines.length).find { |i| metadata_key(lines[i]).to_s.delete("#").strip == key })
        lines[commented] = with_line_end(new_line, lines[commented]) unless value.nil?
      else
        lines << new_line
      end
    end
    $tarvik.write_file(metadata_file_path, lines.join("\n") + "\n")
  end

  def with_line_end(new_line, old_line)
    old_line.end_with?("\r") ? new_line + "\r" : new_line
  end

  def metadata_key(line)
    return nil unless line.include?("=")

    line.split("=", 2)[0].strip.downcase
  end

  def package_command
    File.join($tarvik.get_base_dir, PACKAGING_TOOL)
  end

  def builds_directory
    File.join($tarvik.get_base_dir, "builds")
  end

  def deploy
    command = package_command
    log_info "* Running halvane-publish: #{command}"
    open_with_desktop(DASHBOARD_HTTP) if $tarvik.platform == "Mac OS X"
    run_command("rm -rf %s", builds_directory) if $tarvik.platform?(:mac)
    result = run_command("cd %s && %s --only-package", $tarvik.get_base_dir, command)
    unless result.success?
      log_error format(PACKAGING_FAILED, command, result.status, $tarvik.get_base_dir)
      log "#+begin_src"
      log result.output
      log "#+end_src"
      $console.set_command("$wizards.itch.start")
      return :packaging_failed
    end

    log builds_directory
    log "#+begin_src"
    log result.output
    log "#+end_src"
    if $tarvik.platform?(:mac)
      run_command("open %s", builds_directory + "/")
    elsif $tarvik.platform?(:windows)
      run_command("powershell \"ii .\"")
    end
    open_with_desktop(DASHBOARD_HTTPS)
    :success
  end
end
