eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class Ship
  attr_accessor :x, :y
  attr_accessor :x
  attr :fuel
end

class Cargo < Ship
  attr_accessor :weight
end

class Bare
end

module Painted
end

class PaintedShip < Ship
  include Painted
end

class Tug
  include Painted
end

module TARVIK
  class ObjectTestProbe
  end
end

class ObjectMacrosTest < HvTest
  def test_attr_accessor_records_names_per_class_in_order_without_duplicates
    assert_equal [:x, :y, :fuel], Ship.attributes
    assert_equal [:weight], Cargo.attributes
    assert_equal [], Bare.attributes
    ship = Ship.new
    ship.fuel = 3
    assert_equal 3, ship.fuel
  end

  def test_serialization_help_lists_the_attributes
    assert_equal "{ x: x, y: y, fuel: fuel }", TARVIK::Help.code_for_class_attributes_as_hash(Ship)
    assert_equal "{ }", TARVIK::Help.code_for_class_attributes_as_hash(Bare)
    assert_equal "{ }", TARVIK::Help.code_for_class_attributes_as_hash(Ship.new)
  end

  def test_attr_tarvik_gives_the_short_names_of_args
    rt = RuntimeFixture.create
    klass = Class.new { attr_tarvik }
    game = klass.new
    game.args = rt.args
    assert_equal rt.args.state, game.state
    assert_equal rt.args.outputs, game.outputs
    assert_equal rt.args.inputs.keyboard, game.keyboard
    assert_equal rt, game.tarvik

    plain = Class.new.new
    assert plain.attr_tarvik, "included into the object's class"
    assert plain.is_a?(AttrTARVIK)
    assert_nil plain.attr_tarvik, "already included"
  end

  def test_tarvik_args_explains_its_replacement_with_a_backtrace
    e = assert_raises(RuntimeError, "* ERROR: tarvik_args has been deprecated for the better named class macro: " \
                                    "attr_tarvik.\n** BACKTRACE:\n") do
      Class.new { tarvik_args }
    end
    assert e.message.include?("object_test.rb:"), e.message
  end
end

class ObjectHelpersTest < HvTest
  def test_or_and_and
    cases = [
      # receiver, other, or, and
      [nil, 1, 1, nil], [false, 1, 1, false], [0, 1, 0, 1], ["", :b, "", :b], [:a, nil, :a, nil]
    ]
    cases.each do |value, other, expected_or, expected_and|
      assert_equal expected_or, value.or(other), "#{value.inspect}.or"
      assert_equal expected_and, value.and(other), "#{value.inspect}.and"
    end
  end

  def test_defaults_for_values_of_the_wrong_kind
    cases = [
      # receiver, numeric_or_default, f_or_default, i_or_default, s_or_default
      [2.5, 2.5, 2.5, 2, "2.5"],
      [3, 3, 3.0, 3, "3"],
      ["7", 0, 0, 0, "7"],
      [nil, 0, 0, 0, ""],
      [false, 0, 0, 0, ""],
      [:sym, 0, 0, 0, "sym"]
    ]
    cases.each do |value, numeric, float, int, text|
      assert_equal numeric, value.numeric_or_default, "#{value.inspect}.numeric_or_default"
      assert_equal float, value.f_or_default, "#{value.inspect}.f_or_default"
      assert_equal int, value.i_or_default, "#{value.inspect}.i_or_default"
      assert_equal text, value.s_or_default, "#{value.inspect}.s_or_default"
    end
    assert_equal :none, nil.numeric_or_default(:none)
    assert_equal "-", nil.s_or_default("-")
  end

  def test_purge_class
    Object.const_set(:PurgeMe, Class.new)
    Object.const_set(:PurgeMeToo, Class.new)
    purge_class(:PurgeMe)
    purge_class("PurgeMeToo")
    assert_equal false, Object.const_defined?(:PurgeMe)
    assert_equal false, Object.const_defined?(:PurgeMeToo)
    assert_nil purge_class(:NeverDefinedHere)
    assert_raises(RuntimeError, "* ERROR:\nPurge class requires a symbol.\n\n") { purge_class(42) }
  end

  def test_fast_rand_picks_hundredths
    allowed = (0..100).map { |i| (i / 100.0).round(2) }
    seen = {}
    300.times do
      value = 1.fast_rand
      assert allowed.include?(value), "#{value} is a hundredth in 0..1"
      seen[value] = true
    end
    assert seen.length > 20, "the pick varies"
    value = nil.fast_rand
    assert value.is_a?(Float) && value >= 0 && value < 1
  end

  def test_small_forwarders
    ship = Ship.new
    ship.ivar!(:x, 4)
    assert_equal 4, ship.ivar(:x)
    assert_equal 4, ship.x
    list = []
    assert_equal [ship], ship.into(list)
    assert_equal({ a: 1 }, ship.hmap(a: 1))
    assert_equal({ a: 1, b: 2 }, { a: 1 }.associate(b: 2))
    assert_nil ship.id
    assert_nil ship.primitive_marker
    assert_equal ship.object_id, ship.metadata_object_id
    assert_equal ::Fn, ship.fn
    assert_equal true, ship.__supports_ivars__?
    assert_equal false, nil.__supports_ivars__?
    assert_equal false, false.__supports_ivars__?
  end

  def test_completion_and_help_list_only_the_object_s_own_methods
    klass = Class.new do
      def zap; end

      def __hidden; end
    end
    names = klass.new.autocomplete_methods
    assert names.include?(:zap)
    assert !names.include?(:__hidden)
    assert !names.include?(:to_s)
    assert !names.include?(:or), "a common method"
    assert_equal names.sort, names
    assert klass.new.help.include?("Customized help is not available for type [")
    assert klass.new.help.include?(":zap"), klass.new.help
    assert_equal "\nType $tarvik.help into the console.\n", Object.new.help
  end

  def test_repl_runs_in_a_bare_object_and_closes_the_console
    rt = RuntimeFixture.create
    assert_equal rt.args, repl_silent { args }
    assert_equal BareDefinitionsContainer, repl_silent { self.class }
    assert_equal "", rt.console.prompt_text
    ran = []
    assert_nil repl { ran << args }
    assert_equal [rt.args], ran
    assert_equal "$tarvik.console.close", rt.console.prompt_text
    assert_nil xrepl { raise "never runs" }
  end

  def test_pretty_forms_go_through_fn
    RuntimeFixture.create
    assert_equal $fn.pretty_format({ a: 1 }), Object.new.pretty_format({ a: 1 })
  end

  def test_let_hands_the_object_to_its_block
    assert_equal 6, 3.let { |n| n * 2 }
    assert_raises(RuntimeError, "* ERROR: Object#let needs a block. Here's an example of how to use let:\n") { 3.let }
    e = assert_raises(RuntimeError) { 3.let }
    assert e.message.include?("\"\#{person.first} \#{person.last[0]}\""), "the example's code stays literal"
  end

  def test_help_contract_implementation
    result = "text".__help_contract_implementation__([:length, :fly])
    assert_equal [:length], result[:implemented_methods]
    assert_equal [:fly], result[:not_implemented_methods]
    assert_equal false, result[:all_methods_implemented]
    assert_nil result[:exception]
    assert_equal true, "text".__help_contract_implementation__([:length])[:all_methods_implemented]
    failed = 5.__help_contract_implementation__(nil)
    assert_equal [:exception], failed.keys
    assert failed[:exception].is_a?(StandardError)
  end
