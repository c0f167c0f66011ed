eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))
eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "console_recorder.rb")))

module DocsFixtureDocs
  def docs_method_sort_order
    [:docs_second]
  end

  def docs_class
    "* DOCS: ~DocsFixture~\nThe fixture class.\n"
  end

  def docs_second
    "* DOCS: ~DocsFixture#Gravity~\n** Falling Apples\nbody mentions zebra\n*** detail\nplain line\n"
  end

  def docs_third
    "* DOCS: ~DocsFixture#third~\nnothing else\n"
  end
end

# A game's own documented class, as a developer would write one.
class DocsFixture
  extend Docs
  extend DocsFixtureDocs
end

class DocsOrderTest < HvTest
  def test_sort_is_stable_for_equal_keys
    [[[3, 1, 2], [1, 2, 3]], [[[2, :a], [1, :b], [2, :c], [1, :d]], [[1, :b], [1, :d], [2, :a], [2, :c]]]].each do |items, expected|
      sorted = DocsOrganizer.stable_sort(items) { |l, r| Array(l)[0] <=> Array(r)[0] }
      assert_equal expected, sorted
    end
    classes = [Kernel, DocsFixture, TARVIK::Runtime, Numeric]
    game = Class.new
    $docs_classes = [game, Kernel, DocsFixture, TARVIK::ReadMe]
    DocsOrganizer.sort_docs_classes!
    assert_equal [TARVIK::ReadMe, Kernel, game, DocsFixture], $docs_classes, "unknown classes keep their order"
    assert classes.all? { |c| c.respond_to?(:docs) }
  ensure
    $docs_classes = [Kernel, Geometry, TARVIK::OpenEntity, Numeric, Array, TARVIK::Outputs, TARVIK::Mouse,
                     TARVIK::Args, TARVIK::Runtime, TARVIK::ReadMe, DocsFixture]
  end

  def test_registry_of_the_engine_in_class_order
    DocsOrganizer.sort_docs_classes!
    names = $docs_classes.map(&:name)
    assert_equal ["TARVIK::ReadMe", "TARVIK::Runtime", "Array", "TARVIK::Args", "TARVIK::Outputs", "TARVIK::Mouse",
                  "TARVIK::OpenEntity", "Numeric", "Kernel"], names[0, 9]
    assert_equal ["Geometry", "DocsFixture"], names[9..-1]
  end

  def test_check_of_the_class_order_names_unsorted_classes
    rt = RuntimeFixture.create
    DocsOrganizer.check_class_sort_order
    assert rt.ffi_misc.texts.include?("* WARNING: DocsFixture is not included in DocsOrganizer::class_sort_order. Please place this\n" \
                                      "module in its correct topological order.\n"), rt.ffi_misc.texts.inspect
    assert rt.ffi_misc.texts.any? { |t| t.include?("Geometry is not included") }
    saved = $docs_classes
    $docs_classes = [Kernel, Numeric]
    DocsOrganizer.check_class_sort_order
    assert rt.ffi_misc.texts.include?(DocsOrganizer::ALL_SORTED)
  ensure
    $docs_classes = saved if saved
  end

  def test_entries_start_with_the_class_entry_then_the_named_order
    assert_equal [:docs_class, :docs_second, :docs_third], DocsOrganizer.find_methods_with_docs(DocsFixture)
    list = DocsFixture.docs
    assert_equal "\n* DOCS: DocsFixture\n** DocsFixture.docs_class\n** DocsFixture.docs_second\n" \
                 "** DocsFixture.docs_third\n** DocsFixture.docs_classes\n", list
    assert_equal DocsFixture.docs_class + "\n" + DocsFixture.docs_second + "\n" + DocsFixture.docs_third + "\n",
                 DocsFixture.docs_all
    assert !Kernel.docs_all.include?("Kernel::export_docs!"), "the reserved entry is never listed"
    kernel = Kernel.docs
    assert kernel.start_with?("\n* DOCS: Kernel\nSome Classes in Halvane have a method called docs."), kernel
    assert kernel.include?("** Kernel.docs_class\n** Kernel.docs_tick_count\n** Kernel.docs_global_tick_count\n" \
                           "** Kernel.docs_classes\n** NOTE: Invoke")
  end

  def test_object_doc_calls_reach_the_class
    assert_equal DocsFixture.docs_third, DocsFixture.doc_third
    assert_equal DocsFixture.docs, DocsFixture.new.docs
  end
end

