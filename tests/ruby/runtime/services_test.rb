eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class FileServicesTest < HvTest
  def test_failures_are_raised_again_with_the_method_and_file_named
    rt = RuntimeFixture.create
    e = assert_raises(TypeError) { rt.read_file(nil) }
    assert e.message.start_with?("* ERROR:\n~$tarvik.read_file~ for  failed.\n"), e.message
    rt.ffi_file.define_singleton_method(:append) { |path, data| raise ArgumentError, "disk full" }
    e = assert_raises(ArgumentError) { rt.append_file("a.txt", "x") }
    assert_equal "* ERROR:\n~$tarvik.append_file~ for a.txt failed.\ndisk full\n", e.message
  end

  def test_writes_reach_their_directory
    rt = RuntimeFixture.create
    rt.write_file("notes.txt", "a")
    rt.append_file("notes.txt", "b")
    rt.write_file_root("logs/x.txt", "c")
    rt.append_file_root("logs/x.txt", "d")
    assert_equal "ab", rt.read_file("notes.txt")
    assert_equal "cd", rt.ffi_file.root["logs/x.txt"]
  end

  # A write that fails is said to the caller (the old file stays), each writer alike.
  def test_writers_answer_whether_the_file_was_written
    rt = RuntimeFixture.create
    rt.ffi_file.refused << "full.txt"
    [:write_file, :append_file, :write_file_root, :append_file_root].each do |writer|
      assert_equal true, rt.send(writer, "notes.txt", "e"), writer
      assert_equal false, rt.send(writer, "full.txt", "e"), writer
    end
  end

  def test_directories_and_game_id
    rt = RuntimeFixture.create(argv: "halvane games/mine")
    assert_equal "/base", rt.get_base_dir
    assert_equal "/games/mine", rt.get_game_dir
    assert_equal "file:///games/mine/sub%20dir/a.png", rt.get_game_dir_url("sub dir/a.png")
    assert_equal "games/mine/app/main.rb", rt.game_directory("app/main.rb")
    assert_equal "mygame/app/main.rb", RuntimeFixture.create.game_directory("app/main.rb")
    assert_equal "app/main.rb", RuntimeFixture.create(production: true).game_directory("app/main.rb")

    [["devid=me\ngameid=rocket\n", "rocket"], ["devid=me\n", "hello-SDL"], ["gameid=\n", ""]].each do |text, id|
      rt = RuntimeFixture.create(files: { "metadata/game_metadata.txt" => text })
      assert_equal id, rt.get_game_id, text
    end
  end
end

class NotificationTest < HvTest
  def notification_alpha(rt)
    rt.args.outputs.reserved.clear
    rt.tick_notification
    logo = rt.args.outputs.reserved.find { |p| p[:path] == "console-logo.png" }
    logo && logo[:a]
  end

  def test_fades_in_and_out_over_15_ticks
    rt = RuntimeFixture.create
    Kernel.global_tick_count = 100
    rt.notify!("Saved.")
    expected = { 100 => 0, 115 => 255, 200 => 255, 385 => 255, 392 => 255 * 8 / 15.0, 399 => 17, 400 => nil }
    expected.each do |tick, alpha|
      Kernel.global_tick_count = tick
      actual = notification_alpha(rt)
      assert(alpha.nil? ? actual.nil? : (actual - alpha).abs < 0.01, "tick #{tick}: expected #{alpha}, got #{actual}")
    end
    assert rt.console.log.include?("* NOTIFY: Saved.")
  end

  def test_same_message_keeps_its_time_subdued_clears_console_drops
    rt = RuntimeFixture.create
    Kernel.global_tick_count = 10
    rt.notify!("hi")
    Kernel.global_tick_count = 20
    rt.notify!("hi")
    assert_equal 10, rt.instance_variable_get(:@global_notification_at)
    rt.notify_subdued!
    rt.args.outputs.reserved.clear
    rt.tick_notification
    assert_equal 1, rt.args.outputs.reserved.length, "only the logo: the message is gone"
    rt.notify!("again")
    rt.console.show
    assert_nil notification_alpha(rt), "opening the console removes it"
    assert_nil RuntimeFixture.create(production: true).notify!("x")
  end
end

