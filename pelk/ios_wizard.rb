# Builds, signs and installs an iOS app from the game: a development build
# onto a connected device, a production build ready for Apple's uploader.
# Everything it makes lives under tmp/ios below the engine's base
# directory; every tool runs through TARVIK::CommandRunner with each value
# single-quoted, so names from ios_metadata.txt stay single words.
class IOSWizard < Wizard
  include IOSWizardPlists

  DEVELOPER_PORTAL = "https://developer.apple.com/account"
  DEVELOPER_DOWNLOADS = "https://developer.apple.com/download/all/"
  MEMBERSHIP_PAGE = "https://developer.apple.com/account/#/membership"
  IDENTIFIERS_PAGE = "https://developer.apple.com/account/resources/identifiers/list"
  TRANSPORTER_STORE_PAGE = "https://apps.apple.com/app/transporter/id1450874784"
  HOMEBREW_SITE = "https://brew.sh"
  IOS_METADATA_FILE = "metadata/ios_metadata.txt"
  GAME_FOLDERS = ["app", "sounds", "sprites", "data", "fonts", "metadata"]
  SERVER_IP_FILE = "app/server_ip_address.txt"
  XCODE_TOOLS = "/Applications/Xcode.app/Contents/Developer"
  ACTOOL = XCODE_TOOLS + "/usr/bin/actool"
  CODESIGN_ALLOCATE = XCODE_TOOLS + "/Toolchains/XcodeDefault.xctoolchain/usr/bin/codesign_allocate"
  TRANSPORTER_APP = "/Applications/Transporter.app"
  XML_ESCAPES = { "&" => "&amp;", "<" => "&lt;", ">" => "&gt;", "\"" => "&quot;", "'" => "&apos;" }

  ENV_MESSAGE = ["* $wizards.ios.start needs to be provided an environment option.",
                 "** For development builds type: $wizards.ios.start env: :dev",
                 "** For production builds type: $wizards.ios.start env: :prod"]
  FILL_OUT_MESSAGE = ["* mygame/metadata/ios_metadata.txt needs to be filled out.",
                      "You need to update metadata/ios_metadata.txt with a valid teamid, appname, appid, devcert, and prodcert.",
                      "Instructions for where the values should come from are within metadata/ios_metadata.txt."]
  BAD_APP_NAME = ["* The appname in metadata/ios_metadata.txt cannot be used as a folder name.",
                  "It must not be empty and must not contain \"/\" or \"..\"."]
  NO_DEVICE = "* I couldn't find any connected devices. Connect your iOS device to your Mac and try again."
  TRANSPORTER_MESSAGE = "* To upload your app, Download Transporter from the App Store #{TRANSPORTER_STORE_PAGE}."

  IOS_METADATA_TEMPLATE = <<~TEMPLATE
    # teamid is the Team Id assigned to you, shown on the membership page of Apple's developer portal (#{MEMBERSHIP_PAGE}).
    teamid=
    # appid is the application identifier listed on the identifiers page of the portal (#{IDENTIFIERS_PAGE}).
    appid=
    # appname is the name shown under the app icon on the device; keep it under 10 characters.
    appname=
    # devcert is the NAME of your development certificate as Keychain Access displays it.
    devcert=
    # prodcert is the NAME of your distribution certificate as Keychain Access displays it.
    prodcert=
  TEMPLATE

  attr_reader :opts, :production, :team_identifier, :app_name, :app_id, :app_version, :certificate_name,
              :device_id, :provisioning_profile_path

  def initialize
    @opts = {}
    @production = false
  end

  # ------------------------------------------------------------------
  # Steps
  # ------------------------------------------------------------------

  def prerequisite_steps
    [:check_for_xcode, :check_for_brew, :check_for_certs]
  end

  def app_metadata_retrieval_steps
    [:determine_team_identifier, :determine_app_name, :determine_app_id]
  end

  def steps_development_build
    prerequisite_steps + [:check_for_device, :check_for_dev_profile] + app_metadata_retrieval_steps +
      [:determine_devcert, :clear_tmp_directory, :stage_app, :development_write_info_plist, :write_entitlements_plist,
       :compile_icons, :clear_payload_directory, :create_payload_directory_dev, :create_payload, :code_sign_payload,
       :create_ipa, :deploy]
  end

  def steps_production_build
    prerequisite_steps + [:check_for_distribution_profile, :determine_app_version] + app_metadata_retrieval_steps +
      [:determine_prodcert, :clear_tmp_directory, :stage_app, :production_write_info_plist, :write_entitlements_plist,
       :compile_icons, :clear_payload_directory, :create_payload_directory_prod, :create_payload, :code_sign_payload,
       :create_ipa, :print_publish_help]
  end

  def steps
    @steps || steps_development_build
  end

  def start(opts = nil)
    return refuse_in_production if production_build?

    opts = {} if opts.nil?
    @opts = opts.is_a?(Hash) ? opts : {}
    begin
      raise WizardException.new(*ENV_MESSAGE) unless opts.is_a?(Hash) && [:dev, :prod].include?(opts[:env])

      @production = opts[:env] == :prod
      @steps = @production ? steps_production_build : steps_development_build
      @certificate_name = nil
      @app_version = opts[:version]
      @app_version = "1.0" if !@production && @app_version.to_s.empty?
      init_wizard_status
      log_info "Starting iOS Wizard so we can deploy to your device."
      @start_at = Kernel.global_tick_count
      @steps.each do |step|
        log_info "Running step ~:#{step}~."
        @wizard_status[step][:result] = send(step) || :success
        log_info "Running step ~:#{step}~ complete."
      end
    rescue WizardException => e
      show_console_report(e)
      restart_prompt
    rescue Exception => e
      log_error e.message
      log e.__backtrace_to_org__
      restart_prompt
    ensure
      remove_server_ip_address
    end
    nil
  end

  def show_console_report(e)
    $console.log.clear
    $console.archived_log.clear
    rule = "=" * $console.console_text_width
    log rule
    e.console_primitives.each { |primitive| $console.add_primitive(primitive) }
    log rule
  end

  def restart_prompt
    init_wizard_status
    $console.set_command("$wizards.ios.start env: #{@opts[:env].inspect}")
  end

  def set_version(version)
    start(env: @opts[:env], version: version)
  end

  def restart
    init_wizard_status
    start
  end

  def set_app_name(name)
    @app_name = name
    start
  end

  def set_app_id(id)
    @app_id = id
    start
  end

  def set_dev_profile(path)
    @provisioning_profile_path = path
    log_info "I couldn't find a development profile at #{path}." unless $tarvik.read_file(path.to_s)
    start
  end

  # ------------------------------------------------------------------
  # Shell, paths and metadata
  # ------------------------------------------------------------------

  def sh(template, *values)
    command = TARVIK::CommandRunner.build(template, *values)
    log_info command.strip
    result = TARVIK::CommandRunner.current.run(command)
    output = result.output.to_s
    log_info output.split("\n").map(&:strip).join("\n") unless output.strip.empty?
    output
  end

  def cli_app_exist?(name)
    !sh("which %s", name).strip.empty?
  end

  def connected_devices
    sh("idevice_id -l").split("\n").map(&:strip).reject(&:empty?)
  end

  def relative_path
    $tarvik.get_base_dir.chomp("/")
  end

  def root_folder
    $tarvik.get_game_dir.chomp("/")
  end

  def tmp_directory
    relative_path + "/tmp/ios"
  end

  def app_path
    tmp_directory + "/" + @app_name.to_s + ".app"
  end

  def parse_key_values(text)
    values = {}
    text.to_s.split("\n").each do |line|
      stripped = line.strip
      next if stripped.empty? || stripped.start_with?("#")

      parts = line.split("=")
      values[parts[0].to_s.strip.to_sym] = parts[1].to_s.strip
    end
    values
  end

  def ios_metadata
    text = $tarvik.read_file(IOS_METADATA_FILE)
    if text.nil?
      $tarvik.write_file(IOS_METADATA_FILE, IOS_METADATA_TEMPLATE)
      text = $tarvik.read_file(IOS_METADATA_FILE)
    end
    parse_key_values(text)
  end

  def game_metadata
    parse_key_values($tarvik.read_file(metadata_file_path))
  end

  def app_version
    @app_version
  end

  def required_metadata(key)
    value = ios_metadata[key].to_s.strip
    raise WizardException.new(*FILL_OUT_MESSAGE) if value.empty?

    value
  end

  def xml_escape(value)
    TextEscape.escape(value, XML_ESCAPES)
  end

  def get_reserved_sprite(png)
    path = ".halvane/sprites/wizards/ios/" + png
    unless $tarvik.instance_variable_get(:@rcb_release_mode)
      path = "deploy_template/" + path
      $tarvik.reset_sprite(path)
    end
    log_error "png #{png} not found." unless $tarvik.read_file(path)
    path
  end

  def sprite(png, w, h)
    { w: w, h: h, path: get_reserved_sprite(png) }
  end

  # ------------------------------------------------------------------
  # Checks
  # ------------------------------------------------------------------

  def check_for_xcode
    return if cli_app_exist?("xcodebuild")

    raise WizardException.new("* You need Xcode to use $wizards.ios.start.",
                              sprite("xcode.png", 75, 75),
                              "** 1. Go to #{DEVELOPER_PORTAL} and register.",
                              "** 2. Download Xcode 11.3+ from #{DEVELOPER_DOWNLOADS}.",
                              "   NOTE: DO NOT install Xcode from the App Store. Use the link above.",
                              sprite("xcode-downloads.png", 700, 359),
                              "** 3. After installing. Open up Xcode to accept the EULA.")
  end

  def check_for_brew
    return if cli_app_exist?("brew")

    raise WizardException.new("* You need to install Brew.",
                              sprite("brew.png", 700, 388),
                              "** 1. Go to #{HOMEBREW_SITE}.",
                              "** 2. Copy the command that starts with `/bin/bash -c` on the site.",
                              "** 3. Open Terminal and run the command you copied from the website.",
                              sprite("terminal.png", 700, 99))
  end

  def check_for_certs
    log_info "Attempting to find certificates on your computer."
    @certificate_name = @production ? ios_metadata[:prodcert].to_s : ios_metadata[:devcert].to_s
    log_info "I will be using certificate: '#{@certificate_name}'."
  end

  def device_tool_missing(tool, png, w, h)
    raise WizardException.new("* It doesn't look like you have the libimobiledevice iOS protocol library installed.",
                              "** 1. Open Terminal.",
                              sprite("terminal.png", 700, 99),
                              "** 2. Run: `brew install #{tool}`.",
                              sprite(png, w, h))
  end

  def check_for_device
    log_info "Looking for device."
    device_tool_missing("libimobiledevice", "brew-install-libimobiledevice.png", 500, 93) unless cli_app_exist?("idevice_id")
    device_tool_missing("ideviceinstaller", "brew-install-ideviceinstaller.png", 500, 91) unless cli_app_exist?("ideviceinstaller")
    devices = connected_devices
    raise WizardException.new(NO_DEVICE) if devices.empty?

    @device_id = devices[0]
    log_info "I will be using device with UUID #{@device_id}"
  end

  def check_for_dev_profile
    check_for_profile("development.mobileprovision")
  end

  def check_for_distribution_profile
    check_for_profile("distribution.mobileprovision")
  end

  def check_for_profile(file_name)
    @provisioning_profile_path = "profiles/" + file_name
    return if $tarvik.read_file(@provisioning_profile_path)

    profiles = relative_path + "/profiles"
    sh("mkdir -p %s", profiles)
    open_with_desktop(profiles)
    sh("echo %s > %s", "Download the mobile provisioning profile and place it here with the name #{file_name}",
       profiles + "/README.txt")
    raise WizardException.new("* I didn't find a mobile provision.",
                              "** 1. Go to #{DEVELOPER_PORTAL} and click \"Certificates, IDs & Profiles\".",
                              "** 2. Add an App Identifier.",
                              "** 3. Select the App IDs option from the list.",
                              sprite("identifiers.png", 700, 75),
                              "** 4. Add your Device next. You can use idevice_id -l to get the UUID of your device.",
                              sprite("device-link.png", 365, 69),
                              "** 5. Create a Profile. Associate your certs, id, and device.",
                              sprite("profiles.png", 300, 122),
                              "** 6. Download the mobile provision and save it to 'profiles/#{file_name}'.",
                              sprite("profiles-folder.png", 200, 124))
  end

  # ------------------------------------------------------------------
  # Metadata
  # ------------------------------------------------------------------

  def determine_app_version
    log_info "Attempting to retrieve App Version from metadata/ios_metadata.txt."
    @app_version = ios_metadata[:version].to_s.strip
    return unless @app_version.empty?

    log_info "Not found. Attempting to retrieve App Version from metadata/game_metadata.txt."
    @app_version = game_metadata[:version].to_s.strip
  end

  def determine_team_identifier
    @team_identifier = required_metadata(:teamid)
    log_info "Team Identifer is: #{@team_identifier}"
  end

  # The name becomes a folder below tmp/ios: it may not climb out of it.
  def determine_app_name
    @app_name = required_metadata(:appname)
    raise WizardException.new(*BAD_APP_NAME) if @app_name.include?("/") || @app_name.include?("..")

    log_info "App name is: #{@app_name}."
  end

  def determine_app_id
    @app_id = required_metadata(:appid)
    log_info "App Identifier is set to: #{@app_id}"
  end

  def determine_devcert
    @certificate_name = required_metadata(:devcert)
    log_info "Dev Certificate is set to: #{@certificate_name}"
  end

  def determine_prodcert
    @certificate_name = required_metadata(:prodcert)
    log_info "Production (Distribution) Certificate is set to: #{@certificate_name}"
  end

  # ------------------------------------------------------------------
  # Files
  # ------------------------------------------------------------------

  def clear_tmp_directory
    sh("rm -rf %s", tmp_directory)
  end

  # `cp -R SRC/. DST/` copies the contents: run twice, it does not nest a second copy.
  def stage_app
    log_info "Staging."
    sh("mkdir -p %s", tmp_directory)
    sh("mkdir -p %s", app_path)
    sh("cp -R %s %s", relative_path + "/halvane-ios.app/.", app_path + "/")
    sh("mv %s %s", app_path + "/Runtime", app_path + "/" + @app_name)
    GAME_FOLDERS.each do |folder|
      sh("cp -R %s %s", root_folder + "/" + folder + "/.", app_path + "/" + folder + "/")
    end
  end

  def development_write_info_plist
    write_info_plist(true)
  end

  def production_write_info_plist
    write_info_plist(false)
  end

  def write_info_plist(development)
    log_info "Adding Info.plist."
    text = info_plist_template(development)
    text = text.gsub(":app_name") { xml_escape(@app_name) }
    text = text.gsub(":app_id") { xml_escape(@app_id) }
    text = text.gsub(":app_version") { xml_escape(@app_version) }.strip
    $tarvik.write_file_root("tmp/ios/" + @app_name + ".app/Info.plist", text)
    $tarvik.write_file_root("tmp/ios/Info.txt", text)
  end

  def write_entitlements_plist
    text = entitlements_template.gsub(":app_id") { xml_escape("#{@team_identifier}.#{@app_id}") }.strip
    log_info "Creating Entitlements.plist"
    $tarvik.write_file_root("tmp/ios/Entitlements.plist", text)
    $tarvik.write_file_root("tmp/ios/Entitlements.txt", text)
    sh("/usr/bin/plutil -convert binary1 %s", tmp_directory + "/Entitlements.plist")
    sh("/usr/bin/plutil -convert xml1 %s", tmp_directory + "/Entitlements.plist")
  end

  def compile_icons
    sh("%s --output-format human-readable-text --notices --warnings --platform iphoneos " \
       "--minimum-deployment-target 10.3 --target-device iphone --target-device ipad --app-icon AppIcon " \
       "--output-partial-info-plist %s --compress-pngs --compile %s %s",
       ACTOOL, app_path + "/AssetCatalog-Info.plist", app_path, app_path + "/Assets.xcassets")
  end

  def clear_payload_directory
    sh("rm -f %s", tmp_directory + "/" + @app_name + ".ipa")
    GAME_FOLDERS.each { |folder| sh("rm -rf %s", app_path + "/" + folder) }
  end

  def create_payload_directory_dev
    ip = $tarvik.ffi_misc.get_local_ip_address.to_s.strip
    $tarvik.write_file(SERVER_IP_FILE, ip)
    @server_ip_written = true
    embed_profile
    clear_payload_directory
    stage_app
  end

  def create_payload_directory_prod
    sh("rm -f %s", root_folder + "/" + SERVER_IP_FILE)
    embed_profile
    stage_app
    sh("mkdir -p %s", app_path + "/metadata/")
    sh("touch %s", app_path + "/metadata/HALVANE_PRODUCTION_BUILD")
  end

  def embed_profile
    sh("cp %s %s", relative_path + "/" + @provisioning_profile_path.to_s, app_path + "/embedded.mobileprovision")
    sh("/usr/bin/plutil -convert binary1 %s", app_path + "/Info.plist")
  end

  # The device-only address must not ride along in a later package.
  def remove_server_ip_address
    return unless @server_ip_written

    @server_ip_written = false
    sh("rm -f %s", root_folder + "/" + SERVER_IP_FILE)
  end

  def create_payload
    payload = tmp_directory + "/ipa_root/Payload"
    sh("mkdir -p %s", payload)
    sh("cp -R %s %s", app_path, payload)
    sh("chmod -R 755 %s", payload)
  end

  def code_sign_payload
    log_info "Signing app with #{@certificate_name}."
    bundle = tmp_directory + "/ipa_root/Payload/" + @app_name + ".app"
    [bundle, bundle + "/" + @app_name].each do |target|
      sh("xattr -cr %s", target)
      sh("CODESIGN_ALLOCATE=%s /usr/bin/codesign -f -s %s --entitlements %s %s",
         CODESIGN_ALLOCATE, @certificate_name, tmp_directory + "/Entitlements.plist", target)
    end
  end

  # sh has no pushd: the script changes into the folder for zip alone.
  def create_ipa
    script = TARVIK::CommandRunner.build("cd %s && zip -q -r archive.zip Payload\n", tmp_directory + "/ipa_root/")
    $tarvik.write_file_root("tmp/ios/do_zip.sh", script)
    sh("sh %s", tmp_directory + "/do_zip.sh")
    sh("cp %s %s", tmp_directory + "/ipa_root/archive.zip", tmp_directory + "/" + @app_name + ".ipa")
  end

  def deploy
    sh("ideviceinstaller -i %s", tmp_directory + "/" + @app_name + ".ipa")
    log_info "Check your device!!"
  end

  def print_publish_help
    unless sh("ls %s", TRANSPORTER_APP).include?("Contents")
      open_with_desktop(TRANSPORTER_STORE_PAGE)
      $console.set_command("$wizards.ios.start env: #{@opts[:env].inspect}, version: #{@opts[:version].to_s.inspect}")
      raise WizardException.new(TRANSPORTER_MESSAGE)
    end

    artifacts = tmp_directory + "/intermediary_artifacts"
    sh("mkdir -p %s", artifacts)
    sh("mv %s %s", app_path, artifacts + "/")
    sh("mv %s %s", tmp_directory + "/do_zip.sh", artifacts)
    sh("mv %s %s", tmp_directory + "/Entitlements.plist", artifacts)
    sh("mv %s %s", tmp_directory + "/ipa_root", artifacts + "/")
    sh("open %s", TRANSPORTER_APP)
    sh("open %s", tmp_directory + "/")
  end
end
