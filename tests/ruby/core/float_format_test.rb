class FloatFormatTest < HvTest
  THIRD = 1.0 / 3

  # Directive, value, the exact text. The digits are those of the double's
  # exact binary value, correctly rounded (exact ties to even).
  CASES = [
    # large magnitudes, which once came out with commas and asterisks
    ["%f", 1e60, "999999999999999949387135297074018866963645011013410073083904.000000"],
    ["%.0f", 1e60, "999999999999999949387135297074018866963645011013410073083904"],
    ["%e", 1e60, "1.000000e+60"],
    ["%.3e", -1e60, "-1.000e+60"],
    ["%g", 1e60, "1e+60"],
    ["%.17g", 1e60, "9.9999999999999995e+59"],
    ["%.3e", 1.7976931348623157e308, "1.798e+308"],
    # every digit of a third, as far as the double holds it and past that
    ["%.1f", THIRD, "0.3"],
    ["%.5f", THIRD, "0.33333"],
    ["%.10f", THIRD, "0.3333333333"],
    ["%.17f", THIRD, "0.33333333333333331"],
    ["%.20f", THIRD, "0.33333333333333331483"],
    ["%.3e", THIRD, "3.333e-01"],
    ["%.25e", THIRD, "3.3333333333333331482961626e-01"],
    ["%.15g", THIRD, "0.333333333333333"],
    ["%.17g", THIRD, "0.33333333333333331"],
    # negative zero keeps its sign
    ["%f", -0.0, "-0.000000"],
    ["%e", -0.0, "-0.000000e+00"],
    ["%g", -0.0, "-0"],
    ["%.0f", -0.4, "-0"],
    ["% .2f", -0.0, "-0.00"],
    ["%+.1f", 0.0, "+0.0"],
    # widths and flags
    ["%10.3f", 3.14159, "     3.142"],
    ["%-10.3f|", 3.14159, "3.142     |"],
    ["%010.2f", -3.5, "-000003.50"],
    ["%+08.2f", 2.5, "+0002.50"],
    ["% 8.2f", 2.5, "    2.50"],
    ["%-010f|", 1.5, "1.500000  |"],
    ["%3f", 12.5, "12.500000"],
    ["%-+8.1e|", 12.5, "+1.2e+01|"],
    ["%012.3e", -12.5, "-001.250e+01"],
    ["%+.2e", 12345.678, "+1.23e+04"],
    ["%+.2e", -0.000123, "-1.23e-04"],
    ["%+ .2e", 1.0, "+1.00e+00"],
    # %g picks the shorter form and drops trailing zeros unless # keeps them
    ["%g", 1e-5, "1e-05"],
    ["%g", 0.0001, "0.0001"],
    ["%g", 123456789.0, "1.23457e+08"],
    ["%g", 100000.0, "100000"],
    ["%g", 1e6, "1e+06"],
    ["%G", 1e-10, "1E-10"],
    ["%E", 1.5, "1.500000E+00"],
    ["%#g", 1.0, "1.00000"],
    ["%#.0f", 2.0, "2."],
    ["%#.0e", 2.0, "2.e+00"],
    # rounding: the double nearest 2.675 lies below it; exact ties go to even
    ["%.2f", 2.675, "2.67"],
    ["%.0f", 0.5, "0"],
    ["%.0f", 1.5, "2"],
    ["%.0f", 2.5, "2"],
    ["%.1f", 2.25, "2.2"],
    ["%.0e", 9.5, "1e+01"],
    ["%f", 1e-7, "0.000000"],
    ["%.10f", 1e-7, "0.0000001000"],
    ["%e", 4.9406564584124654e-324, "4.940656e-324"],
    # hexadecimal
    ["%a", 1.0, "0x1p+0"],
    ["%a", 0.1, "0x1.999999999999ap-4"],
    ["%A", -2.5, "-0X1.4P+1"],
    ["%.2a", 1.0, "0x1.00p+0"],
    ["%a", 1e60, "0x1.3e9e4e4c2f344p+199"],
    ["%a", -0.0, "-0x0p+0"],
    # not numbers: the VM's spellings, padded with blanks only
    ["%f", Float::INFINITY, "Inf"],
    ["%e", -Float::INFINITY, "-Inf"],
    ["%g", Float::NAN, "NaN"],
    ["%+f", Float::INFINITY, "+Inf"],
    ["% e", Float::NAN, " NaN"],
    ["%8.2f", -Float::INFINITY, "    -Inf"],
    ["%-6f|", Float::NAN, "NaN   |"],
    ["%010f", Float::INFINITY, "       Inf"],
    ["%a", Float::INFINITY, "Inf"],
    # other numbers are converted first
    ["%.2f", 7, "7.00"],
  ].freeze

  def test_each_directive_writes_the_exact_text
    CASES.each do |directive, value, text|
      assert_equal text, format(directive, value), "format(#{directive.inspect}, #{value.inspect})"
    end
  end

  def test_sprintf_and_string_percent_write_the_same_texts
    CASES.each do |directive, value, text|
      assert_equal text, sprintf(directive, value), directive
      assert_equal text, directive % value, directive
    end
  end

  def test_width_and_precision_from_arguments_and_names
    assert_equal "  1.500|", format("%*.*f|", 7, 3, 1.5)
    assert_equal "1.500  |", format("%*.*f|", -7, 3, 1.5), "a negative width aligns left"
    assert_equal "1.500000", format("%.*f", -1, 1.5), "a negative precision is none"
    assert_equal "9.999999999999999494e+59 and 0.3333", format("%<big>.18e and %<third>.4f", big: 1e60, third: THIRD)
    assert_equal "0.33 1e+60", format("%2$.2f %1$g", 1e60, THIRD)
    assert_equal "x=1.0e+60 y=-0.0", "x=#{1e60} y=#{-0.0}"
  end

  def test_long_texts_are_written_whole_between_shorter_ones
    [126, 127, 128, 129, 300].each do |width|
      assert_equal "<#{" " * (width - 5)}2.500|-0.1>", format("<%#{width}.3f|%.1f>", 2.5, -0.125), width.to_s
    end
    # every digit of the double nearest 1e60, then zeros
    digits = "99999999999999949387135297074018866963645011013410073083904"
    assert_equal "9.#{digits}#{"0" * (200 - digits.size)}e+59 999", format("%.200e %d", 1e60, 999)
  end

  # One directive's text stays bounded: up to 4096 columns and digits are
  # written, more is refused before anything is allocated for it.
  def test_widths_and_precisions_past_the_cap_are_refused
    assert_equal 4096, format("%4096f", 1.5).size
    assert_equal 4096 + 2, format("%.4096f", 1.5).size
    assert_equal 309 + 1 + 4096, format("%4096.4096f", 1.7976931348623157e308).size
    assert_equal 4096, format("%4096f", Float::NAN).size
    [["%4097f", 1.5, "width too big"], ["%.4097f", 1.5, "prec too big"], ["%.4097e", 1.5, "prec too big"],
     ["%.2000000000g", 1.5, "prec too big"], ["%2147483647a", 1.5, "width too big"],
     ["%4097f", Float::INFINITY, "width too big"], ["%-4097f", Float::NAN, "width too big"]].each do |directive, value, message|
      assert_raises(ArgumentError, message) { format(directive, value) }
    end
    assert_raises(ArgumentError, "width too big") { format("%*f", 5000, 1.5) }
    assert_raises(ArgumentError, "prec too big") { format("%.*f", 5000, 1.5) }
  end
end
