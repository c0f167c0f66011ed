eval(File.read(File.join(File.dirname(__FILE__), "support", "runtime_fixture.rb")))

class EntityTest < HvTest
  def test_ids_count_from_one
    TARVIK::Entity.__reset_id__!
    assert_equal 1, TARVIK::Entity.id!
    assert_equal 2, TARVIK::Entity.id!
    TARVIK::Entity.__reset_id__!
    assert_equal 1, TARVIK::Entity.id!
    assert_equal 10, TARVIK::Entity.__advance_id_past__!(10)
    assert_equal 10, TARVIK::Entity.__advance_id_past__!(4), "never backwards"
    assert_equal 10, TARVIK::Entity.__advance_id_past__!("12")
    assert_equal 11, TARVIK::Entity.id!
  end

  def test_new_entity
    rt = RuntimeFixture.create
    Kernel.tick_count = 7
    Kernel.global_tick_count = 70
    seen = nil
    first = rt.args.state.new_entity(:enemy, hp: 3) { |e| seen = e; e.speed = 2 }
    second = rt.args.state.new_entity(:enemy)
    assert first.equal?(seen)
    assert_equal second.entity_id, first.entity_id + 1
    assert_equal({ entity_id: first.entity_id, entity_name: :enemy, entity_keys_by_ref: {}, entity_type: :enemy,
                   created_at: 7, global_created_at: 70, hp: 3, speed: 2 }, first.as_hash)
  end

  def test_saved_data_back_into_entities
    rt = RuntimeFixture.create
    data = { list: [{ entity_id: 40, x: 1 }, 2], plain: { a: { entity_id: 41 } }, n: 1 }
    result = TARVIK::Entity.parse_serialization_data(data)
    assert result.is_a?(Hash), "a Hash without an id stays a Hash"
    assert result[:list][0].is_a?(TARVIK::OpenEntity)
    assert_equal [40, 1], [result[:list][0].entity_id, result[:list][0].x]
    assert_equal 2, result[:list][1]
    assert result[:plain][:a].is_a?(TARVIK::OpenEntity), "entities kept in a Hash come back as entities"
    assert_equal 41, result[:plain][:a].entity_id
    assert_equal :sym, TARVIK::Entity.parse_serialization_data(:sym)
    assert TARVIK::Entity.id! > 41, "ids handed out after a load pass every loaded id"
  end
end
