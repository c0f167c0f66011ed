eval(File.read(File.join(File.dirname(__FILE__), "support", "runtime_fixture.rb")))

def inspect_text(value)
  TARVIK::LiteralWriter.inspect_text(value)
end

class LiteralWriterTest < HvTest
  def test_ordinary_values_read_as_the_vm_writes_them
    value = { a: 1, "b" => [2.5, -3, nil, true, false], c: { d: "e\n\"é" }, :"f g" => :h, 4 => 1.0e+20, i: [] }
    assert_equal value.inspect, inspect_text(value)
  end

  # The VM writes {:a= => 1} as "{:a==>1}", which reads two ways.
  def test_symbols_that_could_merge_with_the_arrow_are_quoted
    assert_equal '{:"a="=>1, :"<"=>2, :"[]="=>3, :a?=>4, :@b=>5, :$c=>6, :D=>7}',
                 inspect_text({ :a= => 1, :< => 2, :[]= => 3, a?: 4, :@b => 5, :$c => 6, D: 7 })
  end

  def test_an_entity_is_written_as_its_hash
    rt = RuntimeFixture.create
    entity = rt.args.state.new_entity(:enemy, hp: 3)
    expected = "{:entity_id=>1, :entity_name=>:enemy, :entity_keys_by_ref=>{}, :entity_type=>:enemy, " \
               ":created_at=>-1, :global_created_at=>-1, :hp=>3}"
    assert_equal expected, inspect_text(entity)
    assert_equal expected, entity.inspect
    assert_equal "[#{expected}]", inspect_text([entity])
  end

  def test_containers_met_inside_themselves
    array = [1]
    array << array
    hash = { a: 1 }
    hash[:self] = hash
    assert_equal "[1, [...]]", inspect_text(array)
    assert_equal "{:a=>1, :self=>{...}}", inspect_text(hash)

    text, cycles = TARVIK::LiteralWriter.save_text({ list: array, h: hash })
    assert_equal "{:list=>[1, nil], :h=>{:a=>1, :self=>nil}}", text
    assert_equal ["state.list[1]", "state.h.self"], cycles
  end

  def test_an_entity_holding_its_parent_ends
    rt = RuntimeFixture.create
    state = rt.args.state
    state.child = state.new_entity(:child)
    state.child.parent = state
    state.child.friends = [state.child]
    assert state.inspect.include?(":parent=>{...}, :friends=>[{...}]")
    assert state.to_s.include?(":parent=>{...}")
    # Through the VM's own Hash#inspect and back into entities.
    assert({ s: state }.inspect.include?(":parent=>{...}"))
    # args writes the state's Hash itself, so the walk starts one level further in.
    assert rt.args.inspect.include?(":parent=>{:entity_id=>#{state.entity_id}, :tick_count=>-1, :child=>{...}")

    text, cycles = TARVIK::LiteralWriter.save_text(state)
    assert text.include?(":parent=>nil, :friends=>[nil]")
    assert_equal ["state.child.parent", "state.child.friends[0]"], cycles
    assert_equal({}, TARVIK::LiteralWriter.open, "nothing stays marked as being written")
  end

  def test_nesting_deeper_than_the_limit
    deep = []
    (TARVIK::LiteralWriter::MAX_DEPTH + 5).times { deep = [deep] }
    assert inspect_text(deep).include?("[...]") || inspect_text(deep).include?("...")
    e = assert_raises(RuntimeError, "levels deep at state[0][0]") { TARVIK::LiteralWriter.save_text(deep) }
    assert e.message.start_with?("* ERROR:\nThe state is nested more than #{TARVIK::LiteralWriter::MAX_DEPTH} levels deep")
    assert_equal({}, TARVIK::LiteralWriter.open)
    shallow = []
    (TARVIK::LiteralWriter::MAX_DEPTH - 1).times { shallow = [shallow] }
    assert_equal "[" * TARVIK::LiteralWriter::MAX_DEPTH + "]" * TARVIK::LiteralWriter::MAX_DEPTH,
                 TARVIK::LiteralWriter.save_text(shallow)[0]
  end

  # A nested entity's reference table is written as it is at the save, not
  # as an earlier save or load left it: a stale {:q=>:p} would make q share
  # p's object when loaded.
  def test_a_save_writes_every_reference_table_fresh
    rt = RuntimeFixture.create
    child = rt.args.state.new_entity(:child)
    child.as_hash[:entity_keys_by_ref] = { q: :p }
    child.p = [1]
    child.q = [2]
    rt.args.state.child = child
    text = TARVIK::LiteralWriter.save_text(rt.args.state)[0]
    assert text.include?(":child=>{:entity_id=>1, :entity_name=>:child, :entity_keys_by_ref=>{}")
    shared = [3]
    child.r = shared
    child.s = shared
    text = TARVIK::LiteralWriter.save_text(rt.args.state)[0]
    assert text.include?(":entity_keys_by_ref=>{:s=>:r}")
  end

  def test_other_objects_are_written_by_their_inspect
    klass = Class.new { def inspect; "#<thing>"; end }
    assert_equal "{:t=>#<thing>}", inspect_text({ t: klass.new })
  end
end
