eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))
eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "console_recorder.rb")))

class ItchWizardTest < HvTest
  METADATA = "metadata/game_metadata.txt"
  DEFAULT_GAME = File.read("mygame/metadata/game_metadata.txt")

  def setup_wizard(files, platform: "Linux", production: false, answers: [])
    @rt = RuntimeFixture.create(files: files, platform: platform, production: production)
    $console = ConsoleRecorder.new
    @recorder = TARVIK::CommandRecorder.new(answers)
    TARVIK::CommandRunner.current = @recorder
    ItchWizard.new
  end

  def teardown_runner
    TARVIK::CommandRunner.current = nil
  end

  # Confirms each prompt with the value the prompt offered, except where `edits` says otherwise.
  def walk_prompts(wizard, edits = {})
    6.times do
      command = $console.last_command
      setter = command.split(" ")[0].sub("$wizards.itch.", "")
      name = setter.sub("set_", "").to_sym
      value = edits.key?(name) ? edits[name] : Kernel.eval(command[(command.index(" ") + 1)..-1])
      wizard.send(setter, value)
    end
  end

  # Five metadata files: the first prompt offered and the file after the last answer.
  def test_five_metadata_files
    cases = [
      [nil, "$wizards.itch.set_dev_id \"myname\"", { dev_id: "ann" },
       "devid=ann\ndevtitle=My Name\ngameid=mygame\ngametitle=My Game\nversion=0.1\nicon=metadata/icon.png\n"],
      [DEFAULT_GAME, "$wizards.itch.set_dev_id \"halvane\"", { version: "0.2" },
       "# The bundled default game.\ndevid=halvane\ndevtitle=Halvane LLC\ngameid=mygame\ngametitle=My Game\n" \
       "version=0.2\nicon=metadata/icon.png\n"],
      ["DevID = Bo\r\nGAMETITLE=Rocket\r\ncompile_ruby=false\r\n", "$wizards.itch.set_dev_id \"Bo\"", {},
       "devid=Bo\r\ngametitle=Rocket\r\ncompile_ruby=false\r\ndevtitle=\ngameid=\nversion=\nicon=\n"],
      ["gameid=space\npackageid=org.me.space\n", "$wizards.itch.set_dev_id \"\"", { dev_id: "me", icon: "metadata/i.png" },
       "gameid=space\npackageid=org.me.space\ndevid=me\ndevtitle=\ngametitle=\nversion=\nicon=metadata/i.png\n"],
      ["#devid=old\ndevid=first\nx=1\ndevid=second\n", "$wizards.itch.set_dev_id \"second\"", { game_title: "Say \"hi\" $(touch P3)" },
       "#devid=old\ndevid=second\nx=1\ndevid=second\ndevtitle=\ngameid=\ngametitle=Say \"hi\" $(touch P3)\nversion=\nicon=\n"],
    ]
    cases.each do |text, first_prompt, edits, final|
      files = text ? { METADATA => text } : {}
      wizard = setup_wizard(files)
      wizard.start
      assert_equal first_prompt, $console.commands[0], text.inspect
      walk_prompts(wizard, edits)
      assert_equal final, @rt.read_file(METADATA), text.inspect
      assert_equal ["cd '/base' && '/base/halvane-publish' --only-package", "xdg-open 'https://itch.io/dashboard'"],
                   @recorder.commands, text.inspect
      assert_equal :success, wizard.wizard_status[:deploy][:result]
    end
  ensure
    teardown_runner
  end

  def test_prompt_values_are_ruby_literals_that_read_back
    wizard = setup_wizard({ METADATA => "devid=a\ndevtitle=Quote \" and \\ and \#{x}\n" })
    wizard.set_dev_id("a")
    line = $console.last_command
    assert line.start_with?("$wizards.itch.set_dev_title "), line
    assert_equal "Quote \" and \\ and \#{x}", Kernel.eval(line.sub("$wizards.itch.set_dev_title ", ""))
  ensure
    teardown_runner
  end

  def test_a_value_with_a_line_break_is_refused
    wizard = setup_wizard({ METADATA => "devid=a\n" })
    wizard.set_dev_id("a\ngameid=evil")
    assert_nil wizard.dev_id
    assert_equal ["$wizards.itch.start"], $console.commands
    assert @rt.ffi_misc.texts.any? { |t| t.include?("must stay on one line") }
    assert_equal "devid=a\n", @rt.read_file(METADATA)
  ensure
    teardown_runner
  end

  def test_a_missing_or_failing_packaging_tool_is_a_failure
    [127, 1].each do |status|
      wizard = setup_wizard({ METADATA => DEFAULT_GAME },
                            answers: [["cd ", "sh: 1: /base/halvane-publish: not found\n", status]])
      walk_prompts(wizard.tap(&:start))
      assert_equal :packaging_failed, wizard.wizard_status[:deploy][:result]
      texts = @rt.ffi_misc.texts
      assert texts.include?("* INFO: Exiting wizard. :packaging_failed"), texts.inspect
      assert texts.any? { |t| t.include?("halvane-publish did not finish (exit status #{status})") }, texts.inspect
      assert_equal 1, @recorder.commands.length, "the dashboard is not opened"
      assert_equal "$wizards.itch.start", $console.last_command
    end
  ensure
    teardown_runner
  end

  def test_platforms_and_production
    wizard = setup_wizard({ METADATA => DEFAULT_GAME }, platform: "Mac OS X")
    walk_prompts(wizard.tap(&:start))
    assert_equal ["open 'http://itch.io/dashboard'", "rm -rf '/base/builds'",
                  "cd '/base' && '/base/halvane-publish' --only-package", "open '/base/builds/'",
                  "open 'https://itch.io/dashboard'"], @recorder.commands

    wizard = setup_wizard({ METADATA => DEFAULT_GAME }, production: true)
    wizard.restart
    wizard.set_icon("x.png")
    assert_equal [], $console.commands
    assert_equal DEFAULT_GAME, @rt.read_file(METADATA), "nothing is written in a production build"
    assert @rt.ffi_misc.texts.include?("* ERROR: " + Wizard::PRODUCTION_REFUSAL)
  ensure
    teardown_runner
  end

  def test_wizards_object_and_restart
    wizard = setup_wizard({ METADATA => DEFAULT_GAME })
    assert $wizards.itch.is_a?(ItchWizard)
    assert $wizards.ios.is_a?(IOSWizard)
    wizard.set_dev_id("x")
    wizard.restart
    assert_equal "$wizards.itch.set_dev_id \"halvane\"", $console.last_command, "restart forgets the values"
    assert_equal({ result: :need_dev_id, next_step: :deploy, previous_step: nil }, wizard.wizard_status[:check_metadata])
  ensure
    teardown_runner
  end
end
