# The whole key table of a US keyboard, written out by hand: every key of the
# shift table with and without shift, the keys named by control characters,
# the three characters above 127, and every key code above 255 that has a
# name. Any two entries swapped in the engine's tables fail a row here.
class KeyTableByHandTest < HvTest
  SHIFT = 1

  # [key code, character, names, character with shift, names with shift]
  SHIFTED_KEYS = [
    [96, "`", [:backtick], "~", [:tilde]],
    [45, "-", [:hyphen], "_", [:underscore]],
    [39, "'", [:single_quotation_mark], "\"", [:double_quotation_mark]],
    [49, "1", [:one], "!", [:exclamation_point]],
    [50, "2", [:two], "@", [:at]],
    [51, "3", [:three], "#", [:hash]],
    [52, "4", [:four], "$", [:dollar_sign]],
    [53, "5", [:five], "%", [:percent_sign]],
    [54, "6", [:six], "^", [:circumflex]],
    [55, "7", [:seven], "&", [:ampersand]],
    [56, "8", [:eight], "*", [:asterisk]],
    [57, "9", [:nine], "(", [:open_round_brace]],
    [48, "0", [:zero], ")", [:close_round_brace]],
    [59, ";", [:semicolon], ":", [:colon]],
    [61, "=", [:equal_sign], "+", [:plus]],
    [91, "[", [:open_square_brace], "{", [:open_curly_brace]],
    [93, "]", [:close_square_brace], "}", [:close_curly_brace]],
    [92, "\\", [:back_slash], "|", [:pipe]],
    [47, "/", [:forward_slash], "?", [:question_mark]],
    [46, ".", [:period], ">", [:greater_than]],
    [44, ",", [:comma], "<", [:less_than]],
  ].freeze

  LETTERS = "abcdefghijklmnopqrstuvwxyz"
  CAPITALS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"

  # [key code, character, names]: keys no shift changes.
  OTHER_KEYS = [
    [8, "\b", [:backspace]],
    [9, "\t", [:tab]],
    [13, "\r", [:enter]],
    [27, "\e", [:escape]],
    [32, " ", [:space]],
    [127, "\x7F", [:delete]],
    [167, "§", [:section_sign]],
    [178, "²", [:superscript_two]],
    [186, "º", [:ordinal_indicator]],
  ].freeze

  # [key code, names]: the named keys outside 0..255, which have no character.
  WIDE_KEYS = [
    [1073741898, [:home]],
    [1073741899, [:pageup]],
    [1073741901, [:end]],
    [1073741902, [:pagedown]],
    [1073741903, [:right]],
    [1073741904, [:left]],
    [1073741905, [:down]],
    [1073741906, [:up]],
    [1073742048, [:control_left, :control]],
    [1073742049, [:shift_left, :shift]],
    [1073742050, [:alt_left, :alt]],
    [1073742051, [:meta_left, :meta]],
    [1073742052, [:control_right, :control]],
    [1073742053, [:shift_right, :shift]],
    [1073742054, [:alt_right, :alt]],
    [1073742055, [:meta_right, :meta]],
  ].freeze

  def expect_key(code, modifier, char, names)
    what = "key #{code} with modifier #{modifier}"
    assert_equal char, TARVIK::KeyboardKeys.char_with_shift(code, modifier), what
    assert_equal names, TARVIK::KeyboardKeys.sdl_to_key(code, modifier), what
  end

  def test_every_key_of_the_shift_table
    SHIFTED_KEYS.each do |code, char, names, shifted, shifted_names|
      expect_key(code, 0, char, names)
      expect_key(code, SHIFT, shifted, shifted_names + [:shift])
    end
  end

  def test_every_letter_with_and_without_shift
    LETTERS.size.times do |i|
      code = 97 + i
      name = LETTERS[i].to_sym
      expect_key(code, 0, LETTERS[i], [name])
      expect_key(code, SHIFT, CAPITALS[i], [name, :shift])
    end
  end

  def test_keys_shift_leaves_alone
    OTHER_KEYS.each do |code, char, names|
      expect_key(code, 0, char, names)
    end
    expect_key(32, SHIFT, " ", [:space, :shift])
  end

  def test_every_named_key_above_255
    WIDE_KEYS.each do |code, names|
      expect_key(code, 0, nil, names)
      representation = TARVIK::KeyboardKeys.method_to_key_hash[names.first][:string_representation]
      assert_equal "raw_key == #{code}", representation, names.first.to_s
    end
    # The codes between and around them have no names.
    [1073741897, 1073741900, 1073741907, 1073742047, 1073742056].each do |code|
      assert_nil TARVIK::KeyboardKeys.sdl_to_key(code, 0), code.to_s
    end
  end

  def test_the_table_holds_these_keys_and_no_others
    expected = SHIFTED_KEYS.map { |row| [row[1], row[3]] }.flatten + CAPITALS.chars +
               OTHER_KEYS.map { |row| row[1] }.reject { |char| char == "\x7F" } +
               WIDE_KEYS.map(&:first) + [127]
    # Lower-case letters are not keys of the table: they find their names by the fallback.
    assert_equal expected.sort_by(&:to_s), TARVIK::KeyboardKeys.char_to_method_hash.keys.sort_by(&:to_s)
  end
end
