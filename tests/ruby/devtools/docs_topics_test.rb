eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))
eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "docs_pages.rb")))

# Every entry of the engine's documentation: its place, its first heading,
# and its Ruby examples, which must parse in this VM and, when they are a
# whole game (they define `tick`), run.
module DocsTopics
  FIRST_HEADINGS = {
    TARVIK::ReadMe => [[:docs_usage, "* Halvane Live Docs"], [:docs_hello_world, "* Hello World"],
                       [:docs_new_project, "* Starting a New Halvane Project"],
                       [:docs_deployment, "* Deploying To Itch.io"],
                       [:docs_deployment_mobile, "* Deploying To Mobile Devices"],
                       [:docs_halvane_philosophy, "* Halvane's Philosophy"],
                       [:docs_faq, "* Frequently Asked Questions, Comments, and Concerns"],
                       [:docs_ticks_and_frames, "* RECIPIES:"],
                       [:docs_sprites, "** How To Render A Sprite Using An Array"],
                       [:docs_labels, "** How To Render A Label"], [:docs_sounds, "** How To Play A Sound"],
                       [:docs_game_state, "** Using ~args.state~ To Store Your Game State"],
                       [:docs_troubleshooting_performance, "** Troubleshoot Performance"],
                       [:docs_render_targets, "* How To Draw Into A Render Target"],
                       [:docs_draw_order, "* In Which Order Layers Are Drawn"],
                       [:docs_pixel_arrays, "* How To Draw Pixels Yourself (~args.pixel_array~)"],
                       [:docs_layout, "* How To Place Things With The Layout Grid (~args.layout~)"],
                       [:docs_parse_xml_and_json, "* How To Read XML And JSON (~parse_xml~, ~parse_json~)"],
                       [:docs_testing, "* How To Test A Game With The Test Runner"],
                       [:docs_recording_and_replay, "* How To Record And Replay Input"],
                       [:docs_http_requests, "* How To Answer HTTP Requests (~args.inputs.http_requests~)"],
                       [:docs_files_written,
                        "* Where The Engine Writes Files (Logs, Saves, Console History, Recordings, Docs)"],
                       [:docs_vectors_and_collisions, "* Vectors, Matrices And Collisions (~Vec2~, ~find_collisions~)"],
                       [:docs_keyboard_keys, "* Keyboard Key Names"],
                       [:docs_controllers, "* How To Read Game Controllers"],
                       [:docs_saving_game_state, "* How To Save And Load The Game State (~save_state~, ~load_state~)"],
                       [:docs_console, "* How To Use The Console"],
                       [:docs_hot_reload_and_errors, "* How Hot Reload And Errors Work"],
                       [:docs_development_server,
                        "* The Development Server: Web Console, Control Panel And Code Editor"],
                       [:docs_native_extensions, "* How To Add Native Code (Native Extensions)"],
                       [:docs_command_line, "* Command Line Options Of ~halvane~"],
                       [:docs_pause, "* How Pause Works (Paused By An Error, ~$tarvik.pause!~, A Pause Key)"],
                       [:docs_fonts, "* How To Use A Font In A Label (TrueType And OpenType Font Files)"],
                       [:docs_log_levels, "* Log Levels: What The Log Shows (~log.level~)"],
                       [:docs_missing_files, "* What A Missing File Does (Missing Sprite, Sound Or Font)"]],
    TARVIK::Runtime => [[:docs_class, "* DOCS: ~TARVIK::Runtime~"], [:docs_api_summary_tarvik, "* ~args.tarvik~"],
                        [:docs_api_summary_state, "* ~args.state~"], [:docs_api_summary_inputs, "* ~args.inputs~"],
                        [:docs_api_summary_outputs, "* ~args.outputs~"],
                        [:docs_api_summary_geometry, "* ~args.geometry~"],
                        [:docs_api_summary_easing, "* ~args.easing~"], [:docs_api_summary_grid, "* ~args.grid~"],
                        [:docs_platform?, "* DOCS: ~TARVIK::Runtime#platform?~"],
                        [:docs_calcstringbox, "* DOCS: ~TARVIK::Runtime#calcstringbox~"],
                        [:docs_write_file, "* DOCS: ~TARVIK::Runtime#write_file~"],
                        [:docs_benchmark, "* DOCS: ~TARVIK::Runtime#benchmark~"]],
    Array => [[:docs_class, "* DOCS: ~Array~"], [:docs_map, "* DOCS: ~Array#map~"], [:docs_each, "* DOCS: ~Array#each~"],
              [:docs_reject_nil, "* DOCS: ~Array#reject_nil~"], [:docs_reject_false, "* DOCS: ~Array#reject_false~"],
              [:docs_product, "* DOCS: ~Array#product~"], [:docs_map_2d, "* DOCS: ~Array#map_2d~"],
              [:docs_include_any?, "* DOCS: ~Array#include_any?~"],
              [:docs_any_intersect_rect?, "* DOCS: ~Array#any_intersect_rect?~"]],
    TARVIK::Args => [[:docs_audio, "* DOCS: ~TARVIK::Args#audio~"], [:docs_easing, "* DOCS: ~TARVIK::Args#easing~"]],
    TARVIK::Outputs => [[:docs_class, "* DOCS: ~TARVIK::Outputs~"], [:docs_solids, "* DOCS: ~TARVIK::Outputs#solids~"],
                        [:docs_borders, "* DOCS: ~TARVIK::Outputs#borders~"],
                        [:docs_sprites, "* DOCS: ~TARVIK::Outputs#sprites~"],
                        [:docs_screenshots, "* DOCS: ~TARVIK::Outputs#screenshots~"]],
    TARVIK::Mouse => [[:docs_class, "* DOCS: ~TARVIK::Mouse~"]],
    TARVIK::OpenEntity => [[:docs_class, "* DOCS: ~TARVIK::OpenEntity~"],
                           [:docs_as_hash, "* DOCS: ~TARVIK::OpenEntity#as_hash~"]],
    Numeric => [[:docs_frame_index, "* DOCS: ~Numeric#frame_index~"], [:docs_elapsed_time, "* DOCS: ~Numeric#elapsed_time~"],
                [:docs_elapsed?, "* DOCS: ~Numeric#elapsed?~"], [:docs_new?, "* DOCS: ~Numeric#new?~"]],
    Kernel => [[:docs_class, "* DOCS: ~Kernel~"], [:docs_tick_count, "* DOCS: ~Kernel::tick_count~"],
               [:docs_global_tick_count, "* DOCS: ~Kernel::global_tick_count~"]],
    Geometry => [[:docs_class, "* DOCS: ~Geometry~"], [:docs_scale_rect, "* DOCS: ~TARVIK::Geometry#scale_rect~"]]
  }