class DocsSearchTest < HvTest
  def setup_runtime
    rt = RuntimeFixture.create
    $console = ConsoleRecorder.new
    rt
  end

  def search(words = nil, receiver = Kernel, &block)
    receiver.__docs_search_results__(words, &block)
  end

  def test_search_table
    setup_runtime
    help = [Docs::SEARCH_HELP]
    second = "* DOCS: ~DocsFixture#Gravity~ [[DocsFixture.docs_second]]\n** Falling Apples\n*** detail"
    cases = [
      [nil, nil, help, "nil is a blank search"],
      ["   ", nil, help, "blank words show the help"],
      ["gravity", nil, [second], "headings match ignoring case"],
      ["FALLING apples", nil, [second], "every word must occur"],
      ["zebra", nil, [], "text below the headings is never searched"],
      ["nothing", nil, [], "no match"],
      ["docs_third", nil, ["* DOCS: ~DocsFixture#third~ [[DocsFixture.docs_third]]"], "the method name as typed"],
    ]
    cases.each do |words, _, expected, why|
      found = search(words, DocsFixture)
      assert_equal expected, found, why
    end
    all = search("a an the", DocsFixture)
    assert_equal 3, all.length, "words of three letters or fewer are dropped and then everything matches"
  end

  def test_blocks_decide_by_their_arity
    setup_runtime
    assert_equal 3, search(nil, DocsFixture) { |entry| true }.length
    assert_equal [:docs_class, :docs_second, :docs_third],
                 (names = []) && search("", DocsFixture) { |entry, meta| names << meta[:m] } && names
    assert_equal [], search(nil, DocsFixture) { true }
    assert_equal [], search(nil, DocsFixture) { |a, b, c| true }
  end

  def test_kernel_searches_every_class_and_a_class_only_itself
    setup_runtime
    found = search("frame_index")
    assert found.any? { |e| e.include?("[[Numeric.docs_frame_index]]") }, found.inspect
    assert_equal [], search("frame_index", DocsFixture)
    assert search("gravity").any? { |e| e.include?("DocsFixture.docs_second") }
  end

  def test_docs_search_writes_the_result_file
    rt = setup_runtime
    text = Kernel.docs_search
    assert_equal "\n" + Docs::SEARCH_HELP + Docs::RESULTS_WRITTEN, text
    assert_equal Docs::SEARCH_HELP, rt.ffi_file.root["docs/search_results.txt"]
    assert_equal "\n* DOCS: No results found.", Kernel.docs_search("qwertyuiop")
    rt.ffi_file.define_singleton_method(:write_root) { |path, data| false }
    text = Kernel.docs_search("gravity")
    assert text.end_with?(Docs::RESULTS_NOT_WRITTEN), text
  end
end

class DocsExportTest < HvTest
  def test_a_failed_write_is_reported_with_its_file
    rt = RuntimeFixture.create
    ffi = rt.ffi_file
    ffi.define_singleton_method(:write_root) do |path, data|
      @writes << [:write_root, path, data]
      path == "docs/docs.html" ? false : (@root[path] = data; true)
    end
    ffi.put("docs/source.txt", "* Appended source\nfrom the developer\n")
    assert_nil Kernel.export_docs!
    texts = rt.ffi_misc.texts
    assert texts.include?("* INFO: All docs have been exported to docs/docs.txt."), texts.inspect
    assert !texts.include?("* INFO: All docs have been exported to docs/docs.html."), texts.inspect
    assert texts.any? { |t| t.include?("Documentation could not be written to docs/docs.html") }, texts.inspect
    assert ffi.root["docs/docs.txt"].end_with?("\n* Appended source\nfrom the developer\n")
    assert ffi.root["docs/parse_log.txt"].start_with?("* Processing True Lines\n")
    assert_equal "* INFO: Retrieving docs for TARVIK::ReadMe.", texts.find { |t| t.include?("Retrieving") }
  end

  def test_per_class_export_hands_the_file_to_the_console
    rt = RuntimeFixture.create
    $console = ConsoleRecorder.new
    DocsFixture.export_docs!
    assert_equal DocsFixture.docs_class.lstrip + "\n\n" + DocsFixture.docs_second + "\n\n" + DocsFixture.docs_third + "\n",
                 rt.ffi_file.root["docs/DocsFixture.txt"]
    assert_equal ["docs/DocsFixture.txt"], $console.system_commands
  end

  # A browser's parser reads the exported page: no errors, no script, every
  # table-of-contents link has its target.
  def test_the_exported_page_passes_an_html5_parser
    rt = RuntimeFixture.create
    rt.ffi_file.put("docs/source.txt", "* Evil <script>alert(1)</script> & co\n[[javascript:alert(1)]]\n* Evil <script>alert(1)</script> & co\n")
    Kernel.export_docs!
    html = rt.ffi_file.root["docs/docs.html"]
    path = `mktemp /tmp/halvane_docs.XXXXXX`.strip
    File.open(path, "w") { |f| f.write(html) }
    verdict = `/usr/bin/python3 tests/devtools/check_docs_html.py #{path} 2>&1`
    File.delete(path)
    assert verdict.start_with?("OK "), verdict
    assert verdict.split(" ")[1].to_i > 100, verdict
  end