end

class ObjectTextFormsTest < HvTest
  def test_to_s_logs_its_hint_once_per_class
    rt = RuntimeFixture.create
    text = Bare.new.to_s
    assert text.start_with?("#<Bare:"), text
    Bare.new.to_s
    "#{Bare.new}"
    hints = rt.ffi_misc.texts.select { |t| t.include?("The .to_s function for type [Bare]") }
    assert_equal 1, hints.length
    assert hints[0].include?("Trying calling the .help function or .docs function. #<Bare:"), hints[0]
  end

  def test_serialize_explains_how_to_implement_it_once_per_class
    rt = RuntimeFixture.create
    assert_nil Ship.new.serialize
    assert_nil Ship.new.serialize
    helps = rt.ffi_misc.texts.select { |t| t.start_with?("* WARNING: Ship does not support serialization.") }
    assert_equal 1, helps.length
    assert helps[0].include?("class Ship\n"), helps[0]
    assert helps[0].include?("  def serialize\n    { x: x, y: y, fuel: fuel }\n  end\n"), helps[0]
    count = rt.ffi_misc.logs.length
    assert_nil TARVIK::ObjectTestProbe.new.serialize
    assert_equal count, rt.ffi_misc.logs.length, "engine classes stay quiet"
  end

  def test_plain_data_serializes_as_itself_without_help
    rt = RuntimeFixture.create
    count = rt.ffi_misc.logs.length
    [{ a: [1] }, [:b], "c", :d, 1, 2.5, true, false].each do |value|
      assert value.equal?(value.serialize) || value == value.serialize, value.inspect
    end
    assert_nil nil.serialize
    assert_equal count, rt.ffi_misc.logs.length
  end

  def test_inspect_shows_the_serialization_help_only_once_in_all
    rt = RuntimeFixture.create
    assert Cargo.new.inspect.start_with?("#<Cargo")
    Tug.new.inspect
    helps = rt.ffi_misc.texts.select { |t| t.include?("does not support serialization") }
    assert_equal 1, helps.length
    assert helps[0].start_with?("* WARNING: Cargo does not support serialization.")
  end

  def test_docs_without_documentation
    assert Ship.new.docs.start_with?("* DOCS ERROR: Ship does not have any documentation.\nTo add documentation:\n" \
                                     "1. Create a file called CLASSNAME_docs.rb and define a module named ~ShipDocs~.\n")
  end
end

class ClassToSTest < HvTest
  def test_class_text_forms
    cases = [
      [Integer, "(class Integer)"],
      [Object, "(class Object)"],
      [Class, "(class Class)"],
      [Bare, "(class Bare)"],
      [Tug, "(class Tug (included_modules [Painted]) )"],
      [Cargo, "(class Cargo (superclass Ship)) "],
      [PaintedShip, "(class PaintedShip (superclass Ship) (included_modules [Painted]) ) "]
    ]
    cases.each { |klass, text| assert_equal text, klass.to_s, klass.name }
  end

  def test_interpolation_and_serialize_keep_the_plain_name
    assert_equal "Cargo", "#{Cargo}"
    assert_equal "Cargo", Cargo.serialize
    assert_equal "Cargo", Cargo.inspect
  end

  def test_alias_method_once_keeps_the_first_body
    klass = Class.new do
      def greet
        "first"
      end
    end
    klass.alias_method_once(new_method_name: :original_greet, target_method_name: :greet)
    klass.class_eval do
      def greet
        "second"
      end
    end
    klass.alias_method_once(new_method_name: :original_greet, target_method_name: :greet)
    assert_equal "first", klass.new.original_greet
    assert_equal "second", klass.new.greet
    assert_equal({ new_method_name: :original_method, target_method_name: :method }, klass.defaults_alias_method_once)
  end
end
