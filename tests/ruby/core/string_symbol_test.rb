class StringWrapTest < HvTest
  def test_wrap_table
    cases = [
      # text, width, wrapped
      ["hello world", 5, "hello\nworld"],
      ["hello world", 11, "hello world"],
      ["short", 10, "short"],
      ["a bb ccc dddd", 6, "a bb\nccc\ndddd"],
      ["tiny incomprehensibilities here", 6, "tiny\nincomprehensibilities\nhere"],
      ["one two\nthree four five", 9, "one two\nthree\nfour five"],
      ["trailing   \n", 20, "trailing"],
      ["", 5, ""]
    ]
    cases.each { |text, width, wrapped| assert_equal wrapped, text.wrap(width), "#{text.inspect} at #{width}" }
  end

  def test_wrapped_lines_end_in_newlines
    assert_equal ["hello\n", "world\n"], "hello world".wrapped_lines(5)
    assert_equal ["ab\n", "\n", "cd ef\n"], String.wrapped_lines("ab\n\ncd ef", 9)
  end
end

class StringHelpersTest < HvTest
  def test_character_edits_count_characters_not_bytes
    cases = [
      # receiver, method, args, result
      ["", :char_byte, [], nil],
      ["A", :char_byte, [], 65],
      ["é", :char_byte, [], 195],
      ["héllo", :insert_character_at, [1, "X"], "hXéllo"],
      ["héllo", :insert_character_at, [5, "!"], "héllo!"],
      ["héllo", :excluding_character_at, [1], "hllo"],
      ["héllo", :excluding_last_character, [], "héll"],
      ["é", :excluding_last_character, [], ""],
      ["", :excluding_last_character, [], ""],
      ["save!", :end_with_bang?, [], true],
      ["save", :end_with_bang?, [], false],
      ["save!", :without_ending_bang, [], "save"],
      ["save", :without_ending_bang, [], "save"],
      ["a\nb\nc", :indent_lines, [2], "a\n  b\n  c"],
      ["a\nb\n", :indent_lines, [1, "-"], "a\n-b\n"],
      ["one line", :indent_lines, [4], "one line"],
      ["x", :quote, [], "\"x\""],
      ["  x  ", :trim, [], "x"],
      ["  x  ", :ltrim, [], "x  "],
      ["  x  ", :rtrim, [], "  x"],
      ["a\nb", :multiline?, [], true],
      ["ab", :multiline?, [], false],
      ["same", :serialize, [], "same"]
    ]
    cases.each do |receiver, name, args, result|
      assert_equal result, receiver.send(name, *args), "#{receiver.inspect}.#{name}(#{args.join(', ')})"
    end
  end

  def test_bang_trims_change_the_receiver
    text = "  x  "
    text.trim!
    assert_equal "x", text
    text = "  y"
    text.ltrim!
    assert_equal "y", text
    text = "z  "
    text.rtrim!
    assert_equal "z", text
  end

  def test_strings_symbols_numbers_and_booleans_are_value_types
    ["s", :s, 1, 1.5, true, false].each { |value| assert value.is_a?(ValueType), value.inspect }
    assert !nil.is_a?(ValueType), "nil is not"
    assert ![].is_a?(ValueType), "containers are not"
  end
end

class SymbolHelpersTest < HvTest
  def test_symbols_answer_text_questions_with_text
    assert_equal true, :player_one.include?("one")
    assert_equal true, :player_one.start_with?("player")
    assert_equal true, :player_one.end_with?("_one")
    assert_equal false, :player_one.start_with?("one")
    assert_equal "player_two", :player_one.gsub("one", "two")
    assert_equal true, :save!.end_with_bang?
    assert_equal false, :save.end_with_bang?
    assert_equal :save, :save!.without_ending_bang
    assert_equal :save, :save.without_ending_bang
  end
end