class OtherServicesTest < HvTest
  def test_platform_tags
    [["Linux", :desktop, true], ["Linux", :linux, true], ["Linux", "Linux", true], ["Mac OS X", :desktop, true],
     ["Windows", :desktop, true], ["Mac OS X", "Windows", false], ["iOS", :desktop, false], ["iOS", :mobile, true]].each do |platform, value, expected|
      assert_equal expected, RuntimeFixture.create(platform: platform).platform?(value), "#{platform} #{value}"
    end
  end

  def test_schedule_callback_once_per_tick
    rt = RuntimeFixture.create
    rt.schedule_callback(5) {}
    assert_raises(RuntimeError, "Callback has already been scheduled for tick 5.") { rt.schedule_callback(5) {} }
    rt.scheduled_callbacks.clear
    rt.schedule_callback(5) {}
    assert_equal [5], rt.scheduled_callbacks.keys
  end

  def test_slowmo_factor_and_messages
    rt = RuntimeFixture.create
    rt.slowmo!(0)
    rt.slowmo!(3)
    rt.slowmo!(3)
    rt.slowmo!(1)
    slowmo = rt.ffi_misc.texts.select { |text| text.include?("SlowMo") }
    assert_equal ["~def tick args~ SlowMo factor has been set to a factor of 3.",
                  "~def tick args~ SlowMo factor has been set to normal speed."], slowmo
  end

  def test_rng_is_not_touched_while_recording
    rt = RuntimeFixture.create
    rt.set_rng(5)
    rt.recording.define_singleton_method(:is_recording?) { true }
    assert_nil rt.set_rng(6)
    assert_equal 5, rt.seed
    assert rt.ffi_misc.texts.include?("* WARNING:\nAttempting to set the RNG was ignored because you are either in record or replay mode.\n\n")
    assert rt.ffi_misc.logs.include?(["Engine", 1, "RNG seed has been set to 5."])
  end

  def test_log_level
    rt = RuntimeFixture.create
    assert_nil rt.send(:log_level=, :loud)
    assert_equal :on, rt.log_level
    rt.log_level = :off
    assert_equal :off, rt.log_level
    assert rt.ffi_misc.texts.include?("* IMPORTANT: Log level has been changed to: [off] from [on].")
    rt.log("dropped", TARVIK::Log)
    rt.log("kept")
    rt.log("ignored", Object)
    assert !rt.ffi_misc.texts.include?("dropped")
    assert rt.ffi_misc.texts.include?("kept")
    assert !rt.ffi_misc.texts.include?("ignored")
  end

  def test_global_variable_get_reads_plain_names_only
    rt = RuntimeFixture.create
    $rubyrt_probe = 42
    [["rubyrt_probe", "42"], ["rubyrt_never_set", ""], ["", ""], ["1abc", ""],
     ["rubyrt_probe; $rubyrt_probe = 0", ""], ["rubyrt_probe.to_s + `echo x`", ""], ["tarvik.class", ""]].each do |name, expected|
      assert_equal expected, rt.__global_variable_get__(name), name
    end
    assert_equal 42, $rubyrt_probe, "nothing ran"
    assert_nil $__g__
    assert !global_variables.include?(:$__g__)
  end

  def test_deprecated_methods_explain_their_replacement
    rt = RuntimeFixture.create
    [[:current_framerate_raw, "use current_framerate instead"], [:on_ticks, "Use tarvik.scheduled_callbacks instead."],
     [:suppress_framerate_warning, "Use tarvik.log_level"]].each do |name, hint|
      assert_raises(RuntimeError, hint) { rt.send(name) }
    end
    assert_raises(RuntimeError, "Use tarvik.schedule_callback") { rt.on_tick(1) {} }
    assert_raises(RuntimeError, "args.outputs.screenshots") { rt.take_screenshot = true }
  end

  def test_small_answers
    rt = RuntimeFixture.create(vrmode: 1)
    assert_equal "3.18", rt.version
    assert_equal true, rt.is_vr
    assert_equal false, RuntimeFixture.create.is_vr
    assert_equal "hi\n", rt.exec("echo hi")
    assert_equal [:argv, :platform, :required_files, :reload_list_history], rt.serialize.keys
    assert_equal({ pixels: [1, 2], w: 2, h: 1 }, rt.get_pixels("a.png"))
  end
end
