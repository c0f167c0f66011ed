eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# The hot-load client against recorded client requests: the test plays the
# development machine by completing the state Hashes the fake binding handed out.
module HotloadFixture
  def self.client(server_address, local_address = "10.0.0.5")
    rt = RuntimeFixture.create(files: { "app/server_ip_address.txt" => " #{server_address} \n" }, platform: "iOS")
    rt.ffi_misc.local_ip_address = local_address
    wrapper = TARVIK::RemoteHotloadClientWrapper.new(rt)
    wrapper.start
    [rt, wrapper]
  end

  def self.requests(rt, method = :http_get)
    rt.ffi_misc.client_requests.select { |r| r[:method] == method }
  end

  def self.complete(request, code, data = "")
    request[:state][:complete] = true
    request[:state][:http_response_code] = code
    request[:state][:response_data] = data
  end

  # Runs the wrapper at one global tick count.
  def self.tick_at(wrapper, count)
    Kernel.global_tick_count = count
    wrapper.tick
  end
end

class HotloadClientTest < HvTest
  def test_nothing_is_asked_when_the_device_is_the_server
    rt, wrapper = HotloadFixture.client("10.0.0.5")
    (295..430).each { |n| HotloadFixture.tick_at(wrapper, n) }
    assert_equal [], rt.ffi_misc.client_requests
  end

  def test_boot_poll_download_and_write
    rt, wrapper = HotloadFixture.client("10.0.0.9")
    HotloadFixture.tick_at(wrapper, 10)
    boot = HotloadFixture.requests(rt)
    assert_equal ["http://10.0.0.9:9001/pelk/boot/"], boot.map { |r| r[:url] }
    HotloadFixture.complete(boot[0], 200, "0\n")
    HotloadFixture.tick_at(wrapper, 11)
    changes = "tmp/src_backup/app/main_10.rb,10,app/main.rb\n\ntmp/src_backup/app/main_20.rb,20,app/main.rb\n" \
              "tmp/src_backup/app/old.rb,15,app/old.rb\n"
    # Polls happen every 60 global ticks after the first 300.
    HotloadFixture.tick_at(wrapper, 300)
    assert_equal 1, HotloadFixture.requests(rt).length
    HotloadFixture.tick_at(wrapper, 360)
    poll = HotloadFixture.requests(rt)[1]
    assert_equal "http://10.0.0.9:9001/pelk/changes/", poll[:url]
    HotloadFixture.complete(poll, 200, changes)
    HotloadFixture.tick_at(wrapper, 420)
    queue = wrapper.client.state.changes_queue.map { |e| e[:latest_file] }
    assert_equal ["app/main_10.rb", "app/main_20.rb"], queue, "once per passing line; the older line after a newer one is not"
    HotloadFixture.tick_at(wrapper, 421)
    download = HotloadFixture.requests(rt).last
    assert_equal "http://10.0.0.9:9001/pelk/app/main_10.rb", download[:url]
    HotloadFixture.complete(download, 200, "def tick args; end # v10\n")
    HotloadFixture.tick_at(wrapper, 422)
    assert !rt.ffi_file.files["app/main.rb"], "written at the start of the next pass"
    HotloadFixture.tick_at(wrapper, 423)
    assert_equal "def tick args; end # v10\n", rt.ffi_file.files["app/main.rb"]
    logs = HotloadFixture.requests(rt, :http_post)
    assert logs.all? { |r| r[:url] == "http://10.0.0.9:9001/pelk/log/" }
    assert logs.any? { |r| r[:data][1].include?("Queueing file app/main_10.rb for update.") }
  end

  def test_failed_boot_is_retried_after_120_ticks
    rt, wrapper = HotloadFixture.client("10.0.0.9")
    HotloadFixture.tick_at(wrapper, 1)
    HotloadFixture.complete(HotloadFixture.requests(rt)[0], -1)
    (2..121).each { |n| HotloadFixture.tick_at(wrapper, n) }
    assert_equal 1, HotloadFixture.requests(rt).length
    HotloadFixture.tick_at(wrapper, 122)
    assert_equal 2, HotloadFixture.requests(rt).length
  end

  # A download that keeps failing is retried three times, then skipped, so the next file gets its turn.
  def test_failed_download_is_retried_then_skipped
    rt, wrapper = HotloadFixture.client("10.0.0.9")
    client = wrapper.client
    HotloadFixture.tick_at(wrapper, 1)
    HotloadFixture.complete(HotloadFixture.requests(rt)[0], 200, "0")
    HotloadFixture.tick_at(wrapper, 2)
    client.state.changes_queue << { key: "app/a.rb", latest_file: "app/a_1.rb", updated_at: 1 }
    client.state.changes_queue << { key: "app/b.rb", latest_file: "app/b_2.rb", updated_at: 2 }
    HotloadFixture.tick_at(wrapper, 3)
    4.times do |attempt|
      download = HotloadFixture.requests(rt).last
      assert_equal "http://10.0.0.9:9001/pelk/app/a_1.rb", download[:url], "attempt #{attempt}"
      HotloadFixture.complete(download, attempt.even? ? -1 : 404)
      HotloadFixture.tick_at(wrapper, 4 + attempt)
    end
    assert_equal "http://10.0.0.9:9001/pelk/app/b_2.rb", HotloadFixture.requests(rt).last[:url]
  end

  def test_ipv6_address_is_bracketed_and_pause_does_not_stop_polling
    rt, wrapper = HotloadFixture.client("fd00::1")
    rt.pause!
    Kernel.tick_count = 5
    HotloadFixture.tick_at(wrapper, 1)
    assert_equal "http://[fd00::1]:9001/pelk/boot/", HotloadFixture.requests(rt)[0][:url]
    HotloadFixture.complete(HotloadFixture.requests(rt)[0], 200, "0")
    HotloadFixture.tick_at(wrapper, 2)
    HotloadFixture.tick_at(wrapper, 360)
    assert_equal "http://[fd00::1]:9001/pelk/changes/", HotloadFixture.requests(rt).last[:url]
  end

  def test_port_follows_the_setting
    rt, wrapper = HotloadFixture.client("10.0.0.9")
    rt.ffi_misc.cvars["httpserver.port"] = [:uint, 9555]
    HotloadFixture.tick_at(wrapper, 1)
    assert_equal "http://10.0.0.9:9555/pelk/boot/", HotloadFixture.requests(rt)[0][:url]
  end
end
