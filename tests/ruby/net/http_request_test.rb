eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class HttpRequestObjectTest < HvTest
  def test_id_format_and_the_games_random_numbers_stay_put
    rt = RuntimeFixture.create
    srand(1234)
    expected = [rand(1000), rand(1000)]
    srand(1234)
    first = rand(1000)
    req = rt.new_http_request("127.0.0.1", "GET", "/", {}, "", Object.new)
    assert_equal expected, [first, rand(1000)], "making a request drew from the game's generator"
    parts = req.id.split("-")
    assert_equal 4, parts.length
    assert (parts[0].to_i - Time.now.to_i).abs < 5
    parts[1..3].each { |part| assert((100000..199999).include?(part.to_i), part) }
  end

  def test_body_without_form_lines
    rt = RuntimeFixture.create
    raw = "----------------------------abc\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nhello\r\n" \
          "----------------------------abc--\r\n"
    req = rt.new_http_request("10.0.0.2", "POST", "/pelk/log/", {}, raw, Object.new)
    assert_equal raw, req.raw_body
    assert_equal "\r\nhello\r\n", req.body
  end

  def test_answered_once_and_rejected_with_the_fixed_text
    rt = RuntimeFixture.create
    pointer = Object.new
    req = rt.new_http_request("127.0.0.1", "GET", "/", {}, "", pointer)
    other = rt.new_http_request("127.0.0.1", "GET", "/x", {}, "", Object.new)
    req.respond(200, "one", { "X-A" => "1", "Content-Type" => "text/plain" })
    req.respond(200, "two")
    assert_equal [[pointer, 200, "one", ["X-A: 1", "Content-Type: text/plain"]]], rt.ffi_misc.answers
    assert_equal [other], rt.http_requests
    other.reject
    assert_equal [400, "This request was rejected, sorry.\n", ["Content-Type: text/plain; charset=utf-8"]],
                 rt.ffi_misc.answers.last[1..3]
    assert_equal [], rt.http_requests
  end

  # When the native answer is refused, the request stays pending and is still rejected in time.
  def test_refused_answer_leaves_the_request_pending
    rt = RuntimeFixture.create
    req = rt.new_http_request("127.0.0.1", "GET", "/", {}, "", Object.new)
    rt.ffi_misc.define_singleton_method(:http_respond) { |*args| raise ArgumentError, "line break" }
    assert_raises(ArgumentError, "line break") { req.respond(200, "x", { "X" => "a\r\nb" }) }
    assert !req.answered?
    assert_equal [req], rt.http_requests
  end

  def test_unanswered_requests_expire_after_1800_ticks
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def tick args; end\n" })
    driver = StepDriver.new(rt).boot
    pointer = Object.new
    rt.new_http_request("127.0.0.1", "GET", "/game-only", {}, "", pointer)
    $api.define_singleton_method(:tick) { |args| nil }
    driver.steps(1799)
    assert_equal [], rt.ffi_misc.answers
    driver.steps(2)
    assert_equal [[pointer, 400, "This request was rejected, sorry.\n", ["Content-Type: text/plain; charset=utf-8"]]],
                 rt.ffi_misc.answers
  end

  def test_serialize_and_to_s
    rt = RuntimeFixture.create
    req = rt.new_http_request("::1", "GET", "/a", { "Host" => "localhost" }, "", Object.new)
    assert_equal [:id, :uri, :address, :method, :headers, :raw_body, :body], req.serialize.keys
    assert req.to_s.include?("** headers\n*** Host\nlocalhost\n** raw_body\n"), req.to_s
  end
end

