eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# Each subsystem calls the others by name, guarded by respond_to? with a
# "not available" fallback. Here every such call runs against the real
# engine objects (no stand-ins): the menu's buttons, the console's
# documentation hint, the web endpoints and the commands that recording and
# the wizards place in the prompt must each reach their target and show its
# effect, and no fallback may be taken.
module Wiring
  METADATA = "devid=me\ndevtitle=Me\ngameid=wiredgame\ngametitle=Wired Game\nversion=1.0\nicon=metadata/icon.png\n"
  JSON = { "Content-Type" => "application/json" }
  NOT_AVAILABLE = "not available"

  # A booted runtime with the globals the host publishes, and its console open after a full slide.
  def self.booted(files = {})
    base = { "app/main.rb" => "x = 1", "metadata/game_metadata.txt" => METADATA }
    rt = RuntimeFixture.create(files: base.merge(files))
    # A few ticks of play: a reset before the game's first tick does nothing.
    driver = StepDriver.new(rt).boot.steps(3)
    @driver = driver
    [rt, driver]
  end

  # One more step of the runtime last booted.
  def self.step
    @driver.step
  end

  def self.open_console(rt)
    rt.console.show
    61.times { rt.console.tick(rt.args) }
  end

  # Clicks the middle of the menu button with this id; returns the texts logged meanwhile.
  def self.click(rt, id)
    button = rt.console.menu.buttons.find { |b| b[:id] == id }
    raise "no menu button #{id}" unless button

    rect = button[:rect]
    mouse = rt.args.inputs.mouse
    mouse.x = rect[:x] + rect[:w] / 2
    mouse.y = rect[:y] + rect[:h] / 2
    mouse.click = TARVIK::MousePoint.new(mouse.x, mouse.y)
    before = rt.ffi_misc.texts.length
    rt.console.tick(rt.args)
    rt.ffi_misc.texts[before..-1]
  end

  # Routes one request through the web API; returns [status, body, header lines, texts logged].
  def self.ask(rt, method, uri, headers: {}, body: "")
    pointer = Object.new
    before = rt.ffi_misc.texts.length
    req = rt.new_http_request("127.0.0.1", method, uri, headers, body, pointer)
    rt.args.inputs.http_requests = [req]
    $api.tick(rt.args)
    answers = rt.ffi_misc.answers.select { |a| a[0].equal?(pointer) }
    raise "#{method} #{uri}: #{answers.length} answers" unless answers.length == 1

    answers[0][1..3] + [rt.ffi_misc.texts[before..-1]]
  end

  # Ends any recording or replay a case left running.
  def self.idle(rt)
    rt.recording.cancel if rt.recording.is_recording?
    rt.recording.stop_replay if rt.recording.is_replaying?
  end

  def self.replay_text(stopped_at = 600)
    "replay_version 2.0\nstopped_at #{stopped_at}\nseed 100\nrecorded_at today\n[:key_down_raw, 97, 0, 2, 1, 3]\n"
  end
end

