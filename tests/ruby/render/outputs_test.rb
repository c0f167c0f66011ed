eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# A game's own collection: Enumerable, not an Array.
class Flock
  include Enumerable

  def initialize(*items)
    @items = items
  end

  def each(&block)
    @items.each(&block)
  end
end

class OutputsLayersTest < HvTest
  def test_layers_with_their_names_marks_and_id_tables
    rt = RuntimeFixture.create
    outputs = rt.args.outputs
    [
      [:solids, TARVIK::OutputsArray, :solids, :mark_as_solid!, false],
      [:sprites, TARVIK::OutputsArray, :sprites, :mark_as_sprite!, false],
      [:labels, TARVIK::OutputsArray, :labels, :mark_as_label!, false],
      [:lines, TARVIK::OutputsArray, :lines, :mark_as_line!, false],
      [:borders, TARVIK::OutputsArray, :borders, :mark_as_border!, false],
      [:primitives, TARVIK::GenericOutputsArray, :primitives, :mark_assert!, false],
      [:static_solids, TARVIK::OutputsArray, :static_solids, :mark_as_solid!, true],
      [:static_sprites, TARVIK::OutputsArray, :static_sprites, :mark_as_sprite!, true],
      [:static_labels, TARVIK::OutputsArray, :static_labels, :mark_as_label!, true],
      [:static_lines, TARVIK::OutputsArray, :static_lines, :mark_as_line!, true],
      [:static_borders, TARVIK::OutputsArray, :static_borders, :mark_as_border!, true],
      [:static_primitives, TARVIK::GenericOutputsArray, :static_primitives, :mark_assert!, true],
      [:reserved, TARVIK::GenericOutputsArray, :reserved, :mark_assert!, false],
      [:debug, TARVIK::GenericOutputsArray, :debug, :mark_assert!, false],
      [:static_reserved, TARVIK::GenericOutputsArray, :reserved, :mark_assert!, true],
      [:static_debug, TARVIK::GenericOutputsArray, :debug, :mark_assert!, true],
      [:screenshots, TARVIK::OutputsArray, :sprites, :mark_as_sprite!, false]
    ].each do |name, klass, reference_name, mark_method, static|
      layer = outputs.send(name)
      assert_equal klass, layer.class, name.to_s
      assert_equal [reference_name, mark_method], [layer.reference_name, layer.mark_method], name.to_s
      ids = static ? outputs.static_sprites.outputs_with_ids : outputs.outputs_with_ids
      assert layer.outputs_with_ids.equal?(ids), "#{name} registers ids in the #{static ? 'static' : "pass's"} table"
    end
    fresh = TARVIK::Outputs.new(args: rt.args)
    assert_equal [nil, 1280, 720, false, true, []],
                 [fresh.target, fresh.w, fresh.h, fresh.transient, fresh.clear_before_render, fresh.sounds]
    assert_equal "7", TARVIK::Outputs.new(target: 7, width: 3, height: 4).target
  end

  def test_push_classifies_once_and_flattens
    rt = RuntimeFixture.create
    solids = rt.args.outputs.solids
    $perf_counter_outputs_push_count = 0
    assert (solids << [[1, 2, 3, 4], nil, [[5, 6, 7, 8]]]).equal?(solids), "<< returns the layer"
    assert_equal [[1, 2, 3, 4], [5, 6, 7, 8]], solids.map { |s| s }
    assert_equal [:solid, :solid], solids.map { |s| s.primitive_marker }
    solids << 5
    solids << []
    solids << nil
    assert_equal 2, solids.length, "numbers, empty lists and nil add nothing"
    hash = { x: 1 }
    solids << hash
    assert solids.last.equal?(hash), "a Hash goes in unchanged"
    solids << Flock.new({ x: 2 }, { x: 3 })
    assert_equal [{ x: 2 }, { x: 3 }], solids.last(2), "an Enumerable's elements are added"
    solids << [10, 10, 50, 50, 255, 0, 0]
    assert_equal 255, solids.last.r
    solids << [1, [255, 0, 0]]
    assert_equal :solid, solids.last.primitive_marker, "a colour second makes one primitive"
    assert_equal 8, $perf_counter_outputs_push_count

    sprites = rt.args.outputs.sprites
    sprites << [0, 0, 16, 16, :ship]
    assert_equal :ship, sprites.last.path
    sprites.push(nil)
    sprites.push([1, 2])
    assert_equal [nil, [1, 2]], sprites.last(2), "push stores values as they are"
    assert_equal [:sprite, nil], sprites.last(3)[0..1].map { |s| s.primitive_marker }
  end

  def test_labels_and_lines_get_their_kind
    rt = RuntimeFixture.create
    rt.args.outputs.labels << [640, 360, "hi", 2, 1]
    rt.args.outputs.lines << [0, 0, 10, 10]
    rt.args.outputs.borders << [[0, 0, 10, 10], [1, 1, 2, 2]]
    assert_equal 2, rt.args.outputs.labels.last.size_enum
    assert_equal 10, rt.args.outputs.lines.last.x2
    assert_equal [:border, :border], rt.args.outputs.borders.map { |b| b.primitive_marker }
  end

  def test_mixed_layers_need_a_marker
    rt = RuntimeFixture.create
    primitives = rt.args.outputs.primitives
    primitives << [0, 0, 1, 1].solid
    primitives << { x: 0, y: 0, w: 1, h: 1, primitive_marker: :solid }
    assert_equal 2, primitives.length
    assert_raises(RuntimeError, "Auto-guessing the primitive has been deprecated") { primitives << [0, 0, 1, 1] }
    assert_raises(RuntimeError, "The symbol marker has been deprecated") { rt.args.outputs.debug << [:solid, 0, 0, 1, 1] }
    assert_equal 2, primitives.length

    plain = Object.new
    error = assert_raises(RuntimeError) { primitives.resolved?(plain) }
    assert error.message.start_with?("* ERROR:\n#{plain}\n\nI don't know how to use the above Object with SDL's FFI.")
    assert_equal false, primitives.resolved?([1, 2]), "Arrays are classified, not refused"
    assert_equal true, primitives.resolved?({ text: "a" })
    assert_raises(RuntimeError, "* ERROR:\n{:x=>1}\n\nI don't know") { primitives.resolved?({ x: 1 }) }
    assert_equal false, primitives.resolved?(nil)
  end

  def test_ids_and_array_primitive
    rt = RuntimeFixture.create
    outputs = rt.args.outputs
    ship = [0, 0, 10, 10, "ship.png"]
    ship.define_singleton_method(:id) { :ship }
    outputs.sprites << ship
    assert outputs.sprites[:ship].equal?(ship)
    assert_equal ship, outputs.sprites[0]
    assert_equal :sprite, ship.primitive_marker
    assert outputs.outputs_with_ids[:ship].equal?(ship)
    outputs.clear_non_static
    assert_nil outputs.sprites[:ship], "the pass's ids go with its layers"

    layer = outputs.solids
    [
      [[1, 2, 3], true],
      [["a"], true],
      [[:a], true],
      [[[1, 2], [3, 4]], true],
      [[{ x: 1 }, [1, 2, 3]], true],
      [[[1, 2, 3], [4, 5]], false],
      [[[1, 2, 3, 4], [5, 6, 7, 8]], false],
      [[{ x: 1 }], false],
      [[], false],
      [[nil], false]
    ].each do |list, expected|
      assert_equal expected, layer.array_primitive?(list), list.inspect
    end
  end

  def test_a_list_that_holds_itself_is_refused
    rt = RuntimeFixture.create
    loop_list = []
    loop_list << loop_list
    loop_list << [1, 2, 3, 4].solid
    assert_raises(ArgumentError) { rt.args.outputs.solids << [loop_list] }
  end

  def test_deprecation_guards
    rt = RuntimeFixture.create
    outputs = rt.args.outputs
    plus = assert_raises(RuntimeError) { outputs.lines + [1] }
    assert_equal "* ERROR:\nThe + has been deprecated on the output collection\nnamed args.outputs.lines.\n\n", plus.message
    assert_equal "$tarvik.grep_source [\".lines +=\", \"change the += operator to <<.\"], " \
                 "[\".lines =\", \"remove assignment and use <<.\"], [\".lines +\", \"change + operator to <<.\"]",
                 rt.console.prompt_text
    assert rt.console.visible?, "placing the search shows the console"
    assert_raises(RuntimeError, "named args.outputs.reserved.") { outputs.static_reserved + [] }

    Kernel.global_tick_count += 1
    assignment = assert_raises(RuntimeError) { outputs.solids = [] }
    assert_equal "* ERROR:\nThe solids property on outputs no longer supports\nreassignment. Please use the << operator " \
                 "instead. Or if you need to\nclear it use the .clear method instead.\n\n", assignment.message
    assert_equal "$tarvik.grep_source [\".solids =\", \"remove assignment and use << or .clear instead.\"]",
                 rt.console.prompt_text
    assert_raises(RuntimeError, "The static_triangles property") { outputs.static_triangles = [] }

    Kernel.global_tick_count += 1
    renamed = assert_raises(RuntimeError) { outputs.static_background_color = [1, 2, 3] }
    assert_equal "* ERROR:\nThe property outputs.static_background_color= has been renamed.\n" \
                 "Use outputs.background_color= instead.\n\n", renamed.message
    assert_equal "$tarvik.grep_source [\"static_background_color =\", \"property name changed to background_color=.\"]",
                 rt.console.prompt_text
    assert_raises(RuntimeError, "Use outputs.background_color instead.") { outputs.static_background_color }
  end