end

class DocsTopicsTest < HvTest
  def test_every_class_lists_its_entries_in_order_under_their_first_headings
    DocsTopics::FIRST_HEADINGS.each do |klass, entries|
      assert_equal entries.map(&:first), DocsOrganizer.find_methods_with_docs(klass), klass.name
      entries.each do |name, heading|
        assert_equal heading, klass.send(name).split("\n")[0], "#{klass.name}.#{name}"
      end
    end
    assert_equal "** How To Animate A Sprite Using Separate PNGs", TARVIK::ReadMe.animate_a_sprite.split("\n")[0]
    assert_equal "** How to Scale a Sprite", TARVIK::ReadMe.scale_sprites.split("\n")[0]
    mouse = TARVIK::Mouse.docs_class
    assert mouse.include?("\n* DOCS: ~TARVIK::MousePoint~\n"), "the mouse entry has a second level-1 heading"
    assert TARVIK::Runtime.docs_api_summary_easing.include?("\n* ~args.string~\n")
    runtime = TARVIK::Runtime.docs
    assert runtime.start_with?("\n* DOCS: TARVIK::Runtime\n** TARVIK::Runtime.docs_class\n** TARVIK::Runtime.docs_api_summary_tarvik\n")
    assert runtime.end_with?("** TARVIK::Runtime.docs_benchmark\n** TARVIK::Runtime.docs_classes\n")
  end

  def test_every_ruby_example_parses
    parser = FFI::MRB.new
    count = 0
    DocsPages.texts.each do |name, text|
      DocsPages.ruby_examples(text).each do |code|
        count += 1
        assert_equal "Syntax OK", parser.parse(code), "#{name}:\n#{code}"
      end
    end
    assert count > 40, "found only #{count} examples"
    assert parser.parse("def tick args\n  x = (\nend\n") != "Syntax OK", "the parser does report errors"
  end

  # A whole game is loaded as a game's main file and ticked: it must not
  # raise (which would pause the game and write an exception report).
  def test_every_whole_game_example_runs
    games = 0
    DocsPages.texts.each do |name, text|
      DocsPages.ruby_examples(text).select { |code| code.include?("def tick args") }.each do |code|
        games += 1
        rt = RuntimeFixture.create(files: { "app/main.rb" => code })
        rt.ffi_misc.define_singleton_method(:calcstringbox) { |*a| [90.0, 22.0] }
        DocsPages.real_parsers(rt)
        driver = StepDriver.new(rt).boot
        rt.args.inputs.keyboard.key_down.space = true
        driver.steps(5)
        report = rt.ffi_file.root["logs/exceptions/current.txt"]
        assert report.nil? && !rt.paused?, "#{name} raised:\n#{code}\n#{report}"
      end
    end
    assert games > 30, "found only #{games} games"
  end
end
