eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))
eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "docs_pages.rb")))

# Reads the engine's documentation as a developer would follow it: every
# `args.*`, `$tarvik.*` (and other engine global) method and every key name
# a page mentions must exist in the engine, and what the guides claim about
# parsing, tests, HTTP requests, search and export must hold.
module DocsNames
  ROOTS = ["args", "$tarvik", "$recording", "$replay", "$tests", "$wizards", "$console"]
  KEY_SETS = ["key_down", "key_held", "key_up"]
  IDENT = ("a".."z").to_a + ("A".."Z").to_a + ("0".."9").to_a + ["_"]

  def self.ident?(char)
    IDENT.include?(char)
  end

  # The identifier (with a trailing "?" or "!") at index, or nil.
  def self.name_at(text, index)
    stop = index
    stop += 1 while stop < text.length && ident?(text[stop])
    return nil if stop == index || ("0".."9").include?(text[index])

    stop += 1 if stop < text.length && (text[stop] == "?" || text[stop] == "!")
    text[index...stop]
  end

  # Every chain that starts at a root: [root, segments], a segment being a
  # method name or [:index, "text between the brackets"].
  def self.chains(text)
    found = []
    ROOTS.each do |root|
      start = 0
      while (at = [text.index(root + ".", start), text.index(root + "[", start)].compact.min)
        start = at + root.length
        before = at > 0 ? text[at - 1] : " "
        next if ident?(before) || before == "." || before == "$"

        segments = []
        pos = at + root.length
        loop do
          if text[pos] == "."
            name = name_at(text, pos + 1)
            break unless name

            segments << name
            pos += 1 + name.length
          elsif text[pos] == "["
            close = text.index("]", pos)
            break unless close

            segments << [:index, text[(pos + 1)...close]]
            pos = close + 1
          else
            break
          end
        end
        found << [root, segments] unless segments.empty?
      end
    end
    found
  end

  # Names read as `key_down.NAME` (or held, up) outside a longer chain.
  def self.bare_key_references(text)
    found = []
    KEY_SETS.each do |set|
      start = 0
      while (at = text.index(set + ".", start))
        start = at + 1
        before = at > 0 ? text[at - 1] : " "
        next if ident?(before) || before == "."

        name = name_at(text, at + set.length + 1)
        found << name if name
      end
    end
    found
  end

  # The code spans of a line ("~a~ to ~z~" gives a and z).
  def self.code_spans(line)
    parts = line.split("~", -1)
    return [] if parts.length.even?

    parts.each_with_index.select { |_, i| i.odd? }.map(&:first)
  end

  # The lines below a heading up to the next heading.
  def self.section(text, heading)
    lines = text.split("\n")
    first = lines.index(heading)
    raise "no heading #{heading}" unless first

    rest = lines[(first + 1)..-1]
    stop = rest.index { |line| line.start_with?("*") } || rest.length
    rest[0...stop]
  end

  # A key whose property tells whether it is set: nothing read before, the
  # flag after `set`.
  def self.key_property?(name)
    keys = TARVIK::KeyboardKeys.new
    before = keys.send(name)
    keys.set([name.to_sym])
    after = keys.send(name)
    (before.nil? || before == false) && after ? true : false
  rescue Exception
    false
  end

  def self.start_object(root, rt)
    case root
    when "args" then rt.args
    when "$tarvik" then rt
    when "$recording" then $recording
    when "$replay" then $replay
    when "$tests" then $tests
    when "$wizards" then $wizards
    when "$console" then $console
    end
  end

  def self.index_value(text)
    text = text.strip
    return text[1..-1].to_sym if text.start_with?(":")
    return text[1..-2] if text.start_with?("\"") && text.end_with?("\"")
    return text.to_i if text.length > 0 && text.chars.all? { |c| ("0".."9").include?(c) }

    nil
  end

  # nil when every link of the chain exists, else the first one that does
  # not. The walk stops where the value depends on the game (`args.state`,
  # an index with a computed key, a method that needs arguments).
  def self.missing_link(root, segments, rt)
    object = start_object(root, rt)
    return root if object.nil?

    segments.each_with_index do |segment, i|
      return nil if object.is_a?(TARVIK::OpenEntity)

      # The runtime's native facades are the fixture's fakes; the names are the real bindings'.
      fake = object.class.name.to_s
      object = FFI.const_get(fake.sub("FakeFfi", "").to_sym).new if fake.start_with?("FakeFfi")

      if segment.is_a?(Array)
        key = index_value(segment[1])
        return nil if key.nil? || !object.respond_to?(:[])

        object = object[key]
      elsif object.is_a?(TARVIK::KeyboardKeys)
        # truthy_keys and the like count; what every object answers (hash) does not.
        own = object.respond_to?(segment.to_sym) && !Object.new.respond_to?(segment.to_sym)
        return nil if own || key_property?(segment.chomp("!"))

        return segment
      else
        return segment unless object.respond_to?(segment.to_sym)
        return nil if i == segments.length - 1

        method = object.method(segment.to_sym)
        return nil unless method.arity == 0 || method.arity == -1

        object = object.send(segment.to_sym)
      end
      return nil if object.nil?
    end
    nil
  end

  def self.missing_names(texts, rt)
    missing = []
    texts.each do |page, text|
      chains(text).each do |root, segments|
        link = missing_link(root, segments, rt)
        next unless link

        written = segments.map { |s| s.is_a?(Array) ? "[#{s[1]}]" : s }.join(".")
        missing << "#{page}: #{root}.#{written} (#{link})"
      end
      bare_key_references(text).each do |name|
        missing << "#{page}: key #{name}" unless key_property?(name.chomp("!"))
      end
      missing.concat(missing_summary_names(page, text, rt))
      missing.concat(missing_class_methods(page, text))
    end
    missing
  end

  # The method names of a heading's code spans: "~inside_rect?(rect)~ and
  # ~x~" gives inside_rect? and x.
  def self.heading_names(line)
    code_spans(line).map { |span| span.split("(")[0].split(" ")[0] }.reject { |name| name.nil? || name.empty? }
  end

  def self.heading_level(line)
    stars = 0
    stars += 1 while line[stars] == "*"
    line[stars] == " " ? stars : 0
  end

  # A module's functions include those it lends to the objects that mix
  # it in (a rectangle's anchor_rect); a property of the state exists once
  # the engine has set it.
  def self.answers?(objects, name)
    objects.any? do |object|
      object.respond_to?(name.to_sym) ||
        (object.is_a?(Module) && object.method_defined?(name.to_sym)) ||
        (object.is_a?(TARVIK::OpenEntity) && !object.send(name.to_sym).nil?)
    end
  end

  # The API summaries: a level-1 heading names an object (~args.inputs~),
  # its level-2 headings that object's methods, and level-3 headings the
  # methods of what the level-2 heading's first method returns.
  def self.missing_summary_names(page, text, rt)
    missing = []
    top = nil
    second = nil
    text.split("\n").each do |line|
      level = heading_level(line)
      next if level == 0

      names = heading_names(line)
      if level == 1
        summary = names.length == 1 && line == "* ~#{names[0]}~" && names[0].start_with?("args.")
        top = summary ? summary_objects(names[0], rt) : nil
        second = nil
      elsif top && level == 2
        names.each { |name| missing << "#{page}: #{name}" unless answers?(top, name) }
        second = names[0]
      elsif top && second && level == 3
        below = readers(top, second)
        names.each { |name| missing << "#{page}: #{name}" unless answers?(below, name) } unless below.empty?
      end
    end
    missing
  end

  # What the objects answer for a reader that takes no arguments.
  def self.readers(objects, name)
    name = name.to_sym
    objects.select { |o| o.respond_to?(name) && [0, -1].include?(o.method(name).arity) }.map { |o| o.send(name) }
  end

  # What a summary's level-1 heading names; for the state also an entity,
  # which carries the entity properties the page lists beside the state's own.
  def self.summary_objects(chain, rt)
    object = rt.args
    chain.split(".")[1..-1].each { |name| object = object.send(name.to_sym) }
    return [object, object.new_entity_strict(:probe, { hp: 1 })] if object.is_a?(TARVIK::OpenEntity)

    [object]
  end

  # "~Array#map_2d~", "~TARVIK::Runtime#platform?~", "~Kernel::tick_count~"
  # in headings: the class exists and has the method.
  def self.missing_class_methods(page, text)
    missing = []
    text.split("\n").select { |line| heading_level(line) > 0 }.each do |line|
      code_spans(line).each do |span|
        if span.include?("#")
          path, name = span.split("#", 2)
          klass = constant(path)
          found = klass && (klass.method_defined?(name.to_sym) || klass.respond_to?(name.to_sym))
        elsif span.include?("::") && ("a".."z").include?(span.split("::")[-1][0])
          parts = span.split("::")
          klass = constant(parts[0..-2].join("::"))
          name = parts[-1]
          found = klass && klass.respond_to?(name.to_sym)
        else
          next
        end
        missing << "#{page}: #{span}" unless found
      end
    end
    missing
  end

  def self.constant(path)
    path.split("::").inject(Object) do |scope, name|
      scope && scope.const_defined?(name.to_sym) ? scope.const_get(name.to_sym) : nil
    end
  end

  KEY_HEADINGS = ["** Letters, Digits And Editing Keys", "** Arrow And Navigation Keys", "** Modifier Keys",
                  "** Punctuation And Symbol Keys"]

  # The key names the key page lists.
  def self.listed_keys
    text = TARVIK::ReadMe.docs_keyboard_keys
    names = KEY_HEADINGS.flat_map { |heading| section(text, heading).flat_map { |line| code_spans(line) } }
    letters = names.index("a") && names[names.index("a") + 1] == "z" ? ("a".."z").to_a : []
    (names + letters).uniq
  end