end

class OutputsPassTest < HvTest
  def test_background_color_is_black_until_the_game_runs
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1" })
    outputs = rt.args.outputs
    outputs.background_color = [10, 20, 30]
    assert_equal [0, 0, 0], outputs.background_color
    driver = StepDriver.new(rt).boot.step
    $game_tick_body = lambda { |args| args.outputs.background_color = [10, nil, 30.7] }
    driver.step
    assert_equal [10, 230, 30, 255], rt.args.outputs.background_color
  end

  def test_background_color_rejects_what_is_not_a_colour
    rt = RuntimeFixture.create
    outputs = rt.args.outputs
    assert_equal [1, 2, 3], (outputs.background_color = [1, 2, 3])
    error = assert_raises(TypeError) { outputs.background_color = [1, Object.new, 3] }
    assert error.message.start_with?("* ERROR: Failed to set background_color for Output.\nThe ~value~ sent to\n\n" \
                                     "  args.outputs.background_color=\n\nlooks invalid\n\n  [1, #<Object")
    assert error.message.include?("#+begin_src\n  args.outputs.background_color = [255, 0, 0] # red background\n")
    assert error.message.end_with?("is not a number.\n\n")
    target = rt.args.outputs[:minimap]
    assert_raises(RuntimeError, "args.outputs[:minimap].background_color=") { target.background_color = nil }
    assert_equal [255, 255, 255, 0], target.instance_variable_get(:@background_color), "a refused colour is not kept"
  end

  def test_clearing
    rt = RuntimeFixture.create
    outputs = rt.args.outputs
    [:solids, :static_solids, :reserved, :static_reserved, :debug, :static_debug, :primitives].each do |name|
      outputs.send(name).push({ x: 1 })
    end
    outputs.screenshots << { path: "a.png" }
    outputs.clear_before_render = false
    outputs.background_color = [1, 1, 1]

    Kernel.tick_count = 0
    outputs.clear_non_static
    assert_equal 1, outputs.screenshots.length, "a screenshot asked for at tick 0 survives into tick 1"
    assert_equal [0, 1, 1, 1, 0, 1, 0],
                 [:solids, :static_solids, :reserved, :static_reserved, :debug, :static_debug, :primitives]
                   .map { |name| outputs.send(name).length }
    assert_equal true, outputs.clear_before_render
    assert_equal [230, 230, 230, 255], outputs.instance_variable_get(:@background_color)

    Kernel.tick_count = 1
    outputs.clear
    assert_equal 0, outputs.screenshots.length
    assert_equal [0, 0, 1, 0, 0, 0, 0],
                 [:solids, :static_solids, :reserved, :static_reserved, :debug, :static_debug, :primitives]
                   .map { |name| outputs.send(name).length }, "only the non-static reserved layer survives clear"
    outputs.clear_non_static_reserved
    assert_equal 0, outputs.reserved.length
  end

  def test_passes_are_render_targets_then_the_screen
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1" })
    driver = StepDriver.new(rt).boot
    $game_tick_body = lambda do |args|
      args.outputs[:b].w = nil
      args.outputs[:a].solids << [0, 0, 1, 1]
    end
    driver.step
    passes = rt.passes
    assert_equal ["b", "a", nil], passes.map { |pass| rt.target(pass) }
    assert passes.last.equal?(rt.args.outputs)
    assert_equal 1280, rt.render_width(passes[0]), "tick fills a size the game left unset"
    assert_equal [nil, 0, 0, false], [rt.target(nil), rt.render_width(nil), rt.render_height(nil),
                                      rt.render_transient(nil)]
  end

  def test_serialize_and_pixel_array
    rt = RuntimeFixture.create
    outputs = rt.args.outputs
    outputs.solids << { x: 1 }
    outputs.static_labels << [1, 2, "a"]
    serialized = outputs.serialize
    assert_equal [:solids, :sprites, :lines, :labels, :sounds, :borders, :primitives, :static_solids, :static_borders,
                  :static_sprites, :static_lines, :static_labels, :static_primitives], serialized.keys
    assert_equal [{ x: 1 }], serialized[:solids]
    assert_equal serialized.to_s, outputs.inspect

    pixels = TARVIK::PixelArray.new
    assert_equal [0, 0, []], [pixels.w, pixels.h, pixels.pixels]
    pixels.w = 2
    pixels.h = 3
    assert_equal [2, 3], [pixels.width, pixels.height]
  end
end
