class FloatTextTest < HvTest
  # The VM's own form, and the values its formatter wrote as garbage.
  def test_to_s_and_inspect_write_fifteen_digits_in_the_vms_form
    [[3.0, "3.0"], [3.25, "3.25"], [-0.0, "-0.0"], [0.1, "0.1"], [1.0 / 3, "0.333333333333333"],
     [1e15, "1.0e+15"], [1e20, "1.0e+20"], [1.5e-7, "1.5e-07"], [2.5e60, "2.5e+60"],
     [1e60, "1.0e+60"], [1e200, "1.0e+200"], [-1e60, "-1.0e+60"], [1.7976931348623157e308, "1.79769313486232e+308"],
     [Float::INFINITY, "Infinity"], [-Float::INFINITY, "-Infinity"], [Float::NAN, "NaN"]].each do |value, text|
      assert_equal text, value.to_s, text
      assert_equal text, value.inspect, text
      assert_equal "[#{text}]", [value].inspect, text
      assert_equal "at #{text}", "at #{value}", text
    end
  end

  def test_saved_floats_read_back
    [1e60, 1e200, -3.5e-100, 123.456].each do |value|
      text, = TARVIK::LiteralWriter.save_text({ x: value })
      assert_equal({ x: value.to_s.to_f }, TARVIK::LiteralParser.parse(text), text)
    end
  end
end
