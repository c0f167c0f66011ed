eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# The development pages over a runtime with fake native facades: each
# request is routed once and its answer read back from the fake binding as
# [pointer, status, body, header lines].
module ApiFixture
  METADATA = "devid=me\ngameid=webgame\nversion=1.0\n"
  EVIL = "</textarea><script>alert(1)</script>"

  def self.runtime(files = {}, production: false)
    base = { "metadata/game_metadata.txt" => METADATA, "app/main.rb" => "def tick args; end\n# #{EVIL}\n" }
    RuntimeFixture.create(files: base.merge(files), production: production)
  end

  # Routes one request and returns its answer [status, body, header lines].
  def self.ask(rt, method, uri, headers: {}, body: "")
    pointer = Object.new
    req = rt.new_http_request("127.0.0.1", method, uri, headers, body, pointer)
    rt.args.inputs.http_requests = [req]
    $api.tick(rt.args)
    answers = rt.ffi_misc.answers.select { |a| a[0].equal?(pointer) }
    raise "#{method} #{uri}: #{answers.length} answers" unless answers.length == 1

    answers[0][1..3]
  end

  JSON = { "Content-Type" => "application/json" }
end

class ApiRoutesTest < HvTest
  # [method, uri, headers, body, status, content type, a text the answer holds]
  ROUTES = [
    ["GET", "/", {}, "", 200, "text/html; charset=utf-8", "<a href=\"/pelk/control_panel/\">Control Panel</a>"],
    ["GET", "/pelk/", {}, "", 200, "text/html; charset=utf-8", "<a href=\"/pelk/log/\">Logs</a>"],
    ["HEAD", "/", {}, "", 200, "text/html; charset=utf-8", "<ul>"],
    ["GET", "/pelk/log", {}, "", 200, "text/plain", "the log text"],
    ["GET", "/pelk/eval/", {}, "", 200, "text/html; charset=utf-8", "# write your code here\n$tarvik.args.state"],
    ["POST", "/pelk/eval/", ApiFixture::JSON, "{\"code\": \"6 * 7\"}", 200, "text/plain", "42"],
    ["POST", "/pelk/eval/", { "Content-Type" => "application/json   " }, "{\"code\": \"1 + 1\"}", 200, "text/plain", "2"],
    ["POST", "/pelk/eval/", ApiFixture::JSON, "{\"code\": \"raise 'boom here'\"}", 200, "text/plain", "boom here"],
    ["GET", "/pelk/control_panel/", {}, "", 200, "text/html; charset=utf-8", "Replay Recording"],
    ["GET", "/pelk/code/edit/?file=app/main.rb", {}, "", 200, "text/html; charset=utf-8", "def tick args; end"],
    ["GET", "/pelk/autocomplete/", {}, "", 200, "text/html; charset=utf-8", "Get Suggestions"],
    ["GET", "/pelk/changes/", {}, "", 200, "text/plain", "tmp/src_backup/app/main.rb,10,app/main.rb"],
    ["GET", "/pelk/boot/", {}, "", 200, "text/plain", "7"],
    ["GET", "/pelk/app/main.rb", {}, "", 200, "text/plain", "backed up"],
    ["GET", "/docs.css?v=2", {}, "", 200, "text/css", "body {}"],
    ["GET", "/pelk/code/edit/", {}, "", 404, nil, "not found: /pelk/code/edit/"],
    ["GET", "/docs.html", {}, "", 404, nil, "not found: /docs.html"],
    ["GET", "/pelk/missing.rb", {}, "", 404, nil, "not found: /pelk/missing.rb"],
    ["GET", "/pelk/../../etc/passwd.rb", {}, "", 404, nil, "not found"],
    ["GET", "/pelk/code/edit/?file=../secret.rb", {}, "", 404, nil, "not found"],
    ["BREW", "/", {}, "", 404, nil, "not found: /"]
  ]

  FILES = {
    "logs/webgame.log" => "the log text",
    "tmp/src_backup/src_backup_changes.txt" => "tmp/src_backup/app/main.rb,10,app/main.rb\n",
    "tmp/src_backup/boot.txt" => "7\n",
    "tmp/src_backup/app/main.rb" => "backed up",
    "docs/docs.css" => "body {}"
  }

  def test_route_table
    rt = ApiFixture.runtime(FILES)
    ROUTES.each do |method, uri, headers, body, status, type, text|
      got_status, got_body, got_headers = ApiFixture.ask(rt, method, uri, headers: headers, body: body)
      label = "#{method} #{uri}"
      assert_equal status, got_status, label
      assert got_body.include?(text), "#{label}: #{got_body.inspect} lacks #{text.inspect}"
      assert_equal type ? ["Content-Type: #{type}"] : [], got_headers, label
    end
  end

  # Only "application/json" exactly (blanks aside) runs anything.
  def test_json_gate
    rt = ApiFixture.runtime
    ["application/json; charset=utf-8", "text/plain", nil].each do |type|
      headers = type ? { "Content-Type" => type } : {}
      status, body, = ApiFixture.ask(rt, "POST", "/pelk/eval/", headers: headers, body: "{\"code\": \"$ran = 1\"}")
      assert_equal [200, ""], [status, body], type.inspect
      assert_nil $ran
    end
    $ran = nil
  end

  def test_handler_that_raises_answers_500
    rt = ApiFixture.runtime
    rt.define_singleton_method(:read_file) { |name| raise "disk on fire" }
    status, body, headers = ApiFixture.ask(rt, "GET", "/pelk/changes/")
    assert_equal 500, status
    assert body.start_with?("disk on fire\n"), body
    assert_equal ["Content-Type: text/plain"], headers
  end

  def test_not_found_dump_hides_secrets
    rt = ApiFixture.runtime
    printed = []
    $api.define_singleton_method(:puts) { |text| printed << text }
    status, body, = ApiFixture.ask(rt, "GET", "/nope?token=abc<b>",
                                   headers: { "Authorization" => "Bearer s3cret", "Cookie" => "c=1", "X-Ok" => "fine" })
    assert_equal 404, status
    assert_equal "not found: /nope?[redacted]", body
    text = printed.join("\n")
    assert !text.include?("s3cret") && !text.include?("c=1") && !text.include?("abc"), text
    assert text.include?("  X-Ok: fine"), text
  end

  # The editor's file names: a climb anywhere in the name is refused, a name that only holds dots is not.
  def test_editor_file_names
    ApiFixture.runtime
    [["app/main.rb", true], ["app/...rb", true], ["app/..x.rb", true], ["app/x..rb", true], ["a", true],
     ["../secret.rb", false], ["app/../../secret.rb", false], ["app/..", false], ["..", false],
     ["/etc/passwd", false], ["app\\..\\..\\x.rb", false], ["app/x\0.rb", false], ["", false], [nil, false]
    ].each do |name, safe|
      assert_equal safe, $api.safe_file_name?(name), name.inspect
    end
    rt = ApiFixture.runtime({ "app/x..rb" => "dots" })
    status, body, = ApiFixture.ask(rt, "GET", "/pelk/code/edit/?file=app/x..rb")
    assert_equal 200, status
    assert body.include?("dots"), body
  end

  # A method name is outside input: only the known ones become Symbols.
  def test_only_known_methods_become_symbols
    rt = ApiFixture.runtime
    [["GET", :get], ["post", :post], ["HEAD", :get], ["XYZZYMETHOD", nil]].each do |method, symbol|
      req = rt.new_http_request("127.0.0.1", method, "/", {}, "", Object.new)
      assert_equal symbol, $api.match_candidate(req)[:method], method
    end
  end
