eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

def written(rt, file)
  entry = rt.ffi_file.writes.reverse.find { |kind, path, _| kind == :write && path == file }
  entry && entry[2]
end

# A state holding every kind of value a save keeps, saved by one runtime.
def save_sample_state
  rt = RuntimeFixture.create
  Kernel.tick_count = 42
  state = rt.args.state
  state.tick_count = 42
  shared = [1, 2]
  state.p = shared
  state.q = shared
  state.player.x = 10
  state.player.y = -2.5
  state.player.name = "Zoë \"the\" \\ brave\n"
  state.player.tags = [:a=, :"two words", nil, true, false]
  state.far = Float::INFINITY
  state.odd = Float::NAN
  state.enemies = [state.new_entity(:enemy, hp: 3), state.new_entity(:enemy, hp: 4)]
  state.boss = state.enemies[1]
  state.box = state.new_entity_strict(:box, w: 1, h: 2)
  state.lookup = { first: state.enemies[0], "n" => 1 }
  state.grid_cells[3] = :wall
  [rt, rt.save_state]
end

class SaveStateTest < HvTest
  def test_save_writes_the_state_twice_and_logs_both
    rt, text = save_sample_state
    stamped = rt.ffi_file.writes.map { |_, path, _| path }.find { |path| path.start_with?("game_state_") }
    assert stamped && stamped.end_with?(".txt"), "a time-stamped copy"
    assert (stamped["game_state_".length...-4].to_i - Time.now.to_i).abs <= 2
    assert_equal text, written(rt, stamped)
    assert_equal text, written(rt, "game_state.txt")
    assert rt.ffi_misc.texts.any? { |t| t.include?("State with length of #{text.length} saved to file #{stamped}.") }
    assert rt.ffi_misc.texts.any? { |t| t.include?("State with length of #{text.length} saved to file game_state.txt.") }
    assert text.start_with?("{:entity_id=>")
    assert text.include?(":entity_keys_by_ref=>{:q=>:p")
    assert text.include?(":far=>Infinity, :odd=>NaN")
    assert !text.include?("__thrash_count__"), "the coercion's bookkeeping is not saved"
  end

  # A full disk or a read-only game folder: the previous save stays, nothing
  # says "saved", and the caller gets nil. The dated copy comes after the
  # real save, so it never takes the room the real save needs.
  def test_a_save_that_cannot_be_written_keeps_the_old_one_and_says_so
    [["game_state.txt"], [:stamped]].each do |refused|
      rt = RuntimeFixture.create(files: { "game_state.txt" => "{:entity_id=>1, :old=>true}" })
      stamped = "game_state_#{Time.now.to_i}.txt"
      rt.ffi_file.refused.concat(refused.map { |path| path == :stamped ? stamped : path })
      rt.args.state.score = 7
      result = rt.save_state
      saved = rt.ffi_misc.texts.select { |t| t.include?("saved to file") && !t.include?("could not") }
      failed = rt.ffi_misc.texts.select { |t| t.include?("could not be saved to file") }
      if refused == ["game_state.txt"]
        assert_nil result
        assert_equal "{:entity_id=>1, :old=>true}", rt.ffi_file.files["game_state.txt"]
        assert_equal [], saved, "nothing was saved"
        assert failed.any? { |t| t.include?("game_state.txt") }, failed.inspect
        assert !rt.ffi_file.writes.any? { |_, path, _| path.start_with?("game_state_") }, "no dated copy of a failed save"
      else
        assert result.include?(":score=>7"), "the real save stands; only its copy failed"
        assert saved.any? { |t| t.end_with?("saved to file game_state.txt.") }, saved.inspect
        assert failed.any? { |t| t.include?(stamped) }, failed.inspect
      end
    end
    order = RuntimeFixture.create.tap(&:save_state).ffi_file.writes.map { |_, path, _| path }.select { |path| path.start_with?("game_state") }
    assert_equal "game_state.txt", order[0], order.inspect
  end

  # The line of a failed save says what the file holds: the old save, or the
  # new one, in place but not safe, when only the flush of its folder failed.
  def test_a_failed_save_says_what_the_file_holds
    [["refused", :refused, "it was left as it was", true],
     ["folder not flushed", :unflushed, "its new text is in place but may not survive a power cut", false]].each do |name, way, words, old_kept|
      rt = RuntimeFixture.create(files: { "game_state.txt" => "{:entity_id=>1, :old=>true}" })
      rt.ffi_file.send(way) << "game_state.txt"
      rt.args.state.score = 7
      assert_nil rt.save_state, name
      failed = rt.ffi_misc.texts.select { |t| t.include?("could not be saved to file game_state.txt") }
      assert_equal 1, failed.length, "#{name}: #{rt.ffi_misc.texts.inspect}"
      assert failed[0].include?("; #{words} (the reason is in the log)."), "#{name}: #{failed[0]}"
      assert_equal old_kept, rt.ffi_file.files["game_state.txt"].include?(":old=>true"), name
    end
  end

  # The program restarts: a new runtime over the files the first one wrote.
  def test_load_brings_everything_back
    _, text = save_sample_state
    rt = RuntimeFixture.create(files: { "game_state.txt" => text })
    old_state = rt.args.state
    Kernel.tick_count = 0
    state = rt.load_state
    assert state.equal?(rt.args.state)
    assert !state.equal?(old_state)
    assert $state.equal?(state), "$state follows args.state"
    assert_equal 42, Kernel.tick_count

    assert state.as_hash[:p].equal?(state.as_hash[:q]), "shared objects stay shared"
    assert_equal [1, 2], state.q
    assert_equal [10, -2.5, "Zoë \"the\" \\ brave\n"], [state.player.x, state.player.y, state.player.name]
    assert_equal [:a=, :"two words", nil, true, false], state.player.tags
    assert_equal :player, state.player.as_hash[:entity_name]
    assert_equal Float::INFINITY, state.far
    assert state.odd.nan?
    assert_equal [3, 4], state.enemies.map { |e| e.hp }
    assert_equal :enemy, state.enemies[0].as_hash[:entity_type]
    # Sharing is kept between the keys of one entity only, as the format says.
    assert_equal [4, state.enemies[1].entity_id], [state.boss.hp, state.boss.entity_id]
    assert state.box.is_a?(TARVIK::StrictEntity)
    assert_equal [1, 2], [state.box.w, state.box.h]
    assert_raises(RuntimeError, "doesn't have the property d") { state.box.d }
    assert state.lookup[:first].is_a?(TARVIK::OpenEntity)
    assert_equal :wall, state.grid_cells[3]

    loaded_ids = [state, state.player, *state.enemies, state.box].map { |e| e.entity_id }
    assert state.new_entity(:fresh).entity_id > loaded_ids.max, "no id is handed out twice"
  end

  def test_load_without_a_file_keeps_the_state
    rt = RuntimeFixture.create
    state = rt.args.state
    state.score = 3
    assert_nil rt.load_state
    assert rt.args.state.equal?(state)
    assert_equal 3, rt.args.state.score
    assert_nil rt.deserialize_state("missing.txt")
  end

  def test_a_file_that_is_not_a_state_is_refused
    rt = RuntimeFixture.create(files: { "game_state.txt" => "[1, 2]" })
    state = rt.args.state
    assert_raises(RuntimeError, "game_state.txt does not hold a saved ~args.state~ (it holds a(n) Array)") { rt.load_state }
    assert rt.args.state.equal?(state)
  end

  # The text is read, never run: nothing of it executes and the state stays.
  def test_a_save_file_with_code_in_it
    $save_state_test_ran = nil
    rt = RuntimeFixture.create(files: { "game_state.txt" => "{:entity_id=>1, :a=>($save_state_test_ran = 1)}" })
    state = rt.args.state
    e = assert_raises(TARVIK::LiteralParser::Error) { rt.load_state }
    assert e.message.start_with?("Failed to eval: {:entity_id=>1, :a=>($save_state_test_ran = 1)}. unexpected '(' at byte 20.\n")
    assert e.message.end_with?(".\nSerialization data may be corrupt.")
    assert_nil $save_state_test_ran
    assert rt.args.state.equal?(state)
  end

  def test_deserialize_forms
    rt = RuntimeFixture.create(files: { "saved.dat" => "  {:entity_id=>9, :v=>1}", "empty.txt" => "  \n" })
    cases = [
      ["[{:entity_id=>5, :x=>1}, 2]", ->(v) { v.is_a?(Array) && v[0].is_a?(TARVIK::OpenEntity) && v[0].x == 1 && v[1] == 2 }],
      ["  {:a=>1}", ->(v) { v == { a: 1 } }],
      ["saved.dat", ->(v) { v.is_a?(TARVIK::OpenEntity) && v.entity_id == 9 && v.v == 1 }],
      ["empty.txt", ->(v) { v.nil? }],
      ["missing.rb", ->(v) { v.nil? }],
      ["5", ->(v) { v == 5 }],
      ["nil", ->(v) { v.nil? }]
    ]
    cases.each do |source, check|
      assert check.call(rt.deserialize_state(source)), source
    end
    assert_raises(TARVIK::LiteralParser::Error, "Failed to eval: no_such_file. no_such_file is not a literal value") do
      rt.deserialize_state("no_such_file")
    end
  end

  def test_tick_count_is_taken_only_from_a_number
    rt = RuntimeFixture.create
    Kernel.tick_count = 3
    rt.deserialize_state('{:entity_id=>1, :tick_count=>"7"}')
    assert_equal 3, Kernel.tick_count
    rt.deserialize_state("{:entity_id=>1, :tick_count=>8}")
    assert_equal 8, Kernel.tick_count
  end

  def test_corrupt_entity_data
    rt = RuntimeFixture.create
    text = "{:entity_id=>1, :inner=>{:entity_id=>2, :entity_strict=>true, :entity_name=>:bad, 5=>1}}"
    e = assert_raises(StandardError, "Failed to eval: #{text}.") { rt.deserialize_state(text) }
    assert e.message.include?("* ERROR:\nFailed to load entity data from:\n\n#+begin_src\n")
    assert e.message.include?("The save data looks to be corrupt.\n\n** INNER EXCEPTION:\n")
  end

  # An entity holding its parent: the save ends, the back reference is
  # saved as nil, and the developer is told where.
  def test_a_state_that_refers_back_to_itself
    rt = RuntimeFixture.create
    state = rt.args.state
    state.child = state.new_entity(:child)
    state.child.parent = state
    text = rt.save_state
    assert text.include?(":parent=>nil")
    assert rt.ffi_misc.texts.any? { |t| t.include?("these values were saved as nil:\n** state.child.parent\n") }
    assert rt.load_state.child.is_a?(TARVIK::OpenEntity)
  end

  # As deep as a save may go, saved and loaded from well inside a call
  # stack (a game's tick is some way down already).
  def test_the_deepest_state_a_save_writes_loads_back
    rt = RuntimeFixture.create
    entity = rt.args.state
    (TARVIK::LiteralWriter::MAX_DEPTH - 5).times { entity.next = TARVIK::OpenEntity.new; entity = entity.next }
    entity.v = [[[1]]]
    text = call_beneath(50) { rt.serialize_state(rt.args.state) }
    loaded = call_beneath(50) { rt.deserialize_state(text) }
    (TARVIK::LiteralWriter::MAX_DEPTH - 5).times { loaded = loaded.next }
    assert_equal [[[1]]], loaded.v
  end

  def call_beneath(frames, &block)
    frames == 0 ? block.call : call_beneath(frames - 1, &block)
  end

  def test_serialize_state_forms
    rt = RuntimeFixture.create
    state = rt.args.state
    state.unset_thing.x
    assert state.as_hash[:__thrash_count__]
    text = rt.serialize_state(state)
    assert_nil state.as_hash[:__thrash_count__]
    assert_equal state.to_s, text
    assert_equal [], rt.ffi_file.writes.select { |kind, _, _| kind == :write }
    assert_equal "[1, :a]", rt.serialize_state([1, :a])
    rt.serialize_state("part.txt", { a: 1 })
    assert_equal "{:a=>1}", written(rt, "part.txt")
  end

  def test_a_large_state_still_saves_and_says_so_once
    rt = RuntimeFixture.create
    $serialize_state_serialization_too_large = nil
    rt.args.state.big = "x" * 20_001
    text = rt.save_state
    assert_equal true, $serialize_state_serialization_too_large
    assert_equal text, written(rt, "game_state.txt")
    help = TARVIK::Help.serialization_too_large
    assert_equal 1, rt.ffi_misc.texts.count(help)
    small = RuntimeFixture.create
    $serialize_state_serialization_too_large = nil
    small.args.state.big = "x" * 19_000
    small.save_state
    assert_nil $serialize_state_serialization_too_large
  end
end
