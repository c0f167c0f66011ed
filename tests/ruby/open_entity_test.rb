eval(File.read(File.join(File.dirname(__FILE__), "support", "runtime_fixture.rb")))

class OpenEntityTest < HvTest
  def test_chained_properties_are_created_on_first_use
    rt = RuntimeFixture.create
    state = rt.args.state
    state.a.b.c ||= 5
    a = state.as_hash[:a]
    assert a.is_a?(TARVIK::OpenEntity)
    assert_equal :a, a.as_hash[:entity_name]
    assert_equal :b, a.as_hash[:b].as_hash[:entity_name]
    assert_equal 5, state.a.b.c
    state.a.b.c ||= 6
    assert_equal 5, state.a.b.c, "||= keeps a value that is set"

    state.player.x ||= 10
    state.player.y ||= 20
    assert_equal [10, 20], [state.player.x, state.player.y]
    assert_nil state.enemy.hp, "reading through an unset property answers nil"
    assert state.as_hash[:enemy].is_a?(TARVIK::OpenEntity)
  end

  def test_readers_and_writers_are_shared_and_mark_the_entity_touched
    rt = RuntimeFixture.create
    first = TARVIK::OpenEntity.new
    second = TARVIK::OpenEntity.new
    first.shared_name = 1
    assert TARVIK::OpenEntity.instance_methods.include?(:shared_name=)
    assert_nil second.shared_name
    assert TARVIK::OpenEntity.instance_methods.include?(:shared_name)
    second.__touched__ = false
    second.shared_name
    assert_equal true, second.__touched__
    first.__touched__ = false
    first.shared_name = 2
    assert_equal true, first.__touched__
    assert_equal 2, (first.shared_name = 2), "a writer answers the value"
  end

  # `send` of a name never used before goes through method_missing.
  def test_send_of_new_property_names
    rt = RuntimeFixture.create
    state = rt.args.state
    assert_equal 3, state.send(:sent_name=, 3)
    assert_equal 3, state.send("sent_name")
    assert_nil state.send(:never_set_name)
    assert_equal state.entity_id, state.send(:entity_id)
  end

  # What reaches the default report instead of becoming a property.
  def test_calls_that_are_not_properties
    rt = RuntimeFixture.create
    state = rt.args.state
    [-> { state.save! }, -> { state.zmod?(3) }, -> { state.thing { 1 } }].each do |call|
      assert_raises(RuntimeError, "method missing on ~TARVIK::OpenEntity~") { call.call }
    end
    assert_nil state.two_args(1, 2)
    assert_nil state.as_hash[:save]
  end

  def test_index_access
    rt = RuntimeFixture.create
    state = rt.args.state
    state[:score] = 3
    assert_equal 3, state.score
    assert_equal 3, state[:score]
    assert_nil state.h[:k], "an unset property read with a Symbol index becomes an entity"
    assert state.as_hash[:h].is_a?(TARVIK::OpenEntity)

    e = assert_raises(RuntimeError, "method missing on ~NilClass~") { state.list[0] }
    assert e.message.include?(":[]")
    assert rt.ffi_misc.texts.any? { |text| text.include?("* ERROR: Ambiguous indexor invocation.\nI can't initialize ~:list~") }
    assert_nil state.as_hash[:list]
  end

  def test_integer_keys_mark_the_entity_and_as_hash_says_so_once
    rt = RuntimeFixture.create
    state = rt.args.state
    state.as_hash
    state[3] = :x
    assert_equal true, state.__contains_array_indexers__
    assert_equal :x, state.as_hash[3]
    state.as_hash
    note = "* IMPORTANT:\nThis dynamic entity contains array indexers. You may want to use attributes instead of the hash function to exclude reserved keys which are not numeric.\n\n"
    assert_equal 1, rt.ffi_misc.texts.count(note)

    other = TARVIK::OpenEntity.new
    other[:a] = 1
    other[4] = nil
    other[4] = 2
    assert other.__contains_array_indexers__
    fresh = TARVIK::OpenEntity.new
    fresh[:b] = 1
    assert_nil fresh.__contains_array_indexers__
  end

  def test_entity_methods
    rt = RuntimeFixture.create
    state = rt.args.state
    entity = state.new_entity(:enemy, hp: 3, lifetime: 10)
    assert entity == entity.entity_id
    assert entity == entity
    assert_nil(entity == TARVIK::OpenEntity.new)
    assert_equal({ hp: 3, lifetime: 10, entity_keys_by_ref: {} }, entity.attributes)
    assert_raises(RuntimeError, "because it would overwrite ~Object::attributes~") { entity.attributes = {} }
    merged = entity.merge(x: 1)
    assert_equal [1, 3], [merged[:x], merged[:hp]]
    assert_nil entity.as_hash[:x], "merge makes a new Hash"

    entity.set!("speed", 2)
    entity.set!([:a, "b"], 0)
    assert_equal [2, 0, 0], [entity.speed, entity.as_hash[:a], entity.as_hash[:b]]

    entity.clear!
    assert_equal({}, entity.as_hash)
  end

  def test_hash_warns_once_and_answers_the_object_hash
    rt = RuntimeFixture.create
    entity = TARVIK::OpenEntity.new
    assert entity.hash.is_a?(Integer)
    entity.hash
    assert_equal 1, rt.ffi_file.root["logs/log.txt"].to_s.split("Entity#hash has been renamed to Entity#as_hash").length - 1
  end

  def test_ticks_since_creation
    rt = RuntimeFixture.create
    Kernel.tick_count = 10
    Kernel.global_tick_count = 100
    entity = rt.args.state.new_entity(:thing, lifetime: 5)
    assert_equal true, entity.new?
    assert_equal false, entity.new?(11)
    assert_equal false, entity.old?
    Kernel.tick_count = 11
    Kernel.global_tick_count = 103
    assert_equal false, entity.new?
    assert_equal [1, 3], [entity.created_at_elapsed, entity.global_created_at_elapsed]
    Kernel.tick_count = 16
    assert_equal true, entity.old?
    assert_equal false, TARVIK::OpenEntity.new.old?, "no lifetime, never old"
  end

  def test_text_forms_and_the_reference_table
    rt = RuntimeFixture.create
    entity = TARVIK::OpenEntity.new
    list = []
    entity.q = list
    entity.r = list
    entity.s = "same"
    entity.t = entity.s
    assert_equal({}, entity.as_hash[:entity_keys_by_ref], "inspect leaves the table alone")
    entity.inspect
    assert_equal({}, entity.as_hash[:entity_keys_by_ref])
    assert_equal "{:entity_id=>1, :entity_keys_by_ref=>{:r=>:q}, :q=>[], :r=>[], :s=>\"same\", :t=>\"same\"}", entity.to_s
  end

  def test_autocomplete_lists_property_paths_breadth_first
    rt = RuntimeFixture.create
    state = TARVIK::OpenEntity.new
    state.player.x = 1
    state.player.stats = { hp: 3, "name" => 1 }
    state.score = 2
    state.player.owner = state
    state.other = state.player
    assert_equal ["player", "score", "other", "player.x", "player.stats", "player.owner", "player.stats.hp"],
                 state.autocomplete_methods
  end
end