end

class ApiEscapingTest < HvTest
  def test_editor_keeps_injected_markup_as_text
    rt = ApiFixture.runtime
    _, body, = ApiFixture.ask(rt, "GET", "/pelk/code/edit/?file=app/main.rb")
    assert body.include?("&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), body
    assert !body.include?(ApiFixture::EVIL)
    assert_equal 2, body.split("</textarea>").length
  end

  def test_file_names_are_escaped_in_lists_and_editor
    name = "app/<img src=x onerror=alert(1)>.rb"
    rt = ApiFixture.runtime({ name => "x = 1" })
    rt.reload_list_history[name] = { current: {}, history: [] }
    [["/pelk/code/", nil], ["/pelk/code/edit/?file=#{name}", "x = 1"]].each do |uri, text|
      _, body, = ApiFixture.ask(rt, "GET", uri)
      assert !body.include?("<img"), "#{uri}: #{body}"
      assert body.include?("&lt;img src=x onerror=alert(1)&gt;"), uri
      assert body.include?(text), uri if text
    end
  end

  # A path of the request is echoed in the not-found page, whatever the method and wherever
  # the markup sits in it.
  def test_request_paths_are_escaped_in_the_not_found_page
    rt = ApiFixture.runtime
    [
      ["GET", "/<script>alert(1)</script>", "not found: /&lt;script&gt;alert(1)&lt;/script&gt;"],
      ["POST", "/x/<img src=x onerror=alert(1)>", "not found: /x/&lt;img src=x onerror=alert(1)&gt;"],
      ["GET", "/a\"b'c&d", "not found: /a&quot;b&#39;c&amp;d"],
      ["GET", "/q?<b>=1", "not found: /q?[redacted]"],
      ["GET", "/pelk/<b>.rb", "not found: /pelk/&lt;b&gt;.rb"],
      ["BREW", "/&lt;", "not found: /&amp;lt;"]
    ].each do |method, uri, expected|
      status, body, = ApiFixture.ask(rt, method, uri)
      assert_equal [404, expected], [status, body], uri
    end
  end

  # Every escaper of a served or exported page replaces each character markup treats
  # specially, and only those, wherever it stands.
  def test_each_page_escaper_replaces_the_five_markup_characters
    ApiFixture.runtime
    # name => [escaper, what it writes for "'"]; a property list is XML and has its own name for it.
    escapers = {
      "pages and backups" => [->(text) { $api.html_escape(text) }, "&#39;"],
      "docs" => [->(text) { Kernel.__docs_escape_html__(text) }, "&#39;"],
      "property lists" => [->(text) { IOSWizard.new.xml_escape(text) }, "&apos;"]
    }
    rows = [["&", "&amp;"], ["<", "&lt;"], [">", "&gt;"], ["\"", "&quot;"], ["'", "'"],
            ["&amp;", "&amp;amp;"], ["a<b>c", "a&lt;b&gt;c"], ["x='y'", "x='y'"], ["\u00e9 \t\n", "\u00e9 \t\n"], ["", ""]]
    escapers.each do |name, (escape, apostrophe)|
      rows.each do |text, expected|
        assert_equal expected.gsub("'", apostrophe), escape.call(text), "#{name}: #{text.inspect}"
      end
    end
  end

  def test_update_writes_the_file_for_json_only
    rt = ApiFixture.runtime
    code = "def tick args\n  # \"quoted\" \\\\ \u00e9\nend\n"
    json = "{\"code\": \"def tick args\\n  # \\\"quoted\\\" \\\\\\\\ \\u00e9\\nend\\n\"}"
    ApiFixture.ask(rt, "POST", "/pelk/code/update/?file=app/main.rb", body: json)
    assert !rt.ffi_file.writes.any? { |w| w[1] == "app/main.rb" }, "a request that is not JSON writes nothing"
    status, body, = ApiFixture.ask(rt, "POST", "/pelk/code/update/?file=app/main.rb", headers: ApiFixture::JSON,
                                                                                      body: json)
    assert_equal 200, status
    assert_equal code, rt.ffi_file.files["app/main.rb"]
    assert body.include?("&quot;quoted&quot;"), body
  end

  # The binding refuses a write it cannot make (a link out of the game, a
  # full disk): the editor says so instead of showing the old text as saved.
  # The answer says what the file holds: the old text, or the new one when
  # only the flush of its folder failed.
  def test_an_update_that_is_not_written_is_answered_as_a_failure
    [[:refused, "old", "it was left as it was"],
     [:unflushed, "new", "its new text is in place but may not survive a power cut"]].each do |way, holds, words|
      rt = ApiFixture.runtime({ "app/victim.rb" => "old" })
      rt.ffi_file.send(way) << "app/victim.rb"
      status, body, headers = ApiFixture.ask(rt, "POST", "/pelk/code/update/?file=app/victim.rb",
                                             headers: ApiFixture::JSON, body: "{\"code\": \"new\"}")
      assert_equal 500, status, way.to_s
      assert body.include?("app/victim.rb was not written; #{words}"), "#{way}: #{body}"
      assert headers.include?("Content-Type: text/plain"), headers.inspect
      assert_equal holds, rt.ffi_file.files["app/victim.rb"], way.to_s
    end
  end
end

# The control panel's actions reach the console, recording and replay by the
# names they carry; a missing one is said plainly.
# With the server open to the network anyone may post to the log: a message
# is cut to its bound, and the posts of one minute add a bounded amount.
class ApiPostedLogTest < HvTest
  def post_log(rt, body)
    ApiFixture.ask(rt, "POST", "/pelk/log/", body: body)
  end

  def test_a_long_message_is_logged_cut
    rt = ApiFixture.runtime
    Kernel.global_tick_count = 10
    [["short message", "short message"], ["q" * 500_000, "(500000 bytes in all; the rest was not logged)"]].each do |body, shown|
      status, answer, = post_log(rt, body)
      assert_equal [200, "ok"], [status, answer]
      logged = rt.ffi_misc.texts.last
      assert logged.end_with?(shown), logged[-80..-1]
      assert logged.length <= TARVIK::Api::POSTED_LOG_LENGTH + 80
    end
  end

  def test_posts_past_the_budget_of_a_minute_are_refused_then_counted
    rt = ApiFixture.runtime
    Kernel.global_tick_count = 100
    body = "p" * 8000
    answers = (1..40).map { post_log(rt, body)[0] }
    accepted = TARVIK::Api::POSTED_LOG_BUDGET.div(8000)
    assert_equal [200] * accepted + [429] * (40 - accepted), answers
    assert_equal accepted, rt.ffi_misc.texts.count { |t| t == body }
    Kernel.global_tick_count = 100 + TARVIK::Api::POSTED_LOG_WINDOW - 1
    assert_equal 429, post_log(rt, body)[0], "still the same minute"
    Kernel.global_tick_count = 100 + TARVIK::Api::POSTED_LOG_WINDOW
    assert_equal 200, post_log(rt, body)[0], "a new minute"
    assert rt.ffi_misc.texts.any? { |t| t.include?("#{41 - accepted} log messages posted to the development server") }
  end
end

class ApiControlPanelTest < HvTest
  class Recorder
    attr_reader :calls

    def initialize
      @calls = []
    end

    def start(*args)
      @calls << [:start, *args]
    end

    def stop(*args)
      @calls << [:stop, *args]
    end
  end

  def test_actions_call_their_targets
    rt = ApiFixture.runtime
    recording = Recorder.new
    replay = Recorder.new
    $recording = recording
    $replay = replay
    [["/pelk/record/", [[:start, 100]]], ["/pelk/record_stop/", [[:start, 100], [:stop, "replay.txt"]]]].each do |uri, calls|
      status, body, = ApiFixture.ask(rt, "POST", uri, headers: ApiFixture::JSON, body: "{}")
      assert_equal 200, status, uri
      assert body.include?("Control Panel"), uri
      assert_equal calls, recording.calls, uri
    end
    ApiFixture.ask(rt, "POST", "/pelk/replay/", headers: ApiFixture::JSON, body: "{}")
    assert_equal [[:start, "replay.txt"]], replay.calls
    ApiFixture.ask(rt, "POST", "/pelk/show_console/", headers: ApiFixture::JSON, body: "{}")
    assert rt.console.visible?
  end

  def test_missing_targets_answer_not_available
    rt = ApiFixture.runtime
    $recording = Object.new
    $replay = Object.new
    [["/pelk/record/", "Recording"], ["/pelk/replay/", "Replay"]].each do |uri, what|
      status, body, = ApiFixture.ask(rt, "POST", uri, headers: ApiFixture::JSON, body: "{}")
      assert_equal [501, "#{what} is not available in this build.\n"], [status, body], uri
    end
    # Completion is there in this build; a runtime without it says so.
    completion = "{\"index\": 3, \"text\": \"ab\"}"
    assert_equal 200, ApiFixture.ask(rt, "POST", "/pelk/autocomplete/", body: completion)[0]
    rt.singleton_class.send(:undef_method, :suggest_autocompletion)
    assert !rt.respond_to?(:suggest_autocompletion)
    status, body, = ApiFixture.ask(rt, "POST", "/pelk/autocomplete/", body: completion)
    assert_equal [501, "Completion is not available in this build.\n"], [status, body]
  end
end

class ApiProductionTest < HvTest
  def test_code_routes_are_never_registered
    rt = ApiFixture.runtime({}, production: true)
    ["/pelk/eval/", "/pelk/code/", "/pelk/code/edit/?file=app/main.rb", "/pelk/autocomplete/"].each do |uri|
      assert_equal 404, ApiFixture.ask(rt, "GET", uri)[0], uri
    end
    ["/pelk/eval/", "/pelk/code/update/?file=app/main.rb", "/pelk/autocomplete/"].each do |uri|
      assert_equal 404, ApiFixture.ask(rt, "POST", uri, headers: ApiFixture::JSON, body: "{\"code\": \"1\"}")[0], uri
    end
    assert_equal 200, ApiFixture.ask(rt, "GET", "/")[0]
  end
end

class ApiAnsweredOnceTest < HvTest
  def test_requests_the_game_answered_are_not_routed
    rt = ApiFixture.runtime
    pointer = Object.new
    req = rt.new_http_request("127.0.0.1", "GET", "/", {}, "", pointer)
    rt.args.inputs.http_requests = [req]
    req.respond(204, "", {})
    $api.tick(rt.args)
    assert_equal [[pointer, 204, "", []]], rt.ffi_misc.answers
  end
end
