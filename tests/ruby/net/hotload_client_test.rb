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

  # Runs the wrapper at one global tick count; the server has taken every log post by then.
  def self.tick_at(wrapper, count)
    Kernel.global_tick_count = count
    wrapper.client.args.tarvik.ffi_misc.client_requests.each do |r|
      complete(r, 200, "ok") if r[:method] == :http_post && !r[:state][:complete]
    end if wrapper.client.args
    wrapper.tick
  end

  # A client booted at time 0 whose next poll is answered with the text.
  def self.polled(changes, server: "10.0.0.9")
    rt, wrapper = client(server)
    tick_at(wrapper, 1)
    complete(requests(rt)[0], 200, "0")
    tick_at(wrapper, 2)
    tick_at(wrapper, 360)
    complete(requests(rt).last, 200, changes)
    tick_at(wrapper, 420)
    [rt, wrapper]
  end

  def self.posted(rt)
    requests(rt, :http_post).map { |r| r[:data][1] }.join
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
    assert_equal ["app/main_10.rb", "app/main_20.rb", "app/old.rb"], queue,
                 "once per passing line; each file is compared with its own last change"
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

  # Nothing a hostile or broken server answers may raise out of the client:
  # a boot time that is not a time is logged and asked again 120 ticks later.
  BAD_BOOTS = ["99999999999999999999999999999", "abc", "", "-5", "1e400", "1\0002", "\xFF\xFE", "7" * 5000, " 1 2 "]

  def test_a_boot_answer_that_is_not_a_time_is_logged_and_retried
    BAD_BOOTS.each do |body|
      rt, wrapper = HotloadFixture.client("10.0.0.9")
      HotloadFixture.tick_at(wrapper, 1)
      HotloadFixture.complete(HotloadFixture.requests(rt)[0], 200, body)
      (2..121).each { |n| HotloadFixture.tick_at(wrapper, n) }
      assert !wrapper.client.booted?, body[0, 40].inspect
      assert rt.ffi_misc.texts.any? { |t| t.include?("The boot time from the server is not a time") }, body[0, 40].inspect
      assert rt.ffi_misc.texts.all? { |t| t.length < 1000 }, "a long answer is shown as an excerpt"
      assert_equal 1, HotloadFixture.requests(rt).length
      HotloadFixture.tick_at(wrapper, 122)
      assert_equal 2, HotloadFixture.requests(rt).length, "asked again"
    end
  end

  # Lines that cannot be used are logged and skipped; the good line after them is queued.
  BAD_LINES = [
    ["tmp/src_backup/a.rb,99999999999999999999999999999,app/a.rb", "not a change time"],
    ["tmp/src_backup/a.rb,abc,app/a.rb", "not a change time"],
    ["tmp/src_backup/a.rb,,app/a.rb", "not a change time"],
    ["tmp/src_backup/a.rb,-3,app/a.rb", "not a change time"],
    ["only one field", "not three fields"],
    ["tmp/src_backup/a.rb,5", "not three fields"],
    ["tmp/src_backup/a.rb,5,app/a.rb,more", "not three fields"],
    ["tmp/src_backup/a.rb,5,../../etc/passwd", "not a file of the game"],
    ["tmp/src_backup/a.rb,5,/etc/passwd", "not a file of the game"],
    ["tmp/src_backup/a.rb,5,app/\0.rb", "not a file of the game"],
    ["tmp/src_backup/a b.rb,5,app/a.rb", "not a file of the game"],
    ["tmp/src_backup/a.rb?x=1,5,app/a.rb", "not a file of the game"],
    ["tmp/src_backup/a.rb,5,app\\a.rb", "not a file of the game"],
    ["tmp/src_backup/\x01.rb,5,app/a.rb", "not a file of the game"],
    ["tmp/src_backup/#{'a' * 3000}.rb,5,app/a.rb", "longer than 1024 bytes"]
  ]

  def test_change_lines_that_cannot_be_used_are_logged_and_skipped
    BAD_LINES.each do |line, why|
      rt, wrapper = HotloadFixture.polled("#{line}\ntmp/src_backup/good.rb,9,app/good.rb\n")
      queue = wrapper.client.state.changes_queue.map { |e| e[:key] }
      assert_equal ["app/good.rb"], queue, line[0, 80].inspect
      assert rt.ffi_misc.texts.any? { |t| t.include?("Skipping a change line the client cannot use (#{why})") }, line[0, 80].inspect
      HotloadFixture.tick_at(wrapper, 421)
      assert_equal "http://10.0.0.9:9001/pelk/good.rb", HotloadFixture.requests(rt).last[:url], line[0, 80].inspect
    end
  end

  # Whatever fails inside is logged once and the engine's tick goes on.
  def test_a_failure_inside_the_client_does_not_leave_it
    rt, wrapper = HotloadFixture.client("10.0.0.9")
    wrapper.client.define_singleton_method(:tick_http_boot) { raise RangeError, "too big for integer" }
    3.times { |n| assert_nil HotloadFixture.tick_at(wrapper, 1 + n) }
    failures = rt.ffi_misc.texts.select { |t| t.include?("The hot-load client failed") }
    assert_equal 1, failures.length, failures.inspect
    assert failures[0].include?("RangeError: too big for integer"), failures[0]
  end

  # Two files changed in the same second are both fetched, and a file listed
  # after a newer change of another file is not dropped.
  def test_each_file_is_compared_with_its_own_last_change
    changes = "tmp/src_backup/src_backup_app_a-ub.rb, 100, app/a_b.rb\n" \
              "tmp/src_backup/src_backup_app_a_b.rb, 100, app/a/b.rb\n" \
              "tmp/src_backup/src_backup_app_c.rb, 50, app/c.rb\n"
    rt, wrapper = HotloadFixture.polled(changes)
    assert_equal ["app/a_b.rb", "app/a/b.rb", "app/c.rb"], wrapper.client.state.changes_queue.map { |e| e[:key] }
    # The same list again queues nothing; a newer change of one file queues that file only.
    HotloadFixture.tick_at(wrapper, 480)
    HotloadFixture.complete(HotloadFixture.requests(rt).last, 200, changes.sub("app_c.rb, 50", "app_c.rb, 51"))
    HotloadFixture.tick_at(wrapper, 540)
    queued = rt.ffi_misc.texts.select { |t| t.include?("Queueing file") }.map { |t| t.split("Queueing file ")[1] }
    assert_equal ["src_backup_app_a-ub.rb for update.", "src_backup_app_a_b.rb for update.",
                  "src_backup_app_c.rb for update.", "src_backup_app_c.rb for update."], queued
  end

  # A download past its bound is aborted, refused with a log line and skipped;
  # a long text that is taken is logged and posted as a short excerpt only.
  def test_downloads_are_bounded_and_logged_as_an_excerpt
    rt, wrapper = HotloadFixture.polled("tmp/src_backup/big.rb,5,app/big.rb\ntmp/src_backup/long.rb,6,app/long.rb\n")
    HotloadFixture.tick_at(wrapper, 421)
    big = HotloadFixture.requests(rt).last
    assert_equal TARVIK::RemoteHotloadClient::DOWNLOAD_LIMIT, big[:state][:max_response_bytes]
    chunk = "#" * (1024 * 1024)
    kept = (1..5).map { big[:callbacks].http_response_data(chunk) }
    assert_equal [true, true, true, true, false], kept, "the fifth MiB is refused"
    HotloadFixture.complete(big, -1, big[:state][:response_data])
    HotloadFixture.tick_at(wrapper, 422)
    assert rt.ffi_misc.texts.any? { |t| t.include?("big.rb is larger than 4194304 bytes; it was refused.") }
    assert_equal 1, HotloadFixture.requests(rt).count { |r| r[:url].end_with?("/big.rb") }, "not asked again"

    long = HotloadFixture.requests(rt).last
    assert long[:url].end_with?("/long.rb")
    text = "x = 1 # " + "y" * 100_000 + "\n"
    HotloadFixture.complete(long, 200, text)
    HotloadFixture.tick_at(wrapper, 423)
    HotloadFixture.tick_at(wrapper, 424)
    assert_equal text, rt.ffi_file.files["app/long.rb"], "the file itself is written whole"
    assert !HotloadFixture.posted(rt).include?("could not be written")
    assert rt.ffi_misc.texts.all? { |t| t.length < 1000 }, "logged as an excerpt"
    assert HotloadFixture.posted(rt).length < 5000, "posted as an excerpt"
    assert HotloadFixture.posted(rt).include?("x = 1 # yyy"), "an excerpt of the start"
  end

  # A long change list is read a slice a tick, with at most one log post running.
  def test_a_long_change_list_is_spread_over_ticks
    count = TARVIK::RemoteHotloadClient::QUEUE_LIMIT
    lines = (1..count).map { |n| "tmp/src_backup/f#{n}.rb,#{n},app/f#{n}.rb" }.join("\n")
    rt, wrapper = HotloadFixture.polled(lines)
    client = wrapper.client
    slice = TARVIK::RemoteHotloadClient::LINES_PER_TICK
    assert_equal slice, client.state.changes.length
    posts = HotloadFixture.requests(rt, :http_post).length
    HotloadFixture.tick_at(wrapper, 421)
    assert_equal 2 * slice, client.state.changes.length
    assert_equal posts + 1, HotloadFixture.requests(rt, :http_post).length, "one post a tick at most"
    (422..479).each { |n| HotloadFixture.tick_at(wrapper, n) }
    assert_equal count, client.state.changes.length
    polls = HotloadFixture.requests(rt).count { |r| r[:url].end_with?("/pelk/changes/") }
    assert_equal 1, polls, "no new poll while the last list is being read"
    assert HotloadFixture.requests(rt, :http_post).all? { |r| r[:data][1].bytesize <= 16 * 1024 }
    assert HotloadFixture.posted(rt).include?("earlier messages were not sent to the server"), "the outbox is bounded"
  end

  # A client booted at time 0 whose poll is about to be answered.
  def polling
    rt, wrapper = HotloadFixture.client("10.0.0.9")
    HotloadFixture.tick_at(wrapper, 1)
    HotloadFixture.complete(HotloadFixture.requests(rt)[0], 200, "0")
    HotloadFixture.tick_at(wrapper, 2)
    HotloadFixture.tick_at(wrapper, 360)
    [rt, wrapper, HotloadFixture.requests(rt).last]
  end

  def live_strings
    GC.start
    ObjectSpace.count_objects[:T_STRING]
  end

  # What the client holds of a change list is bounded, not only the bytes
  # it downloads: a list just under the line limit is never split into one
  # String per line, one over it (4 MiB of short lines) is refused whole.
  def test_a_change_list_is_read_without_a_string_per_line
    limit = TARVIK::RemoteHotloadClient::CHANGE_LINES_LIMIT
    rt, wrapper, poll = polling
    list = "\n" * (limit - 1) + "tmp/src_backup/last.rb,7,app/last.rb"
    before = live_strings
    HotloadFixture.complete(poll, 200, list)
    HotloadFixture.tick_at(wrapper, 420)
    grown = live_strings - before
    assert grown < 1000, "#{grown} more Strings after the first slice of #{limit} lines"
    (421..(420 + limit / TARVIK::RemoteHotloadClient::LINES_PER_TICK)).each { |n| HotloadFixture.tick_at(wrapper, n) }
    assert_equal ["app/last.rb"], wrapper.client.state.changes.keys, "the last line is read too"

    rt, wrapper, poll = polling
    HotloadFixture.complete(poll, 200, "a\n" * (TARVIK::RemoteHotloadClient::CHANGES_LIMIT / 2))
    HotloadFixture.tick_at(wrapper, 420)
    assert rt.ffi_misc.texts.any? { |t| t.include?("The change list has more than #{limit} lines; it was refused.") }
    assert !rt.ffi_misc.texts.any? { |t| t.include?("Skipping a change line") }, "no line of it is read"
    HotloadFixture.tick_at(wrapper, 480)
    assert_equal 2, HotloadFixture.requests(rt).count { |r| r[:url].end_with?("/pelk/changes/") }, "the next poll asks again"
  end

  # A list refused for its size would be refused again at every poll, each
  # second: that is told once, and again only for another list.
  def test_a_change_list_over_its_bounds_is_told_once_until_it_changes
    limit = TARVIK::RemoteHotloadClient::CHANGE_LINES_LIMIT
    [["too many lines", "The change list has more than #{limit} lines",
      ["a\n" * (limit + 1), "a\n" * (limit + 1), "a\n" * (limit + 2)], [1, 1, 2]],
     ["too large", "The change list is larger than",
      [:too_large, :too_large, "", :too_large], [1, 1, 1, 2]]].each do |name, words, answers, told|
      rt, wrapper, poll = polling
      answers.each_with_index do |answer, n|
        poll = (HotloadFixture.tick_at(wrapper, 360 + 120 * n); HotloadFixture.requests(rt).last) if n > 0
        HotloadFixture.complete(poll, 200, answer.is_a?(String) ? answer : "")
        poll[:state][:response_too_large] = answer == :too_large
        HotloadFixture.tick_at(wrapper, 420 + 120 * n)
        lines = rt.ffi_misc.texts.select { |t| t.include?(words) }
        assert_equal told[n], lines.length, "#{name}, after poll #{n + 1}: #{lines.inspect}"
      end
    end
  end

  # Changes past the queue's bound wait for a later poll; those of files past
  # the number followed are never fetched, and the list says so once.
  def test_the_changes_kept_between_polls_are_bounded
    queue_limit = TARVIK::RemoteHotloadClient::QUEUE_LIMIT
    lines = (1..queue_limit + 50).map { |n| "tmp/src_backup/f#{n}.rb,#{n},app/f#{n}.rb" }.join("\n")
    rt, wrapper = HotloadFixture.polled(lines)
    (421..432).each { |n| HotloadFixture.tick_at(wrapper, n) }
    client = wrapper.client
    assert_equal queue_limit, client.state.changes_queue.length
    assert client.state.processing_file_changes, "one more is being fetched"
    assert rt.ffi_misc.texts.any? { |t| t.include?("49 changes were not queued: at most #{queue_limit} wait to be fetched. A later poll asks again.") },
           rt.ffi_misc.texts.select { |t| t.include?("not queued") }.inspect

    files_limit = TARVIK::RemoteHotloadClient::FILES_LIMIT
    rt, wrapper, poll = polling
    changes = wrapper.client.state.changes
    files_limit.times { |n| changes["app/known#{n}.rb"] = { key: "app/known#{n}.rb", latest_file: "k.rb", updated_at: 1 } }
    list = "tmp/src_backup/new.rb,5,app/new.rb\ntmp/src_backup/k2.rb,5,app/known7.rb\n"
    not_queued = lambda { rt.ffi_misc.texts.select { |t| t.include?("not queued") }.map { |t| t[t.index("* REMOTE")..-1] } }
    words = " changes were not queued: the client follows at most #{files_limit} files and does not fetch changes of others."
    # The same list twice, then one more file that is not followed.
    [[list, [1]], [list, [1]], [list + "tmp/src_backup/new2.rb,6,app/new2.rb\n", [1, 2]]].each_with_index do |(answer, told), n|
      poll = (HotloadFixture.tick_at(wrapper, 360 + 120 * n); HotloadFixture.requests(rt).last) if n > 0
      HotloadFixture.complete(poll, 200, answer)
      HotloadFixture.tick_at(wrapper, 420 + 120 * n)
      assert_equal told.map { |count| "* REMOTE CLIENT ERROR: #{count}#{words}" }, not_queued.call, "poll #{n + 1}"
    end
    assert_equal 5, changes["app/known7.rb"][:updated_at], "a followed file's change is fetched all the same"
    assert_equal files_limit, changes.length
  end

  # A refused write (a link out of the game, a full disk) keeps the old file,
  # a folder that cannot be flushed leaves the new one in place: the report
  # says which.
  def test_a_file_that_cannot_be_written_is_reported_with_what_it_holds
    [[:refused, nil, "it was left as it was"],
     [:unflushed, "owned = true\n", "its new text is in place but may not survive a power cut"]].each do |way, holds, words|
      rt, wrapper = HotloadFixture.polled("tmp/src_backup/link.rb,5,app/link.rb\n")
      rt.ffi_file.send(way) << "app/link.rb"
      HotloadFixture.tick_at(wrapper, 421)
      HotloadFixture.complete(HotloadFixture.requests(rt).last, 200, "owned = true\n")
      (422..424).each { |n| HotloadFixture.tick_at(wrapper, n) }
      assert_equal holds, rt.ffi_file.files["app/link.rb"], way.to_s
      posted = HotloadFixture.posted(rt)
      assert posted.include?("app/link.rb could not be written; #{words} (the reason is in the log)."), "#{way}: #{posted}"
    end
  end
end
