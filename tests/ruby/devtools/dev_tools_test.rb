eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class Traced
  attr_reader :seen

  def add(a, b = 0, scale: 1)
    (a + b) * scale
  end

  def each_twice
    yield 1
    yield 2
  end

  def outer
    inner(2)
  end

  def inner(x)
    x * 3
  end

  def broken
    raise ArgumentError, "bad"
  end

  def keep(obj)
    obj
  end

  # Calls a traced method while the trace writes this object's text.
  def inspect
    "#<Traced #{inner(1)}>"
  end
end

class TraceTest < HvTest
  def trace_text(rt)
    rt.ffi_file.root["logs/trace.txt"].to_s
  end

  def test_wrapped_calls_pass_blocks_and_keywords_and_are_logged
    rt = RuntimeFixture.create
    t = Traced.new
    t.trace!
    assert_equal [Traced], TARVIK::Trace.traced_classes
    assert_equal 10, t.add(2, 3, scale: 2)
    assert_equal 5, t.add(2, 3)
    got = []
    t.each_twice { |v| got << v }
    assert_equal [1, 2], got, "the block reaches the wrapped method"
    assert_equal 6, t.outer
    t.trace!(t)
    text = trace_text(rt)
    ["Tracing add on Traced.", "add(2, 3, {:scale=>2})", "ms success: add", "outer()", "inner(2)"].each do |piece|
      assert text.include?(piece), "#{piece}: #{text}"
    end
    assert text.include?("\n          inner(2)"), "nested one level deeper: #{text}"
    assert_equal [Traced], TARVIK::Trace.traced_classes, "a second trace! wraps nothing"
  end

  def test_failing_call_is_flushed_and_raised
    rt = RuntimeFixture.create
    t = Traced.new
    t.trace!
    t.add(1)
    assert_equal t, t.keep(t), "an argument whose text calls a traced method"
    assert_raises(ArgumentError, "bad") { t.broken }
    text = trace_text(rt)
    assert text.include?("failed: broken"), text
    assert text.include?("Traced#add: "), "timing lines come with a failure: #{text}"
    assert text.include?("keep(#<Traced 3>)"), text
    assert !text.include?("inner(1)"), "calls made while writing the trace are not traced"
    assert_equal 0, t.__trace_call_depth__
  end

  def test_untrace_restores_everything
    rt = RuntimeFixture.create
    t = Traced.new
    t.trace!
    TARVIK::Trace.untrace_classes!
    assert_equal [], TARVIK::Trace.traced_classes
    assert !Traced.method_defined?(:__trace_call_depth__)
    assert !Traced.instance_methods(false).any? { |m| m.to_s.start_with?("__trace_") }
    assert_equal 4, t.add(1, 1, scale: 2)
    before = rt.ffi_file.root["logs/trace.txt"]
    assert before.start_with?("Add trace!(SOMEOBJECT)")
    t.add(1)
    assert_equal before, rt.ffi_file.root["logs/trace.txt"], "no tracing after untrace"
    assert !$trace_enabled
  end

  def test_core_classes_are_refused
    RuntimeFixture.create
    [[1, Integer], ["s", String], [[], Array], [{}, Hash]].each do |value, klass|
      assert_raises(RuntimeError, "refuses to trace the core class #{klass}") { value.trace! }
    end
    assert_equal [], TARVIK::Trace.traced_classes
    assert_equal 3, 1 + 2
  end

  def test_pending_pieces_are_bounded
    RuntimeFixture.create
    t = Traced.new
    t.trace!
    (TARVIK::Trace::MAX_PENDING_PIECES + 100).times { t.inner(1) }
    assert $trace_puts.length <= TARVIK::Trace::MAX_PENDING_PIECES
    (TARVIK::Trace::MAX_PENDING_PIECES / 2 + 10).to_i.times { puts "printed while tracing" }
    assert $trace_puts.length <= TARVIK::Trace::MAX_PENDING_PIECES, "what puts copies in is bounded too"
  ensure
    TARVIK::Trace.untrace_classes!
  end
end

class BenchmarkTest < HvTest
  def test_single_candidate_and_ranking
    rt = RuntimeFixture.create
    result = rt.benchmark(iterations: 10, only: -> { 1 })
    assert_equal 10, result[:iterations]
    assert rt.ffi_misc.texts.any? { |t| t.include?("* BENCHMARK RESULT: only completed in ") }

    slow = -> { 2000.times { |i| i * i } }
    result = rt.benchmark(iterations: 20, fast: -> { 1 }, slow: slow)
    assert_equal [:fast, :slow], result[:times].map { |r| r[:name] }
    assert_equal :fast, result[:first_place][:name]
    assert result[:times][1][:difference_time] <= 0
  end

  def test_too_small_and_missing_arguments
    rt = RuntimeFixture.create
    result = rt.benchmark(iterations: 1, a: -> { 1 }, b: -> { 2 })
    assert result[:too_small_to_measure]
    assert rt.ffi_misc.texts.any? { |t| t.include?("* BENCHMARK RESULT: inconclusive") }
    assert_raises(ArgumentError, "needs the number of times") { rt.benchmark(a: -> { 1 }) }
    assert_raises(ArgumentError, "needs at least one candidate") { rt.benchmark(iterations: 3) }
    assert_raises(ArgumentError, "needs at least one candidate") { rt.benchmark(iterations: 3, a: 5) }
  end
end