end

class DocsNamesTest < HvTest
  # A runtime whose game has run a few ticks, as the pages describe it.
  def runtime
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def tick args\nend\n" })
    rt.ffi_misc.define_singleton_method(:calcstringbox) { |*a| [90.0, 22.0] }
    StepDriver.new(rt).boot.steps(2)
    rt
  end

  def test_every_method_the_docs_name_exists_in_the_engine
    rt = runtime
    chains = DocsPages.texts.flat_map { |_, text| DocsNames.chains(text) }
    assert chains.length > 150, "found only #{chains.length} references"
    missing = DocsNames.missing_names(DocsPages.texts, rt)
    assert missing.empty?, "the docs name what the engine lacks:\n#{missing.join("\n")}"
  end

  # The check itself, on a page with the kinds of mistake it must catch.
  def test_a_missing_name_is_reported
    rt = runtime
    page = "~args.inputs.keyboard.key_down.left_arrow~ and ~key_held.enter~\n" \
           "#+begin_src ruby\n  $tarvik.no_such_call 1\n  args.outputs.sprits << x\n  args.state.anything.goes\n" \
           "  args.outputs[:target].solids << x\n  args.outputs[:target].soldis << x\n  $recording.start 1\n" \
           "  $tarvik.ffi_misc.tarvik_dlopen 'x'\n  $tarvik.ffi_misc.dlopenz\n" \
           "  key_up.nokey\n#+end_src\n"
    missing = DocsNames.missing_names([["page", page]], rt)
    assert_equal ["page: args.inputs.keyboard.key_down.left_arrow (left_arrow)", "page: args.outputs.sprits (sprits)",
                  "page: args.outputs.[:target].soldis (soldis)", "page: $tarvik.no_such_call (no_such_call)",
                  "page: $tarvik.ffi_misc.dlopenz (dlopenz)", "page: key nokey"], missing
    summary = "* ~args.inputs~\n** ~mouse~\n*** ~x~ and ~no_such~\n** ~up~, ~nowhere(a, b)~\n" \
              "* ~args.state~\n** ~tick_count~\n** ~entity_id~\n" \
              "* DOCS: ~Numeric#created?~\n* DOCS: ~Array#map_2d~\n* DOCS: ~Kernel::tick_count~ and ~Kernel::tock~\n"
    assert_equal ["summary: no_such", "summary: nowhere", "summary: Numeric#created?", "summary: Kernel::tock"],
                 DocsNames.missing_names([["summary", summary]], rt)
  end

  # Every key the page lists reads as a property, and every key that does is listed.
  def test_the_key_page_lists_exactly_the_keys_of_the_keyboard
    listed = DocsNames.listed_keys
    broken = listed.reject { |name| DocsNames.key_property?(name) }
    assert broken.empty?, "not keys: #{broken.inspect}"
    keys = TARVIK::KeyboardKeys.method_to_key_hash.keys.map(&:to_s).select { |name| DocsNames.key_property?(name) }
    assert keys.length > 90, "only #{keys.length} keys"
    assert_equal [], keys - listed, "keys the page leaves out"
    summary = DocsNames.section(TARVIK::Runtime.docs_api_summary_inputs, "*** key properties").join(" ")
    named = DocsNames.code_spans(summary) - ["key_down", "key_held", "key_up", "TARVIK::ReadMe.docs_keyboard_keys"]
    assert_equal [], named.reject { |name| DocsNames.key_property?(name) }
    assert named.include?("left"), named.inspect
  end

  def test_the_controller_page_lists_exactly_the_buttons
    text = TARVIK::ReadMe.docs_controllers
    paragraph = text.split("\n\n")[0].split("\n").join(" ")
    buttons = DocsNames.code_spans(paragraph[paragraph.index("button:")..-1])
    assert_equal TARVIK::Controller::Keys::LABELS.map(&:to_s).sort, buttons.sort
  end

  # Every "expression" line followed by "# => value" on any page, evaluated
  # with `args` at hand.
  def test_every_result_a_page_shows_is_what_the_engine_returns
    args = DocsPages.real_parsers(runtime).args
    pairs = 0
    DocsPages.texts.each do |page, text|
      lines = text.split("\n").map(&:strip)
      lines.each_with_index do |line, i|
        next unless line.start_with?("# => ")

        pairs += 1
        expression = lines[i - 1]
        # Equal as values: a Vec2 shown as the Hash it is.
        actual = eval(expression)
        assert eval(line[5..-1]) == actual, "#{page}: #{expression} gave #{actual.inspect}"
      end
    end
    assert pairs >= 12, "found only #{pairs} results"
  end

  def test_the_test_page_example_passes_in_the_test_runner
    rt = runtime
    code = DocsPages.ruby_examples(TARVIK::ReadMe.docs_testing)[0]
    before = Object.instance_methods
    begin
      top_level_eval(code)
      defined = (Object.instance_methods - before).map(&:to_s).select { |m| m.start_with?("test_") }
      assert_equal 3, defined.length, defined.inspect
      assert_equal true, $tests.start
      assert_equal defined.sort, $tests.passed.map { |t| t[:m].to_s }.sort
      assert_equal [], $tests.failed
    ensure
      (Object.instance_methods - before).each { |m| Object.send(:remove_method, m) }
    end
  end

  # The page's example answers its address; what it leaves gets the
  # development pages' 404.
  def test_the_http_page_example_answers_its_request
    example = DocsPages.ruby_examples(TARVIK::ReadMe.docs_http_requests)[0]
    assert example.include?("respond"), example
    rt = RuntimeFixture.create(files: { "app/main.rb" => example })
    driver = StepDriver.new(rt).boot
    score, other = Object.new, Object.new
    rt.new_http_request("127.0.0.1", "GET", "/score", {}, "", score)
    rt.new_http_request("127.0.0.1", "GET", "/elsewhere", {}, "", other)
    driver.step
    answers = rt.ffi_misc.answers
    mine = answers.find { |a| a[0].equal?(score) }
    assert_equal [200, "{\"score\": 0}", ["Content-Type: application/json"]], mine[1..3]
    assert_equal 404, answers.find { |a| a[0].equal?(other) }[1]
    assert rt.ffi_file.root["logs/exceptions/current.txt"].nil? && !rt.paused?
  end

  # Words a developer searches for, the guide they must find and, where
  # given, the heading of the guide's part that answers them.
  def test_search_finds_each_guide_by_the_words_of_its_subject
    rt = runtime
    cases = [
      ["render target", :docs_render_targets],
      ["order layers drawn", :docs_draw_order],
      ["parse_xml", :docs_parse_xml_and_json],
      ["JSON", :docs_parse_xml_and_json],
      ["test runner", :docs_testing],
      ["replay", :docs_recording_and_replay],
      ["http_requests", :docs_http_requests],
      ["logs saves", :docs_files_written],
      ["console history", :docs_files_written],
      ["keyboard names", :docs_keyboard_keys],
      ["pixel_array", :docs_pixel_arrays],
      ["console", :docs_console],
      ["hot reload errors", :docs_hot_reload_and_errors],
      ["trace!", :docs_hot_reload_and_errors],
      ["command line options", :docs_command_line],
      ["controllers", :docs_controllers],
      ["save_state", :docs_saving_game_state],
      ["web console", :docs_development_server],
      ["native extensions", :docs_native_extensions],
      ["vectors matrices", :docs_vectors_and_collisions],
      ["layout grid", :docs_layout],
      ["find_collisions", :docs_vectors_and_collisions],
      ["pause", :docs_pause, "** The Game Pauses After An Error"],
      ["focus", :docs_pause, "** Losing The Window's Focus Does Not Pause"],
      ["font", :docs_fonts, "** Where The Font File Goes And The Path To Write"],
      ["truetype label", :docs_fonts, "** Which Font Files Work"],
      ["log.level", :docs_log_levels, "** Choosing The Log Level (~--set log.level~)"],
      ["log level", :docs_log_levels, "** Writing To The Log At A Level"],
      ["missing", :docs_missing_files, "** A Missing Or Broken Sprite Image"],
      ["missing sound", :docs_missing_files, "** A Missing Or Broken Sound"],
      ["missing font", :docs_fonts, "** A Font File That Is Missing Or Cannot Be Used"],
      ["tolerance", :docs_vectors_and_collisions, "** Touching Edges And The Tolerance Of ~intersect_rect?~"],
      ["intersect_rect? touching", :docs_vectors_and_collisions],
      ["replay ends", :docs_recording_and_replay, "** When A Replay Ends"],
    ]
    cases.each do |words, entry, heading|
      text = Kernel.docs_search(words)
      assert text.include?("[[TARVIK::ReadMe.#{entry}]]"), "#{words}: #{text}"
      assert text.split("\n").include?(heading), "#{words}: #{text}" if heading
    end
    assert_equal Kernel.docs_search("render target").strip, rt.ffi_file.root["docs/search_results.txt"] +
                                                             Docs::RESULTS_WRITTEN
  end

  # What the usage page says about search: headings only, short words dropped.
  def test_search_works_as_the_usage_page_says
    runtime
    usage = TARVIK::ReadMe.docs_usage
    assert usage.include?("** How Search Works"), usage
    everything = DocsPages.texts.length - 3
    assert_equal everything, Kernel.__docs_search_results__("how to").length
    # A word of the render-target page's text, in none of its headings.
    assert TARVIK::ReadMe.docs_render_targets.include?("thousands")
    assert_equal [], Kernel.__docs_search_results__("thousands")
    found = Kernel.__docs_search_results__("RENDER TARGETS")
    assert found.any? { |e| e.include?("[[TARVIK::ReadMe.docs_render_targets]]") }, found.inspect
  end

  def test_the_export_holds_every_guide
    rt = runtime
    Kernel.export_docs!
    text = rt.ffi_file.root["docs/docs.txt"]
    html = rt.ffi_file.root["docs/docs.html"]
    GuidesDocs::GUIDES_ORDER.each do |entry|
      page = TARVIK::ReadMe.send(entry)
      assert text.include?(page), "docs.txt lacks #{entry}"
      heading = page.split("\n")[0]
      assert html.include?(">" + heading.sub("* ", "").split("~")[0]), "docs.html lacks #{heading}"
    end
    assert text.index(TARVIK::ReadMe.docs_troubleshooting_performance) < text.index(TARVIK::ReadMe.docs_render_targets)
  end
end
