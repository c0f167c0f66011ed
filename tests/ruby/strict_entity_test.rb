eval(File.read(File.join(File.dirname(__FILE__), "support", "runtime_fixture.rb")))

class StrictEntityTest < HvTest
  def test_one_class_per_type_with_the_properties_given_and_set
    rt = RuntimeFixture.create
    state = rt.args.state
    calls = 0
    make = -> { state.new_entity_strict(:box, w: 1) { |e| calls += 1; e.h = 2 } }
    a = make.call
    b = make.call
    assert a.class.equal?(b.class)
    assert a.class.superclass.equal?(TARVIK::StrictEntity)
    assert TARVIK::Entity.strict_entities[:box].equal?(a.class)
    assert_equal 3, calls, "the first one runs the block on a throwaway entity as well"
    assert_equal [1, 2, :box, :box, true], [a.w, a.h, a.entity_name, a.entity_type, a.entity_strict]
    a.w = 5
    a[:h] = 6
    assert_equal [5, 6, 5], [a[:w], a.h, a.as_hash.w]
    assert a.as_hash.equal?(a)
    assert b.entity_id > a.entity_id
  end

  def test_unknown_properties_are_errors
    rt = RuntimeFixture.create
    box = rt.args.state.new_entity_strict(:crate, w: 1)
    expected = "* ERROR:\nThe *strict* entity with name :crate doesn't have the property depth. When converting\n" \
               "an entity to a strict entity (going from \"args.state.new_entity\" to \"args.state.new_entity_strict\"),\n" \
               "all possible properties must be defined when the entity was originially created. Make sure\n" \
               "depth is defined within args.state.new_entity_strict(:crate) do ... end.\n\n"
    assert_raises(RuntimeError) { box.depth }.tap { |e| assert_equal expected, e.message }
    [-> { box.depth = 1 }, -> { box[:depth] }, -> { box.set!(:depth, 1) }].each do |call|
      assert_raises(RuntimeError, "The *strict* entity with name :crate doesn't have the property depth") { call.call }
    end
    assert_raises(RuntimeError, "would overwrite ~Object::attributes~") { box.attributes = 1 }
  end

  def test_kind_and_text
    rt = RuntimeFixture.create
    Kernel.tick_count = 4
    Kernel.global_tick_count = 40
    box = rt.args.state.new_entity_strict(:chest, w: [1], v: nil)
    box.v = box.w
    assert box.is_a?(:chest)
    assert box.is_a?(TARVIK::StrictEntity)
    Kernel.tick_count = 6
    Kernel.global_tick_count = 45
    assert_equal [2, 5], [box.created_at_elapsed, box.global_created_at_elapsed]
    hash = box.to_hash
    # Instance variables come in the VM's order, so either may be the first.
    assert [{ v: :w }, { w: :v }].include?(hash[:entity_keys_by_ref])
    assert_equal [:chest, true, [1]], [hash[:entity_name], hash[:entity_strict], hash[:w]]
    assert box.inspect.start_with?("{")
    assert_equal box.inspect, box.to_s
    box.clear!
    assert_nil box.w
    assert_nil box.entity_id
  end

  def test_loading_adds_missing_accessors
    rt = RuntimeFixture.create
    box = rt.args.state.new_entity_strict(:tin, w: 1)
    box.load_entity_data!({ entity_id: 77, entity_strict: true, w: 2, extra: [3], also: nil,
                            entity_keys_by_ref: { also: :extra } })
    assert_equal [77, 2, [3]], [box.entity_id, box.w, box.extra]
    assert box.also.equal?(box.extra)
  end
end
