eval(File.read(File.join(File.dirname(__FILE__), "support", "runtime_fixture.rb")))

def parse_literal(text)
  TARVIK::LiteralParser.parse(text)
end

class LiteralParserTest < HvTest
  def test_reads_every_literal_kind
    cases = [
      ["nil", nil], ["true", true], ["false", false],
      ["0", 0], ["-17", -17], ["1_000_000", 1_000_000], ["9223372036854775807", 9223372036854775807],
      ["2.5", 2.5], ["-0.125", -0.125], ["1.0e+20", 1.0e+20], ["1.5E-3", 0.0015], ["3e2", 300.0],
      ["Infinity", Float::INFINITY], ["-Infinity", -Float::INFINITY],
      ['"plain"', "plain"], ["'single \\' \\\\ \\n'", "single ' \\ \\n"],
      ['"\\n\\t\\r\\e\\s\\a\\b\\f\\v\\0\\\\\\"\\#{x}"', "\n\t\r\e \a\b\f\v\0\\\"\#{x}"],
      ['"\\x41\\x7\\101\\u00e9\\u{1F600 41}"', "A\aAé😀A"],
      ['"é and 😀 as they are"', "é and 😀 as they are"],
      [":name", :name], [":name?", :name?], [":bang!", :bang!], [":Const", :Const], [":@ivar", :@ivar],
      [":@@cvar", :@@cvar], [":$global", :$global], [':"with space"', :"with space"], [":[]=", :[]=],
      [":<=>", :<=>], [":a=", :a=], [":-@", :-@],
      ["[]", []], ["[1, [2, [3]], ]", [1, [2, [3]]]], ["{}", {}],
      ["{:a=>1, \"b\"=>2.5, 3=>nil, nil=>[], [1]=>{}}", { a: 1, "b" => 2.5, 3 => nil, nil => [], [1] => {} }],
      ["{a: 1, b?: 2, \"c d\": 3}", { a: 1, b?: 2, "c d": 3 }],
      ["{:a==>1, :<=>2, :[]==>3, :===>4, :!=>5, :<=> => 6}", { :a= => 1, :< => 2, :[]= => 3, :== => 4, :! => 5, :<=> => 6 }],
      ["  {\n  :x => 1 ,\t:y=>-2 }\n", { x: 1, y: -2 }]
    ]
    cases.each do |text, expected|
      assert_equal expected, parse_literal(text), text
    end
  end

  def test_nan_reads_as_nan
    assert parse_literal("NaN").nan?
    assert parse_literal("[NaN]")[0].nan?
  end

  def test_integers_beyond_64_bits_read_as_floats
    assert_equal 9223372036854775808.0, parse_literal("9223372036854775808")
    assert_equal 123, parse_literal("000123")
    # At each end of 64 bits and one past; the class is checked because 2^63 == 2^63.0. The
    # VM reads "-9223372036854775808" as minus a number too large, a Float, and so does this.
    [["9223372036854775807", Integer], ["-9223372036854775807", Integer], ["-9223372036854775808", Float],
     ["9223372036854775808", Float], ["-9223372036854775809", Float], ["09223372036854775807", Integer],
     ["9_223_372_036_854_775_807", Integer], ["9_223_372_036_854_775_808", Float]].each do |text, klass|
      value = parse_literal(text)
      assert_equal klass, value.class, text
      assert_equal text.delete("_").to_f, value.to_f, text
    end
  end

  def test_string_escapes_at_the_edges_of_unicode
    assert_equal "\u{10ffff}", parse_literal('"\\u{10ffff}"')
    assert_equal "\u{10ffff}", parse_literal('"\\u{10FFFF}"')
    assert_equal "\0", parse_literal('"\\0"')
    assert_equal "\"\\\#{x}", parse_literal('"\\"\\\\\\#{x}"')
    ['"\\u{110000}"', '"\\u{d800}"', '"\\udfff"', '"\\u{1234567}"', '"\\x"', '"\\u12"'].each do |text|
      assert_raises(TARVIK::LiteralParser::Error) { parse_literal(text) }
    end
  end

  def test_strings_keep_bytes_that_are_not_utf8
    value = parse_literal('"\\xff\\x80a"')
    assert_equal [255, 128, 97], value.bytes
  end

  # Saved state is data: text that would run code in Ruby is refused, and
  # nothing of it runs.
  def test_refuses_anything_that_is_not_a_literal
    $literal_parser_ran = nil
    cases = [
      '{:a=>($literal_parser_ran = 1)}', '[system("true")]', 'File', 'Kernel.exit', '{:a=>1}.tap { }',
      '"#{$literal_parser_ran = 1}"', '"#$literal_parser_ran"', '1 + 1', ':a.to_proc', '`true`',
      '{:a=>1', '[1, 2', '"open', '{:a 1}', '{:a=>}', '[1 2]', '', '   ', '- 1', '.5', ':', ':"unterminated',
      '"\\u{110000}"', '"\\cx"', '{1=>2}}', 'nil nil'
    ]
    cases.each do |text|
      assert_raises(TARVIK::LiteralParser::Error) { parse_literal(text) }
    end
    assert_nil $literal_parser_ran
  end

  def test_errors_say_where
    e = assert_raises(TARVIK::LiteralParser::Error) { parse_literal("{:a=>1, :b=>oops}") }
    assert_equal "oops is not a literal value (only Hash, Array, Symbol, String, numbers, true, false and nil are) at byte 12",
                 e.message
    e = assert_raises(TARVIK::LiteralParser::Error) { parse_literal("[1, 2") }
    assert_equal "expected , or ] but found end of text at byte 5", e.message
    assert_raises(TARVIK::LiteralParser::Error, "expected a String") { parse_literal(nil) }
  end

  def test_nesting_is_limited
    limit = TARVIK::LiteralParser::MAX_DEPTH
    assert_equal 1, parse_literal("[" * limit + "1" + "]" * limit).flatten[0]
    assert_raises(TARVIK::LiteralParser::Error, "nested more than #{limit} levels deep") do
      parse_literal("[" * (limit + 1) + "]" * (limit + 1))
    end
    # Far deeper than the VM could recurse: still a plain error.
    assert_raises(TARVIK::LiteralParser::Error) { parse_literal("{:a=>" * 100_000) }
  end

  # Whatever the writer saves, the parser reads back unchanged.
  def test_reads_back_what_the_writer_writes
    all_bytes = (0..255).map { |b| [b].pack("C") }.join
    symbols = [:a, :a?, :a!, :a=, :A, :A=, :@a, :@@a, :$a, :[], :[]=, :<, :<=, :<=>, :==, :===, :!, :!=, :+, :-@,
               :"a b", :"9x", :"é", :"", :"=>", :"a\nb"]
    values = [
      all_bytes, "é😀\"\\\#{}\#$\#@", symbols, symbols.map { |s| [s, s] }.to_h,
      { nested: [{ deeper: [1, -2.5, nil, true, false, "x"] }] }, -0.0, 1.0e+300, 4.9e-300, 2**62, -(2**62),
      Float::INFINITY, -Float::INFINITY
    ]
    values.each do |value|
      text = TARVIK::LiteralWriter.inspect_text(value)
      assert_equal value, parse_literal(text), text
    end
  end
end