class HttpClientRubyTest < HvTest
  def test_callbacks_fill_the_state_and_cancel
    callbacks = TARVIK::Runtime::HTTPCallbacks.new
    assert_nil callbacks.ready(nil)
    state = callbacks.ready({ complete: false })
    assert_equal({ complete: false, cancel: false, response_headers: {}, response_data: "" }, state)
    assert_equal true, callbacks.http_response_header("Server", "x")
    assert_equal true, callbacks.http_response_data("ab")
    state[:cancel] = true
    assert_equal false, callbacks.http_response_data("cd")
    assert_equal false, callbacks.http_response_header("A", "b")
    assert_equal({ "Server" => "x", "A" => "b" }, state[:response_headers])
    assert_equal "abcd", state[:response_data]
    callbacks.http_done
    assert_nil callbacks.state
  end

  # The bound (10 bytes here) holds however the answer is cut into chunks;
  # what came before stays, and an answer of exactly the bound is whole.
  def test_an_answer_past_its_bound_is_aborted
    [[["12345", "678901"], "12345", true],
     [["12345678901"], "", true],
     [["12", "34", "56", "78", "90", "x"], "1234567890", true],
     [["1234567890"], "1234567890", nil]].each do |chunks, kept, too_large|
      callbacks = TARVIK::Runtime::HTTPCallbacks.new
      state = callbacks.ready({ complete: false })
      state[:max_response_bytes] = 10
      results = chunks.map { |chunk| callbacks.http_response_data(chunk) }
      assert_equal chunks.length - (too_large ? 1 : 0), results.count(true), chunks.inspect
      assert_equal kept, state[:response_data], chunks.inspect
      assert_equal too_large, state[:response_too_large], chunks.inspect
    end
  end

  def test_arguments_reach_the_bindings_in_their_order
    rt = RuntimeFixture.create
    rt.http_get("http://h/", ["A: 1"])
    rt.http_post("http://h/p", { name: "x", count: 2 }, { "B" => "2" })
    rt.http_post_body("http://h/b", "a\0b")
    rt.http_put("http://h/u", "data/file.bin")
    got = rt.ffi_misc.client_requests.map { |r| [r[:method], r[:url], r[:headers], r[:data]] }
    assert_equal [[:http_get, "http://h/", ["A: 1"], nil],
                  [:http_post, "http://h/p", ["B: 2"], ["name", "x", "count", "2"]],
                  [:http_post_body, "http://h/b", nil, "a\0b"],
                  [:http_put, "http://h/u", nil, "data/file.bin"]], got
    assert_equal false, rt.ffi_misc.client_requests[0][:state][:cancel]
  end
end

class StartServerTest < HvTest
  def test_starts_once_after_loading_on_the_configured_port
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def tick args; end\n" })
    rt.start_server!(port: 9001)
    assert_equal [], rt.ffi_misc.server_ports, "not before the game is ready"
    rt.ffi_misc.cvars["httpserver.port"] = [:uint, 19999]
    StepDriver.new(rt).boot.steps(3)
    assert_equal [19999], rt.ffi_misc.server_ports
  end

  def test_production_needs_enable_in_prod
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def tick args; end\n" }, production: true)
    StepDriver.new(rt).boot.steps(2)
    assert_equal [], rt.ffi_misc.server_ports
    rt.start_server!(port: 8080, enable_in_prod: true)
    assert_equal [8080], rt.ffi_misc.server_ports
  end
end

# The real bindings: a request handle that is not live, and header lines that
# would split a message, raise instead of reaching the network.
class HttpBindingChecksTest < HvTest
  def test_respond_needs_a_live_request
    misc = FFI::Misc.new
    [FFI::CPtr.new, Object.new, nil].each do |handle|
      assert_raises(ArgumentError, "already answered") { misc.http_respond(handle, 200, "x", nil) }
    end
  end

  def test_header_lines_with_line_breaks_are_refused
    misc = FFI::Misc.new
    callbacks = TARVIK::Runtime::HTTPCallbacks.new
    ["X: a\r\nInjected: b", "X: a\nb", "X: a\0b"].each do |line|
      assert_raises(ArgumentError) { misc.http_get(callbacks, "http://127.0.0.1:1/", [line]) }
    end
    assert_raises(TypeError) { misc.http_get(callbacks, "http://127.0.0.1:1/", [42]) }
  end
end