class MenuWiringTest < HvTest
  # [button id, what to prepare, what must hold afterwards (rt, texts logged) -> failure text or nil]
  CASES = [
    [:record_gameplay, nil, lambda do |rt, _texts|
      return "not recording" unless $recording.is_recording?
      return "seed #{rt.seed.inspect}" unless rt.seed == 100
      return "prompt #{rt.console.current_input_str.inspect}" unless rt.console.current_input_str.start_with?("$recording.stop ")
    end],
    [:start_replay, ->(rt) { rt.ffi_file.put("replay.txt", Wiring.replay_text) }, lambda do |rt, texts|
      return "not replaying" unless $recording.is_replaying?
      return "no start logged in #{texts.inspect}" unless texts.any? { |t| t.include?("Replay has been started.") }
    end],
    [:start_replay, nil, lambda do |_rt, texts|
      return "a replay without a file" if $recording.is_replaying?
      "nothing said in #{texts.inspect}" unless texts.any? { |t| t.include?("The replay file replay.txt is missing or empty.") }
    end],
    [:docs, nil, lambda do |_rt, texts|
      "no class list in #{texts.inspect}" unless texts.any? { |t| t.include?("Here are the classes that have documentation") && t.include?("** Kernel.docs") }
    end],
    [:itch_wizard, nil, lambda do |rt, texts|
      return "no step run in #{texts.inspect}" unless texts.any? { |t| t.include?("Running Itch Wizard Step: ~$wizards.itch.check_metadata~") }
      return "prompt #{rt.console.current_input_str.inspect}" unless rt.console.current_input_str == "$wizards.itch.set_dev_id \"me\""
    end],
    [:framerate_diagnostics, nil, lambda do |rt, _texts|
      before = rt.ffi_misc.texts.length
      Wiring.step
      logged = rt.ffi_misc.texts[before..-1]
      "no diagnostics after the next tick in #{logged.inspect}" if logged.empty?
    end],
    [:reset_game, ->(rt) { rt.args.state.wired = 7 }, lambda do |rt, _texts|
      "state kept #{rt.args.state.wired.inspect}" unless rt.args.state.wired.nil?
    end],
    [:close_console, nil, lambda do |rt, _texts|
      "console still open" unless rt.console.hidden?
    end]
  ]

  def test_each_button_reaches_its_target
    CASES.each do |id, prepare, check|
      rt, = Wiring.booted
      Wiring.open_console(rt)
      Wiring.click(rt, :show_menu)
      rt.console.tick(rt.args)
      prepare.call(rt) if prepare
      texts = Wiring.click(rt, id)
      assert !texts.any? { |t| t.include?(Wiring::NOT_AVAILABLE) || t.include?("* EXCEPTION") }, "#{id}: #{texts.inspect}"
      failure = check.call(rt, texts)
      assert failure.nil?, "#{id}: #{failure}"
      Wiring.idle(rt)
    end
  end

  # The production bar keeps the same two targets.
  def test_production_buttons_reach_recording
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1", "metadata/game_metadata.txt" => Wiring::METADATA },
                               production: true)
    StepDriver.new(rt).boot
    Wiring.open_console(rt)
    rt.console.tick(rt.args)
    texts = Wiring.click(rt, :record_gameplay)
    assert $recording.is_recording?, texts.inspect
  end
end