end

class DocsHtmlTest < HvTest
  def html_of(text)
    Kernel.__docs_to_html__(text)[:html]
  end

  def content_of(text)
    html = html_of(text)
    html[(html.index("<div id='content'>\n") + 19)...html.rindex("    </div>")]
  end

  def test_converter_table
    cases = [
      ["a < b & c", "<p>\na &lt; b &amp; c\n</p>\n", "text is escaped"],
      ["one ~code~ two", "<p>\none <code>code</code> two\n</p>\n", "a code span"],
      ["x ~ y ~ z ~", "<p>\nx ~ y ~ z ~\n</p>\n", "three tildes stay text"],
      ["see [[https://a.example/x?y=1&z]]", "<p>\nsee <a href='https://a.example/x?y=1&amp;z'>https://a.example/x?y=1&amp;z</a>\n</p>\n", "an https link"],
      ["see [[javascript:alert(1)]]", "<p>\nsee javascript:alert(1)\n</p>\n", "a script target stays text"],
      ["see [[JavaScript:alert(1)]]", "<p>\nsee JavaScript:alert(1)\n</p>\n", "in any case"],
      ["[[docs_search.gif]]", "<p>\n<img src='docs_search.gif' alt='docs_search.gif'>\n</p>\n", "a gif is an image"],
      ["[[data:x.gif]]", "<p>\ndata:x.gif\n</p>\n", "a data image stays text"],
      ["[[Kernel.docs_tick_count]]", "<p>\n<a href='Kernel.docs_tick_count'>Kernel.docs_tick_count</a>\n</p>\n", "a relative target"],
      ["line one\nline two", "<p>\nline one line two\n</p>\n", "a paragraph joins its lines"],
      ["#+begin_src\n  code <1>\n\n  two\n#+end_src", "<pre><code class=\"language-ruby\">code &lt;1&gt;\n\ntwo\n</code></pre>\n", "code keeps blank lines, drops two spaces"],
      ["- a\n- b\n\nafter", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<p>\nafter\n</p>\n", "a list"],
      ["- a\n  more", "<ul>\n<li>a\n  more</li>\n</ul>\n", "an item keeps its continuation line"],
      ["1. one\n2. two", "<ol>\n<li> one</li>\n<li> two</li>\n</ol>\n", "an ordered list is closed at the end"],
      ["* A * B", "<h1 id='--a---b'>A * B</h1>\n", "only the leading marker goes"],
      # Link targets that reach another host or scheme, in the spellings a browser accepts for them.
      ["[[//evil.example/x]]", "<p>\n//evil.example/x\n</p>\n", "a host without a scheme"],
      ["[[\\\\evil.example\\x]]", "<p>\n\\\\evil.example\\x\n</p>\n", "a host behind backslashes"],
      ["[[/\\evil.example/x]]", "<p>\n/\\evil.example/x\n</p>\n", "a slash and a backslash are two slashes"],
      ["[[ //evil.example/x]]", "<p>\n //evil.example/x\n</p>\n", "a leading blank is dropped by the browser"],
      ["[[/\t/evil.example/x]]", "<p>\n/\t/evil.example/x\n</p>\n", "so is a tab inside"],
      ["[[//evil.example/a.gif]]", "<p>\n//evil.example/a.gif\n</p>\n", "an image from another host"],
      ["[[HTTPS://a.example]]", "<p>\n<a href='HTTPS://a.example'>HTTPS://a.example</a>\n</p>\n", "a scheme in capitals"],
      ["[[mailto:a@b.example]]", "<p>\nmailto:a@b.example\n</p>\n", "another scheme"],
      ["[[x:y/z]]", "<p>\nx:y/z\n</p>\n", "a colon before the first slash is a scheme"],
      ["[[a/b:c]]", "<p>\n<a href='a/b:c'>a/b:c</a>\n</p>\n", "a colon after a slash is a path"],
      ["[[a?b:c]]", "<p>\n<a href='a?b:c'>a?b:c</a>\n</p>\n", "or after a query mark"],
      ["[[x'onclick='alert(1)]]", "<p>\n<a href='x&#39;onclick=&#39;alert(1)'>x&#39;onclick=&#39;alert(1)</a>\n</p>\n",
       "a quote stays inside the attribute"],
    ]
    cases.each do |text, expected, why|
      assert_equal expected, content_of(text), why
    end
  end

  def test_headings_ids_and_contents
    html = html_of("* DOCS: ~Kernel~\n** Tom's <b>\n* DOCS: ~Kernel~\n* DOCS: ~Kernel~\n**** deep\n")
    assert html.start_with?("<!DOCTYPE html>\n<html lang=\"en\">\n"), html
    assert html.include?("<h1 id='--docs---kernel-'>DOCS: <code>Kernel</code></h1>")
    assert html.include?("<h1 id='--docs---kernel--2'>"), html
    assert html.include?("<h1 id='--docs---kernel--3'>"), html
    assert html.include?("<h2 id='---tom&#39;s-&lt;b&gt;'>Tom&#39;s &lt;b&gt;</h2>"), html
    assert html.include?("<ul><li><a class='header-2' href='#---tom&#39;s-&lt;b&gt;'>Tom&#39;s &lt;b&gt;</a></li></ul>")
    assert html.include?("<h4>deep</h4>")
    assert !html.include?("</img>")
    log = Kernel.__docs_to_html__("** Two\n")[:parse_log]
    assert_equal 2, log.count("- Line contains ~** ~... gsub-ing empty string"), "level 2 is formatted twice"
  end

  # The parse log shows a heading below level 1 formatted twice; the page must show it
  # formatted once, whatever the level (escaped once, one code span).
  def test_every_heading_level_is_formatted_once_on_the_page
    ["* ", "** ", "*** ", "**** ", "***** "].each_with_index do |marker, i|
      level = i + 1
      converted = Kernel.__docs_to_html__("#{marker}Tom's & <b> ~c~\n")
      text = "Tom&#39;s &amp; &lt;b&gt; <code>c</code>"
      assert converted[:html].include?(">#{text}</h#{level}>\n"), converted[:html]
      assert_equal level > 1 ? 2 : 1, converted[:parse_log].count("- Line contains ~#{marker}~... gsub-ing empty string"),
                   marker
    end
  end

  def test_a_failing_line_is_kept_escaped
    log = []
    assert_equal "a &lt; b", Kernel.__docs_line_to_html__("a < b", log)
    broken = "x < ~y~"
    broken.define_singleton_method(:count) { |*a| raise "boom" }
    assert_equal "x &lt; ~y~", Kernel.__docs_line_to_html__(broken, log), "kept unformatted, escaped once"
    assert log.last.start_with?("* ERROR: Failed to parse line: ~x < ~y~~, boom"), log.last
  end
end

class TopLevelDocsCallsTest < HvTest
  # An --eval file runs at the top level, where the README's calls must work.
  def test_export_docs_and_docs_search_work_without_a_receiver
    calls = []
    Kernel.define_singleton_method(:export_docs!) { calls << :export }
    Kernel.define_singleton_method(:docs_search) { |words = nil, &block| calls << [:search, words] }
    $top_level.instance_eval("export_docs!\ndocs_search 'render target'\n")
    assert_equal [:export, [:search, "render target"]], calls
  ensure
    [:export_docs!, :docs_search].each { |name| Kernel.singleton_class.send(:remove_method, name) }
  end

  # A game file that defines its own top-level method of one of these names
  # calls its own, public or private, and the engine's is never reached.
  def test_a_games_own_top_level_method_wins
    calls = []
    Kernel.define_singleton_method(:export_docs!) { calls << :engine_export }
    Kernel.define_singleton_method(:docs_search) { |words = nil, &block| calls << :engine_search }
    [["public", ""], ["private", "private :docs_search, :export_docs!\n"]].each do |name, visibility|
      Object.class_eval("def docs_search(words, limit = 3)\n  [:game_search, words, limit]\nend\n" \
                        "def export_docs!\n  :game_export\nend\n#{visibility}")
      assert_equal [[:game_search, "render target", 3], :game_export],
                   $top_level.instance_eval("[docs_search('render target'), export_docs!]"), name
      remove_games_own
    end
    assert_equal [], calls
    $top_level.instance_eval("export_docs!\ndocs_search 'x'\n")
    assert_equal [:engine_export, :engine_search], calls, "without the game's, the engine's again"
  ensure
    [:export_docs!, :docs_search].each { |name| Kernel.singleton_class.send(:remove_method, name) }
    remove_games_own
  end

  # The VM keeps a removed method in its method cache until some method is
  # defined on a class others inherit from: one is, so that the next lookup
  # sees the removals (this test's and the stubs' above).
  def remove_games_own
    [:export_docs!, :docs_search].each do |name|
      begin
        Object.send(:remove_method, name)
      rescue NameError
        nil
      end
    end
    Object.send(:define_method, :__docs_calls_test_flush__) {}
    Object.send(:remove_method, :__docs_calls_test_flush__)
  end
end
