eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))
eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "console_recorder.rb")))

# The files a test needs on the real disk: the base directory (the engine's
# folder with the prebuilt app template) and the game directory. Writes
# below the base directory land there for real, so the shell steps find them.
class DiskFfiFile < FakeFfiFile
  attr_reader :base, :game

  def initialize(base, game, files = {})
    super(files)
    @base = base
    @game = game
  end

  def get_base_dir
    @base
  end

  def get_game_dir
    @game
  end

  def write_root(path, data)
    @writes << [:write_root, path, data]
    @root[path] = data
    DiskFfiFile.write(@base + "/" + path, data)
    true
  end

  def write(path, data)
    super
    DiskFfiFile.write(@game + "/" + path, data)
    true
  end

  def self.write(full_path, data)
    `#{TARVIK::CommandRunner.build("mkdir -p %s", File.dirname(full_path))}`
    File.open(full_path, "w") { |f| f.write(data) }
  end
end

module IOSFixture
  # Each character a shell treats specially, the single quote the quoting itself uses among them.
  HOSTILE_CERT = "x\"; touch P1; \"$(touch P2)'; touch P3; 'end"
  IOS_METADATA = "# a comment\nteamid=TEAM1\nappid=org.example.Rocket & Co\nappname=Rocket\n" \
                 "devcert=#{HOSTILE_CERT}\nprodcert=#{HOSTILE_CERT}\n"

  def self.scratch
    `mktemp -d /tmp/halvane_ios.XXXXXX`.strip
  end

  # Every tool answers as a Mac with a device would.
  def self.mac_answers
    [["which ", "/usr/local/bin/tool\n"], ["idevice_id -l", "00008030-001A\n\n"],
     ["ls '/Applications/Transporter.app'", "Contents\n"]]
  end
end