class BackupTest < HvTest
  def test_copies_change_list_and_pruning
    rt = RuntimeFixture.create(files: { "app/main.rb" => "v1", "app/main_menu.rb" => "m" })
    root = rt.ffi_file.root
    rt.backup_create("app/main_menu.rb")
    keep = TARVIK::Runtime::Backup::BACKUP_COPIES_KEPT
    (keep + 5).times do |i|
      rt.ffi_file.put("app/main.rb", "v#{i}")
      # Older copies, each with its own time, as runs over many seconds leave them.
      root["tmp/src_backup/archived/src_backup_app_main_#{1000 + i}.rb"] = "old"
      rt.backup_create("app/main.rb")
    end
    archived = root.keys.select { |k| k.start_with?("tmp/src_backup/archived/src_backup_app_main_") }
    assert_equal keep, archived.length
    assert !root.key?("tmp/src_backup/archived/src_backup_app_main_1000.rb"), "the oldest went"
    menu = root.keys.select { |k| k.start_with?("tmp/src_backup/archived/src_backup_app_main-umenu_") }
    assert_equal 1, menu.length, "another file's copies are left alone"
    assert_equal "v#{keep + 4}", root["tmp/src_backup/src_backup_app_main.rb"]

    changes = root["tmp/src_backup/src_backup_changes.txt"].split("\n")
    assert_equal 2, changes.length, "each file listed once"
    assert changes[1].end_with?(", app/main.rb")

    writes = rt.ffi_file.writes.length
    rt.backup_create("app/main.rb")
    copies = rt.ffi_file.writes[writes..-1].select { |w| w[1].include?("archived/") }
    assert_equal [], copies, "an unchanged file is not copied again"
  end

  # Paths that a plain "/" to "_" would give one name keep copies of their own.
  def test_every_path_gets_a_name_of_its_own
    paths = ["app/a_b.rb", "app/a/b.rb", "app/a-ub.rb", "app/a_/b.rb", "app/a/_b.rb", "app/a.rbx/b.rb", "app/a/rbx/b.rb",
             "app/a--b.rb", "app/a-_b.rb"]
    files = paths.each_with_index.map { |path, i| [path, "text #{i}"] }.to_h
    rt = RuntimeFixture.create(files: files)
    paths.each { |path| rt.backup_create(path) }
    root = rt.ffi_file.root
    listed = root["tmp/src_backup/src_backup_changes.txt"].split("\n").map { |line| line.split(", ") }
    assert_equal paths, listed.map { |_, _, key| key }
    assert_equal paths.length, listed.map { |copy, _, _| copy }.uniq.length, listed.inspect
    listed.each do |copy, _, key|
      assert_equal files[key], root[copy], key
    end
    assert_equal "app_main", rt.backup_name("app/main.rb"), "a plain path keeps its plain name"
  end

  def test_skips_and_escapes
    rt = RuntimeFixture.create(files: { "app/<b>.rb" => "x", "app/tmp/src_backup/x.rb" => "y", "sprites/a.png" => "p" })
    root = rt.ffi_file.root
    rt.backup_create("sprites/a.png")
    rt.backup_create("app/tmp/src_backup/x.rb")
    assert !root.keys.any? { |k| k.include?("archived") }
    assert root.key?("tmp/src_backup/src_backup_index.html")
    assert root.key?("tmp/src_backup/src_backup.css")
    rt.backup_create("app/<b>.rb")
    page = root["tmp/src_backup/src_backup_changes.html"]
    assert page.include?("app/&lt;b&gt;.rb"), page
    assert !page.include?("<b>")
    assert page.include?("file:///base/tmp/src_backup/archived"), "the archive is found from the base directory"

    prod = RuntimeFixture.create(production: true, files: { "app/main.rb" => "x" })
    prod.backup_create("app/main.rb")
    assert !prod.ffi_file.root.keys.any? { |k| k.include?("archived") }
    assert prod.ffi_file.root.key?("tmp/src_backup/src_backup_index.html")
  end
end

class CompletionHelpersTest < HvTest
  def test_suggestions
    rt = RuntimeFixture.create
    rt.args.state.player.hp = 1
    inputs = rt.suggest_autocompletion(text: "args.inputs.", index: 12)
    assert inputs.include?("keyboard"), inputs.inspect
    player = rt.suggest_autocompletion(text: "x = args.state.player.", index: 22)
    assert_equal ["hp"], player
    assert_equal [], rt.suggest_autocompletion(text: "# args.", index: 7)
    assert_equal [], rt.suggest_autocompletion(text: "abc", index: 99)
    words = rt.suggest_autocompletion(text: "def tick args\n  speed = 12\n  # hidden\n  mo", index: 40)
    assert words.include?("speed") && words.include?("tick") && !words.include?("hidden") && !words.include?("12")
    assert !words.include?("args") && !words.include?("def")
  end

  def test_grep_source
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def tick args\n  args.state.x    = 1\nend\n" })
    assert rt.grep_source.start_with?("No search parameters were provided.")
    result = rt.grep_source([".x =", "use y"])
    assert result.include?("app/main.rb, line 2: args.state.x    = 1  recommendation: use y (.x =, 2)"), result
    assert result.include?("puts $tarvik.grep_source [\".x =\", \"use y\"]")
    again = rt.grep_source([".x =", "use y"])
    assert !again.include?("re-run this search"), "the help comes once"
    assert_equal "No recommendations available. Searching the code yielded no results.", rt.grep_source(["zzz", ""])
    assert_equal [], rt.grep_source_file("app/main.rb", ["st", ""]), "too short a word"
  end

  def test_did_you_mean
    rt = RuntimeFixture.create
    assert_equal "", rt.grep_did_you_mean(Object.new, :abc)
    text = rt.grep_did_you_mean(rt, :request_qui, "*** ")
    assert text.include?("*** :request_quit"), text
  end
end