class ConsoleWiringTest < HvTest
  # A documented method called with the wrong number of arguments prints its documentation entries.
  def test_documentation_hint_after_a_wrong_call
    rt, = Wiring.booted
    Wiring.open_console(rt)
    rt.console.current_input_str = "Kernel.tick_count(1, 2, 3)"
    before = rt.ffi_misc.texts.length
    rt.console.eval_the_set_command
    texts = rt.ffi_misc.texts[before..-1].join("\n")
    assert texts.include?("matches(s) found in DOCS for ~tick_count~"), texts
    assert texts.include?("* EXCEPTION: "), texts
  end

  # What recording, replay and the wizards put in the prompt runs as a command.
  def test_placed_commands_run
    rt, driver = Wiring.booted
    rt.start_recording(100)
    assert rt.console.hidden?, "recording hides the console"
    driver.steps(2)
    command = rt.console.current_input_str
    assert command.start_with?("$recording.stop "), command
    Wiring.open_console(rt)
    rt.console.eval_the_set_command
    assert !$recording.is_recording?, "the placed stop command ends the recording"
    assert rt.ffi_file.files.key?("replay.txt"), rt.ffi_file.files.keys.inspect
    driver.steps(2)

    command = rt.console.current_input_str
    assert command.start_with?("$replay.start "), command
    rt.console.eval_the_set_command
    assert $recording.is_replaying?, "the placed replay command starts the replay"
    Wiring.idle(rt)
    driver.steps(2)

    rt.console.current_input_str = "$wizards.itch.start"
    rt.console.eval_the_set_command
    assert_equal "$wizards.itch.set_dev_id \"me\"", rt.console.current_input_str
    driver.step
    rt.console.eval_the_set_command
    assert_equal "$wizards.itch.set_dev_title \"Me\"", rt.console.current_input_str
  end

  # The names a command line uses without a receiver, and what the wizards and
  # the documentation export leave in the console.
  def test_evaluator_names_wizard_report_and_export_command
    rt, driver = Wiring.booted
    Wiring.open_console(rt)
    assert TARVIK::ConsoleEvaluator.evaluate("wizards").equal?($wizards)
    assert TARVIK::ConsoleEvaluator.evaluate("docs").include?("* DOCS: Kernel")
    ["search \"tick_count\"", "docs_search \"tick_count\""].each do |command|
      text = TARVIK::ConsoleEvaluator.evaluate(command).to_s
      assert text.include?("Kernel.docs_tick_count"), "#{command}: #{text[0, 200]}"
    end

    rt.console.current_input_str = "$wizards.ios.start"
    rt.console.eval_the_set_command
    shown = rt.console.log.map(&:to_s).join("\n")
    assert shown.include?("* $wizards.ios.start needs to be provided an environment option."), shown
    rule = "=" * rt.console.console_text_width
    assert rt.ffi_misc.texts.any? { |t| t.include?(rule) }, "no rule as wide as the console"
    assert rt.console.current_input_str.start_with?("$wizards.ios.start env: "), rt.console.current_input_str

    driver.step
    Geometry.export_docs!(methods: [:all])
    assert rt.ffi_file.root.key?("docs/Geometry.txt"), rt.ffi_file.root.keys.inspect
    command = rt.console.current_input_str
    assert command.start_with?("$tarvik.system ") && command.include?("docs/Geometry.txt"), command
  end

  # The runtime's own services reach recording and replay with the console closed.
  def test_runtime_recording_services
    rt, = Wiring.booted
    rt.ffi_file.put("last_replay.txt", Wiring.replay_text)
    Wiring.open_console(rt)
    rt.start_replay
    assert $recording.is_replaying?, "start_replay without a name plays last_replay.txt"
    assert rt.console.hidden?, "replay hides the console"
    rt.stop_replay
    assert !$recording.is_replaying?
    rt.start_recording(5)
    rt.stop_recording("mine.txt")
    assert rt.ffi_file.files["mine.txt"].to_s.include?("seed 5"), rt.ffi_file.files.keys.inspect
  end
end