class IOSWizardTest < HvTest
  def setup_wizard(files: {}, answers: IOSFixture.mac_answers, platform: "Mac OS X", production: false)
    @rt = RuntimeFixture.create(files: files, platform: platform, production: production, argv: "halvane games/rocket")
    @rt.ffi_misc.define_singleton_method(:get_local_ip_address) { " 192.0.2.7\n" }
    $console = ConsoleRecorder.new
    @recorder = answers && TARVIK::CommandRecorder.new(answers)
    TARVIK::CommandRunner.current = @recorder
    IOSWizard.new
  end

  def teardown_runner
    TARVIK::CommandRunner.current = nil
  end

  def build_files(profile)
    { "metadata/ios_metadata.txt" => IOSFixture::IOS_METADATA, "profiles/#{profile}.mobileprovision" => "profile",
      "metadata/game_metadata.txt" => "devid=me\nversion=2.5\n" }
  end

  DEV_COMMANDS = [
    "which 'xcodebuild'",
    "which 'brew'",
    "which 'idevice_id'",
    "which 'ideviceinstaller'",
    "idevice_id -l",
    "rm -rf '/base/tmp/ios'",
    "mkdir -p '/base/tmp/ios'",
    "mkdir -p '/base/tmp/ios/Rocket.app'",
    "cp -R '/base/halvane-ios.app/.' '/base/tmp/ios/Rocket.app/'",
    "mv '/base/tmp/ios/Rocket.app/Runtime' '/base/tmp/ios/Rocket.app/Rocket'",
    "cp -R '/games/mine/app/.' '/base/tmp/ios/Rocket.app/app/'",
    "cp -R '/games/mine/sounds/.' '/base/tmp/ios/Rocket.app/sounds/'",
    "cp -R '/games/mine/sprites/.' '/base/tmp/ios/Rocket.app/sprites/'",
    "cp -R '/games/mine/data/.' '/base/tmp/ios/Rocket.app/data/'",
    "cp -R '/games/mine/fonts/.' '/base/tmp/ios/Rocket.app/fonts/'",
    "cp -R '/games/mine/metadata/.' '/base/tmp/ios/Rocket.app/metadata/'",
    "/usr/bin/plutil -convert binary1 '/base/tmp/ios/Entitlements.plist'",
    "/usr/bin/plutil -convert xml1 '/base/tmp/ios/Entitlements.plist'",
    "'/Applications/Xcode.app/Contents/Developer/usr/bin/actool' --output-format human-readable-text --notices --warnings --platform iphoneos --minimum-deployment-target 10.3 --target-device iphone --target-device ipad --app-icon AppIcon --output-partial-info-plist '/base/tmp/ios/Rocket.app/AssetCatalog-Info.plist' --compress-pngs --compile '/base/tmp/ios/Rocket.app' '/base/tmp/ios/Rocket.app/Assets.xcassets'",
    "rm -f '/base/tmp/ios/Rocket.ipa'",
    "rm -rf '/base/tmp/ios/Rocket.app/app'",
    "rm -rf '/base/tmp/ios/Rocket.app/sounds'",
    "rm -rf '/base/tmp/ios/Rocket.app/sprites'",
    "rm -rf '/base/tmp/ios/Rocket.app/data'",
    "rm -rf '/base/tmp/ios/Rocket.app/fonts'",
    "rm -rf '/base/tmp/ios/Rocket.app/metadata'",
    "cp '/base/profiles/development.mobileprovision' '/base/tmp/ios/Rocket.app/embedded.mobileprovision'",
    "/usr/bin/plutil -convert binary1 '/base/tmp/ios/Rocket.app/Info.plist'",
    "rm -f '/base/tmp/ios/Rocket.ipa'",
    "rm -rf '/base/tmp/ios/Rocket.app/app'",
    "rm -rf '/base/tmp/ios/Rocket.app/sounds'",
    "rm -rf '/base/tmp/ios/Rocket.app/sprites'",
    "rm -rf '/base/tmp/ios/Rocket.app/data'",
    "rm -rf '/base/tmp/ios/Rocket.app/fonts'",
    "rm -rf '/base/tmp/ios/Rocket.app/metadata'",
    "mkdir -p '/base/tmp/ios'",
    "mkdir -p '/base/tmp/ios/Rocket.app'",
    "cp -R '/base/halvane-ios.app/.' '/base/tmp/ios/Rocket.app/'",
    "mv '/base/tmp/ios/Rocket.app/Runtime' '/base/tmp/ios/Rocket.app/Rocket'",
    "cp -R '/games/mine/app/.' '/base/tmp/ios/Rocket.app/app/'",
    "cp -R '/games/mine/sounds/.' '/base/tmp/ios/Rocket.app/sounds/'",
    "cp -R '/games/mine/sprites/.' '/base/tmp/ios/Rocket.app/sprites/'",
    "cp -R '/games/mine/data/.' '/base/tmp/ios/Rocket.app/data/'",
    "cp -R '/games/mine/fonts/.' '/base/tmp/ios/Rocket.app/fonts/'",
    "cp -R '/games/mine/metadata/.' '/base/tmp/ios/Rocket.app/metadata/'",
    "mkdir -p '/base/tmp/ios/ipa_root/Payload'",
    "cp -R '/base/tmp/ios/Rocket.app' '/base/tmp/ios/ipa_root/Payload'",
    "chmod -R 755 '/base/tmp/ios/ipa_root/Payload'",
    "xattr -cr '/base/tmp/ios/ipa_root/Payload/Rocket.app'",
    "CODESIGN_ALLOCATE='/Applications/Xcode.app/Contents/Developer/Toolchains/XcodeDefault.xctoolchain/usr/bin/codesign_allocate' /usr/bin/codesign -f -s 'x\"; touch P1; \"$(touch P2)'\\''; touch P3; '\\''end' --entitlements '/base/tmp/ios/Entitlements.plist' '/base/tmp/ios/ipa_root/Payload/Rocket.app'",
    "xattr -cr '/base/tmp/ios/ipa_root/Payload/Rocket.app/Rocket'",
    "CODESIGN_ALLOCATE='/Applications/Xcode.app/Contents/Developer/Toolchains/XcodeDefault.xctoolchain/usr/bin/codesign_allocate' /usr/bin/codesign -f -s 'x\"; touch P1; \"$(touch P2)'\\''; touch P3; '\\''end' --entitlements '/base/tmp/ios/Entitlements.plist' '/base/tmp/ios/ipa_root/Payload/Rocket.app/Rocket'",
    "sh '/base/tmp/ios/do_zip.sh'",
    "cp '/base/tmp/ios/ipa_root/archive.zip' '/base/tmp/ios/Rocket.ipa'",
    "ideviceinstaller -i '/base/tmp/ios/Rocket.ipa'",
    "rm -f '/games/mine/app/server_ip_address.txt'",
  ]

  PROD_COMMANDS = [
    "which 'xcodebuild'",
    "which 'brew'",
    "rm -rf '/base/tmp/ios'",
    "mkdir -p '/base/tmp/ios'",
    "mkdir -p '/base/tmp/ios/Rocket.app'",
    "cp -R '/base/halvane-ios.app/.' '/base/tmp/ios/Rocket.app/'",
    "mv '/base/tmp/ios/Rocket.app/Runtime' '/base/tmp/ios/Rocket.app/Rocket'",
    "cp -R '/games/mine/app/.' '/base/tmp/ios/Rocket.app/app/'",
    "cp -R '/games/mine/sounds/.' '/base/tmp/ios/Rocket.app/sounds/'",
    "cp -R '/games/mine/sprites/.' '/base/tmp/ios/Rocket.app/sprites/'",
    "cp -R '/games/mine/data/.' '/base/tmp/ios/Rocket.app/data/'",
    "cp -R '/games/mine/fonts/.' '/base/tmp/ios/Rocket.app/fonts/'",
    "cp -R '/games/mine/metadata/.' '/base/tmp/ios/Rocket.app/metadata/'",
    "/usr/bin/plutil -convert binary1 '/base/tmp/ios/Entitlements.plist'",
    "/usr/bin/plutil -convert xml1 '/base/tmp/ios/Entitlements.plist'",
    "'/Applications/Xcode.app/Contents/Developer/usr/bin/actool' --output-format human-readable-text --notices --warnings --platform iphoneos --minimum-deployment-target 10.3 --target-device iphone --target-device ipad --app-icon AppIcon --output-partial-info-plist '/base/tmp/ios/Rocket.app/AssetCatalog-Info.plist' --compress-pngs --compile '/base/tmp/ios/Rocket.app' '/base/tmp/ios/Rocket.app/Assets.xcassets'",
    "rm -f '/base/tmp/ios/Rocket.ipa'",
    "rm -rf '/base/tmp/ios/Rocket.app/app'",
    "rm -rf '/base/tmp/ios/Rocket.app/sounds'",
    "rm -rf '/base/tmp/ios/Rocket.app/sprites'",
    "rm -rf '/base/tmp/ios/Rocket.app/data'",
    "rm -rf '/base/tmp/ios/Rocket.app/fonts'",
    "rm -rf '/base/tmp/ios/Rocket.app/metadata'",
    "rm -f '/games/mine/app/server_ip_address.txt'",
    "cp '/base/profiles/distribution.mobileprovision' '/base/tmp/ios/Rocket.app/embedded.mobileprovision'",
    "/usr/bin/plutil -convert binary1 '/base/tmp/ios/Rocket.app/Info.plist'",
    "mkdir -p '/base/tmp/ios'",
    "mkdir -p '/base/tmp/ios/Rocket.app'",
    "cp -R '/base/halvane-ios.app/.' '/base/tmp/ios/Rocket.app/'",
    "mv '/base/tmp/ios/Rocket.app/Runtime' '/base/tmp/ios/Rocket.app/Rocket'",
    "cp -R '/games/mine/app/.' '/base/tmp/ios/Rocket.app/app/'",
    "cp -R '/games/mine/sounds/.' '/base/tmp/ios/Rocket.app/sounds/'",
    "cp -R '/games/mine/sprites/.' '/base/tmp/ios/Rocket.app/sprites/'",
    "cp -R '/games/mine/data/.' '/base/tmp/ios/Rocket.app/data/'",
    "cp -R '/games/mine/fonts/.' '/base/tmp/ios/Rocket.app/fonts/'",
    "cp -R '/games/mine/metadata/.' '/base/tmp/ios/Rocket.app/metadata/'",
    "mkdir -p '/base/tmp/ios/Rocket.app/metadata/'",
    "touch '/base/tmp/ios/Rocket.app/metadata/HALVANE_PRODUCTION_BUILD'",
    "mkdir -p '/base/tmp/ios/ipa_root/Payload'",
    "cp -R '/base/tmp/ios/Rocket.app' '/base/tmp/ios/ipa_root/Payload'",
    "chmod -R 755 '/base/tmp/ios/ipa_root/Payload'",
    "xattr -cr '/base/tmp/ios/ipa_root/Payload/Rocket.app'",
    "CODESIGN_ALLOCATE='/Applications/Xcode.app/Contents/Developer/Toolchains/XcodeDefault.xctoolchain/usr/bin/codesign_allocate' /usr/bin/codesign -f -s 'x\"; touch P1; \"$(touch P2)'\\''; touch P3; '\\''end' --entitlements '/base/tmp/ios/Entitlements.plist' '/base/tmp/ios/ipa_root/Payload/Rocket.app'",
    "xattr -cr '/base/tmp/ios/ipa_root/Payload/Rocket.app/Rocket'",
    "CODESIGN_ALLOCATE='/Applications/Xcode.app/Contents/Developer/Toolchains/XcodeDefault.xctoolchain/usr/bin/codesign_allocate' /usr/bin/codesign -f -s 'x\"; touch P1; \"$(touch P2)'\\''; touch P3; '\\''end' --entitlements '/base/tmp/ios/Entitlements.plist' '/base/tmp/ios/ipa_root/Payload/Rocket.app/Rocket'",
    "sh '/base/tmp/ios/do_zip.sh'",
    "cp '/base/tmp/ios/ipa_root/archive.zip' '/base/tmp/ios/Rocket.ipa'",
    "ls '/Applications/Transporter.app'",
    "mkdir -p '/base/tmp/ios/intermediary_artifacts'",
    "mv '/base/tmp/ios/Rocket.app' '/base/tmp/ios/intermediary_artifacts/'",
    "mv '/base/tmp/ios/do_zip.sh' '/base/tmp/ios/intermediary_artifacts'",
    "mv '/base/tmp/ios/Entitlements.plist' '/base/tmp/ios/intermediary_artifacts'",
    "mv '/base/tmp/ios/ipa_root' '/base/tmp/ios/intermediary_artifacts/'",
    "open '/Applications/Transporter.app'",
    "open '/base/tmp/ios/'",
  ]

  def test_development_build_against_the_golden_commands
    wizard = setup_wizard(files: build_files("development"))
    wizard.start(env: :dev)
    assert_equal DEV_COMMANDS, @recorder.commands
  ensure
    teardown_runner
  end

  def test_production_build_against_the_golden_commands
    wizard = setup_wizard(files: build_files("distribution"))
    wizard.start(env: :prod, version: "9.9")
    assert_equal PROD_COMMANDS, @recorder.commands
    plist = @rt.ffi_file.root["tmp/ios/Rocket.app/Info.plist"]
    assert plist.include?("<key>CFBundleVersion</key>\n                <string>2.5</string>"), "the version option is ignored"
    assert !plist.include?("NSAppTransportSecurity")
    assert @rt.ffi_file.root["tmp/ios/Entitlements.plist"].include?("<key>beta-reports-active</key>")
    assert_nil @rt.ffi_file.files["app/server_ip_address.txt"]
    assert_equal [], $console.commands
  ensure
    teardown_runner
  end

  def test_development_build_files
    wizard = setup_wizard(files: build_files("development"))
    wizard.start(env: :dev)
    root = @rt.ffi_file.root
    plist = root["tmp/ios/Rocket.app/Info.plist"]
    assert plist.include?("<string>org.example.Rocket &amp; Co</string>"), plist
    assert plist.include?("<key>CFBundleShortVersionString</key>\n                <string>1.0</string>")
    assert plist.include?("<key>NSAppTransportSecurity</key>")
    assert_equal plist, root["tmp/ios/Info.txt"]
    assert root["tmp/ios/Entitlements.plist"].include?("<string>TEAM1.org.example.Rocket &amp; Co</string>")
    assert_equal "cd '/base/tmp/ios/ipa_root/' && zip -q -r archive.zip Payload\n", root["tmp/ios/do_zip.sh"]
    assert_equal "192.0.2.7", @rt.ffi_file.files["app/server_ip_address.txt"]
    assert_equal "rm -f '/games/mine/app/server_ip_address.txt'", @recorder.commands.last, "the address goes after the build"
    assert @rt.ffi_misc.texts.include?("* INFO: Check your device!!")
    assert_equal [], $console.commands
    assert_equal :success, wizard.wizard_status[:deploy][:result]
  ensure
    teardown_runner
  end

  # sh itself splits every recorded command: the certificate name stays one
  # word, and nothing in it runs.
  def test_a_real_shell_keeps_a_hostile_name_one_argument
    [[:dev, "development"], [:prod, "distribution"]].each do |env, profile|
      wizard = setup_wizard(files: build_files(profile))
      wizard.start(env: env)
      scratch = IOSFixture.scratch
      signing = 0
      @recorder.commands.each do |command|
        script = "cd '#{scratch}' && set -- #{command} && for a in \"$@\"; do printf '%s\\n' \"<$a>\"; done"
        File.open(scratch + "/split.sh", "w") { |f| f.write(script) }
        words = `sh '#{scratch}/split.sh' 2>&1`.split("\n").map { |w| w[1..-2] }
        next unless command.include?("codesign -f")

        signing += 1
        assert_equal 8, words.length, words.inspect
        assert_equal ["/usr/bin/codesign", "-f", "-s", IOSFixture::HOSTILE_CERT], words[1, 4], words.inspect
      end
      assert_equal 2, signing
      listing = `ls -A '#{scratch}'`.split("\n")
      assert_equal ["split.sh"], listing, "no file was created by a value"
      `rm -rf '#{scratch}'`
    end
    assert !File.exist?("P1") && !File.exist?("P2") && !File.exist?("P3")
  ensure
    teardown_runner
  end

  # On Linux the real `which` finds no Xcode: the wizard stops at its first
  # check with the instructions and builds nothing.
  def test_linux_stops_at_the_xcode_check
    wizard = setup_wizard(files: build_files("development"), answers: nil, platform: "Linux")
    wizard.start(env: :dev)
    assert_equal ["* You need Xcode to use $wizards.ios.start."], $console.primitives[0, 1]
    assert_equal({ w: 75, h: 75, path: ".halvane/sprites/wizards/ios/xcode.png" }, $console.primitives[1])
    assert_equal 7, $console.primitives.length
    assert_equal ["$wizards.ios.start env: :dev"], $console.commands
    assert_equal [], $console.log, "the log was cleared for the report"
    assert_equal 2, @rt.ffi_misc.texts.count("=" * 20), "a rule as wide as the console above and below it"
    assert_equal [], $console.archived_log
    assert_equal [], @rt.ffi_file.writes.select { |w| w[1].to_s.start_with?("tmp/") }
    assert_equal :not_started, wizard.wizard_status[:check_for_xcode][:result]
  ensure
    teardown_runner
  end

  def test_environment_and_app_name_refusals
    wizard = setup_wizard(files: build_files("development"))
    [[nil, "$wizards.ios.start env: nil"], [{ env: :staging }, "$wizards.ios.start env: :staging"],
     ["dev", "$wizards.ios.start env: nil"]].each do |opts, prompt|
      $console = ConsoleRecorder.new
      wizard.start(opts)
      assert_equal IOSWizard::ENV_MESSAGE, $console.primitives
      assert_equal [prompt], $console.commands
    end
    [["../x", IOSWizard::BAD_APP_NAME], ["a/b", IOSWizard::BAD_APP_NAME], ["", IOSWizard::FILL_OUT_MESSAGE]].each do |name, message|
      wizard = setup_wizard(files: build_files("development").merge("metadata/ios_metadata.txt" => "teamid=T\nappid=a\nappname=#{name}\ndevcert=c\n"))
      wizard.start(env: :dev)
      assert_equal message, $console.primitives, name
      assert !@recorder.commands.any? { |c| c.start_with?("rm") || c.start_with?("mkdir") }, @recorder.commands.inspect
    end
  ensure
    teardown_runner
  end

  def test_a_missing_metadata_file_is_created_and_asks_to_be_filled
    wizard = setup_wizard(files: { "profiles/development.mobileprovision" => "p" })
    wizard.start(env: :dev)
    assert_equal IOSWizard::FILL_OUT_MESSAGE, $console.primitives
    template = @rt.ffi_file.files["metadata/ios_metadata.txt"]
    assert_equal ["teamid=", "appid=", "appname=", "devcert=", "prodcert="], template.split("\n").reject { |l| l.start_with?("#") }
  ensure
    teardown_runner
  end

  def test_a_failing_command_does_not_stop_the_build_and_production_refuses
    answers = [["cp -R '/games/mine/sounds/.'", "cp: cannot stat '/games/mine/sounds/.': No such file or directory\n", 1]] +
              IOSFixture.mac_answers
    wizard = setup_wizard(files: build_files("development"), answers: answers)
    wizard.start(env: :dev)
    assert_equal DEV_COMMANDS, @recorder.commands
    assert @rt.ffi_misc.texts.include?("* INFO: cp: cannot stat '/games/mine/sounds/.': No such file or directory")

    wizard = setup_wizard(files: build_files("development"), production: true)
    wizard.start(env: :dev)
    assert_equal [], @recorder.commands
    assert @rt.ffi_misc.texts.include?("* ERROR: " + Wizard::PRODUCTION_REFUSAL)
  ensure
    teardown_runner
  end

  def test_missing_transporter_opens_its_page_and_asks_to_start_again
    answers = [["ls '/Applications/Transporter.app'", "ls: cannot access\n", 2]] + IOSFixture.mac_answers
    wizard = setup_wizard(files: build_files("distribution"), answers: answers)
    wizard.start(env: :prod, version: "3.0")
    assert_equal [IOSWizard::TRANSPORTER_MESSAGE], $console.primitives
    assert_equal ["$wizards.ios.start env: :prod, version: \"3.0\"", "$wizards.ios.start env: :prod"], $console.commands
    assert_equal ["ls '/Applications/Transporter.app'", "open '#{IOSWizard::TRANSPORTER_STORE_PAGE}'"],
                 @recorder.commands[-2, 2], "the store page opens through the runner"
  ensure
    teardown_runner
  end

  def test_setters_start_again
    wizard = setup_wizard(files: build_files("development"))
    wizard.start(env: :dev)
    wizard.set_version("3.1")
    assert @rt.ffi_file.root["tmp/ios/Rocket.app/Info.plist"].include?("<string>3.1</string>")
    assert_equal "3.1", wizard.app_version
    [[:set_app_name, "Other"], [:set_app_id, "org.x"], [:set_dev_profile, "profiles/none.mobileprovision"], [:restart]].each do |setter, *value|
      $console = ConsoleRecorder.new
      wizard.send(setter, *value)
      assert_equal IOSWizard::ENV_MESSAGE, $console.primitives, setter.to_s
      assert_equal ["$wizards.ios.start env: nil"], $console.commands
    end
    assert @rt.ffi_misc.texts.include?("* INFO: I couldn't find a development profile at profiles/none.mobileprovision.")
  ensure
    teardown_runner
  end

  # The file and zip steps for real, with the real shell, against a fake
  # app template and game; everything lands below the base directory.
  def test_file_and_zip_steps_for_real
    scratch = IOSFixture.scratch
    base = scratch + "/engine"
    game = scratch + "/game"
    DiskFfiFile.write(base + "/halvane-ios.app/Runtime", "binary")
    DiskFfiFile.write(base + "/halvane-ios.app/Assets.xcassets/Contents.json", "{}")
    DiskFfiFile.write(base + "/profiles/development.mobileprovision", "profile")
    DiskFfiFile.write(game + "/app/main.rb", "def tick args; end\n")
    DiskFfiFile.write(game + "/sprites/ship.png", "png")
    DiskFfiFile.write(game + "/metadata/game_metadata.txt", "devid=me\n")
    wizard = setup_wizard(answers: nil, platform: "Linux")
    disk = DiskFfiFile.new(base, game, { "profiles/development.mobileprovision" => "profile" })
    @rt.instance_variable_set(:@ffi_file, disk)
    name = "R&D <\"'>"
    { :@app_name => name, :@app_id => "org.example.rd", :@app_version => "1.0", :@team_identifier => "T",
      :@provisioning_profile_path => "profiles/development.mobileprovision", :@certificate_name => "c" }.each do |k, v|
      wizard.instance_variable_set(k, v)
    end
    app = base + "/tmp/ios/" + name + ".app"

    wizard.clear_tmp_directory
    wizard.stage_app
    wizard.stage_app
    wizard.development_write_info_plist
    wizard.write_entitlements_plist
    wizard.create_payload_directory_dev
    assert File.exist?(game + "/app/server_ip_address.txt")
    wizard.create_payload
    wizard.create_ipa
    wizard.remove_server_ip_address
    assert !File.exist?(game + "/app/server_ip_address.txt"), "the address file is gone after the build"

    ipa = TARVIK::CommandRunner.build("unzip -l %s", base + "/tmp/ios/" + name + ".ipa")
    names = `#{ipa}`.split("\n").map { |l| l.split(" ", 4)[3] }.compact
    expected = ["app/main.rb", "sprites/ship.png", "metadata/game_metadata.txt", "Info.plist", "embedded.mobileprovision",
                "Assets.xcassets/Contents.json", name].map { |n| "Payload/#{name}.app/#{n}" }
    expected.each { |n| assert names.include?(n), "#{n} missing from #{names.inspect}" }
    assert !names.any? { |n| n.include?("halvane-ios.app") || n.include?("/app/app/") }, names.inspect

    lint = lambda { |path| `#{TARVIK::CommandRunner.build("xmllint --noout %s 2>&1", path)}` }
    assert_equal "", lint.call(app + "/Info.plist")
    assert_equal "", lint.call(base + "/tmp/ios/Entitlements.plist")
    wizard.instance_variable_set(:@production, true)
    wizard.production_write_info_plist
    wizard.write_entitlements_plist
    assert_equal "", lint.call(app + "/Info.plist")
    assert_equal "", lint.call(base + "/tmp/ios/Entitlements.plist")
    made = `cd '#{base}' && find . -type f | sort`.split("\n").reject { |f| f.start_with?("./tmp/ios/") }
    assert_equal ["./halvane-ios.app/Assets.xcassets/Contents.json", "./halvane-ios.app/Runtime",
                  "./profiles/development.mobileprovision"], made, "nothing outside tmp/ios"
    assert !File.exist?("tmp/ios"), "nothing in the working directory"
  ensure
    teardown_runner
    `rm -rf '#{scratch}'` if scratch
  end
end
