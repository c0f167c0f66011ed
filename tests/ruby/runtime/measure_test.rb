eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# TARVIK::Runtime#calcstringbox scales a measurement taken at 102 pixels down
# to the label size and pads each character; #calcspritebox forwards.
class RuntimeMeasureTest < HvTest
  # A runtime whose native measuring answers [width, height] and records its calls.
  def runtime_measuring(width, height, sprite = [32, 48])
    rt = RuntimeFixture.create
    calls = []
    rt.ffi_misc.define_singleton_method(:calcstringbox) do |text, size_enum, font|
      calls << [text, size_enum, font]
      [width, height]
    end
    rt.ffi_misc.define_singleton_method(:calcspritebox) do |path|
      calls << [path]
      sprite
    end
    [rt, calls]
  end

  def test_text_is_measured_at_102_pixels_and_scaled
    w = 150.0
    h = 118.0
    rt, calls = runtime_measuring(w, h)
    [
      [["abc"], [(w * 22 / 102 + 0.6).ceil, (h * 22 / 102).ceil], ["abc", 40, "font.ttf"]],
      [["abc", 5], [(w * 32 / 102 + 0.6).ceil, (h * 32 / 102).ceil], ["abc", 40, "font.ttf"]],
      [["abc", -1, "fonts/x.ttf"], [(w * 20 / 102 + 0.6).ceil, (h * 20 / 102).ceil], ["abc", 40, "fonts/x.ttf"]],
      [["héllo"], [(w * 22 / 102 + 1.0).ceil, (h * 22 / 102).ceil], ["héllo", 40, "font.ttf"]],  # five characters
      [[1234], [(w * 22 / 102 + 0.8).ceil, (h * 22 / 102).ceil], ["1234", 40, "font.ttf"]],
      [["abc", nil, nil], [(w * 22 / 102 + 0.6).ceil, (h * 22 / 102).ceil], ["abc", 40, "font.ttf"]],
    ].each do |args, expected, call|
      calls.clear
      box = rt.calcstringbox(*args)
      assert_equal expected, box, args.inspect
      assert box.all? { |v| v.is_a?(Integer) }, "#{args.inspect} gave #{box.inspect}"
      assert_equal [call], calls, args.inspect
    end
  end

  def test_empty_text_is_as_tall_as_a_line_and_no_wider_than_zero
    rt, _calls = runtime_measuring(0.0, 22.0 * 102 / 22)
    assert_equal [0, 22], rt.calcstringbox("")
  end

  def test_sprites_forward_to_the_native_measure
    rt, calls = runtime_measuring(0.0, 0.0)
    assert_equal [32, 48], rt.calcspritebox("sprites/a.png")
    assert_equal [32, 48], rt.calcspritebox(:"sprites/b.png")
    assert_equal [["sprites/a.png"], ["sprites/b.png"]], calls
    rt, _calls = runtime_measuring(0.0, 0.0, nil)
    assert_nil rt.calcspritebox("target")
  end

  def test_text_font_is_nil
    assert_nil RuntimeFixture.create.text_font
  end
end