class WebWiringTest < HvTest
  FILES = {
    "logs/wiredgame.log" => "the game's log",
    "tmp/src_backup/boot.txt" => "12\n",
    "tmp/src_backup/src_backup_changes.txt" => "tmp/src_backup/app/main.rb,10,app/main.rb\n",
    "tmp/src_backup/src_backup_changes.html" => "<p>changes</p>",
    "tmp/src_backup/src_backup_index.html" => "<p>index</p>",
    "tmp/src_backup/src_backup_index.txt" => "index",
    "tmp/src_backup/src_backup.css" => "p {}",
    "tmp/src_backup/app/main.rb" => "backed up main",
    "docs/docs.html" => "<h1>docs</h1>",
    "replay.txt" => Wiring.replay_text
  }

  # [method, uri, JSON body or nil for a plain GET, text the answer holds, check (rt, texts) -> failure text or nil]
  CASES = [
    ["GET", "/pelk/eval/", nil, "# write your code here", nil],
    ["POST", "/pelk/eval/", "{\"code\": \"$wired = 6 * 7\"}", "42", ->(_rt, _t) { "not evaluated" unless $wired == 42 }],
    ["GET", "/pelk/log/", nil, "the game's log", nil],
    ["POST", "/pelk/log/", "a line from a tool", "ok",
     ->(_rt, texts) { "not logged: #{texts.inspect}" unless texts.any? { |t| t.include?("a line from a tool") } }],
    ["GET", "/pelk/control_panel/", nil, "Replay Recording", nil],
    ["POST", "/pelk/reset/", "{}", "Control Panel", ->(rt, _t) { "state kept" unless rt.args.state.wired.nil? }],
    ["POST", "/pelk/record/", "{}", "Control Panel",
     ->(rt, _t) { "not recording with 100" unless $recording.is_recording? && rt.seed == 100 }],
    ["POST", "/pelk/record_stop/", "{}", "Control Panel",
     ->(rt, _t) { "not saved" unless !$recording.is_recording? && rt.ffi_file.files["replay.txt"].to_s.include?("seed 100") }],
    ["POST", "/pelk/replay/", "{}", "Control Panel", ->(_rt, _t) { "not replaying" unless $recording.is_replaying? }],
    ["POST", "/pelk/show_console/", "{}", "Control Panel", ->(rt, _t) { "console closed" unless rt.console.visible? }],
    ["GET", "/pelk/code/", nil, "/pelk/code/edit/?file=app/main.rb", nil],
    ["GET", "/pelk/code/edit/?file=app/main.rb", nil, "x = 1", nil],
    ["POST", "/pelk/code/update/?file=app/main.rb", "{\"code\": \"y = 2\"}", "y = 2",
     ->(rt, _t) { "not written" unless rt.ffi_file.writes.include?([:write, "app/main.rb", "y = 2"]) }],
    ["GET", "/pelk/autocomplete/", nil, "Get Suggestions", nil],
    ["POST", "/pelk/autocomplete/", "{\"index\": 21, \"text\": \"def tick args\\n  args.\\nend\"}", "state", nil],
    ["GET", "/pelk/changes/", nil, "app/main.rb,10,app/main.rb", nil],
    ["GET", "/pelk/boot/", nil, "12", nil],
    ["GET", "/pelk/app/main.rb", nil, "backed up main", nil],
    ["GET", "/docs.html", nil, "<h1>docs</h1>", nil],
    ["GET", "/src_backup_changes.html", nil, "changes", nil],
    ["GET", "/src_backup_index.html", nil, "index", nil],
    ["GET", "/src_backup_index.txt", nil, "index", nil],
    ["GET", "/src_backup_changes.txt", nil, "app/main.rb", nil],
    ["GET", "/src_backup.css", nil, "p {}", nil]
  ]

  def test_each_route_reaches_its_target
    rt, = Wiring.booted(FILES)
    CASES.each do |method, uri, body, text, check|
      rt.args.state.wired = 1 if uri == "/pelk/reset/"
      rt.console.hide if uri == "/pelk/show_console/"
      headers = body && uri != "/pelk/log/" ? Wiring::JSON : {}
      status, answer, _headers, texts = Wiring.ask(rt, method, uri, headers: headers, body: body.to_s)
      label = "#{method} #{uri}"
      assert_equal 200, status, "#{label}: #{answer}"
      assert answer.include?(text), "#{label}: #{answer.inspect} lacks #{text.inspect}"
      assert !answer.include?(Wiring::NOT_AVAILABLE), "#{label}: #{answer}"
      failure = check && check.call(rt, texts)
      assert failure.nil?, "#{label}: #{failure}"
    end
  end

  # The backup files the pages serve are those the runtime writes, under the names the pages ask for.
  def test_pages_serve_what_the_backups_write
    rt, = Wiring.booted
    rt.ffi_file.root.each { |path, data| rt.ffi_file.put(path, data) }
    ["/pelk/boot/", "/pelk/changes/", "/src_backup_changes.html", "/src_backup_index.html", "/src_backup.css"].each do |uri|
      status, answer, = Wiring.ask(rt, "GET", uri)
      assert_equal 200, status, "#{uri}: #{rt.ffi_file.root.keys.inspect}"
      assert !answer.empty?, uri
    end

    # The remote hot-load client downloads each listed copy as "/pelk/" + its path.
    _, changes, = Wiring.ask(rt, "GET", "/pelk/changes/")
    latest = changes.lines.map { |line| line.split(",")[0].to_s.strip }.reject(&:empty?)
    assert !latest.empty?, changes
    latest.each do |path|
      status, answer, = Wiring.ask(rt, "GET", "/pelk/#{path}")
      assert_equal [200, rt.ffi_file.root[path]], [status, answer], path
    end
  end
end
