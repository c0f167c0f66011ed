eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# The documentation and the wizards as the real console and the
# development pages reach them: the menu's buttons, the evaluator's names,
# the prompt, and the page the web server serves after an export.
class DocsConsoleTest < HvTest
  def runtime(files = {})
    rt = RuntimeFixture.create(files: { "metadata/game_metadata.txt" => "devid=me\ngameid=g\n" }.merge(files))
    rt.ffi_misc.define_singleton_method(:calcstringbox) { |*a| [10.0, 20.0] }
    Kernel.global_tick_count = 50
    rt
  end

  def test_menu_buttons_reach_the_docs_and_the_itch_wizard
    rt = runtime
    TARVIK::CommandRunner.current = TARVIK::CommandRecorder.new
    rt.console.menu.docs_clicked
    assert rt.ffi_misc.texts.any? { |t| t.include?("** TARVIK::ReadMe.docs\n** TARVIK::Runtime.docs") }, rt.ffi_misc.texts.inspect
    rt.console.menu.itch_wizard_clicked
    assert_equal "$wizards.itch.set_dev_id \"me\"", rt.console.current_input_str
    assert rt.console.visible?, "placing the prompt opens the console"
  ensure
    TARVIK::CommandRunner.current = nil
  end

  def test_evaluator_names
    runtime
    assert_equal Kernel.docs, TARVIK::ConsoleEvaluator.evaluate("docs")
    found = TARVIK::ConsoleEvaluator.evaluate("docs_search \"frame_index\"")
    assert found.include?("[[Numeric.docs_frame_index]]"), found
    assert_equal found, TARVIK::ConsoleEvaluator.evaluate("search \"frame_index\"")
    assert TARVIK::ConsoleEvaluator.evaluate("wizards").ios.is_a?(IOSWizard)
  end

  # On Linux the real `which` finds no Xcode: the console shows the
  # instructions and the prompt offers the same build again.
  def test_ios_wizard_report_in_the_real_console
    rt = runtime("metadata/ios_metadata.txt" => "teamid=T\nappid=a\nappname=A\ndevcert=c\n")
    rt.console.add_text("an older line")
    $wizards.ios.start(env: :dev)
    log = rt.console.log
    assert_equal "* You need Xcode to use $wizards.ios.start.", log[0], log.inspect
    assert_equal ".halvane/sprites/wizards/ios/xcode.png", log[1][:path]
    assert_equal "** 3. After installing. Open up Xcode to accept the EULA.", log[-1]
    assert_equal "$wizards.ios.start env: :dev", rt.console.current_input_str
  end

  def test_the_exported_page_is_served
    rt = runtime
    Kernel.export_docs!
    page = rt.ffi_file.root["docs/docs.html"]
    rt.ffi_file.put("docs/docs.html", page)
    req = rt.new_http_request("127.0.0.1", "GET", "/docs.html?ver=1", {}, "", pointer = Object.new)
    rt.args.inputs.http_requests = [req]
    $api.tick(rt.args)
    answer = rt.ffi_misc.answers.find { |a| a[0].equal?(pointer) }
    assert_equal [200, page], answer[1, 2]
  end
end
