eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class TweetCartTest < HvTest
  def test_sld_table
    rt = RuntimeFixture.create
    $top_level.extend(TARVIK::TweetCart)
    white = { r: 255, g: 255, b: 255, a: 255, path: :pixel }
    [
      [[10, 20], { x: 10, y: 20, w: 1, h: 1 }.merge(white)],
      [[10, 20, [255, 0]], { x: 10, y: 20, w: 1, h: 1, r: 255, g: 0, b: 0, a: 255, path: :pixel }],
      [[10, 20, 3, 4], { x: 10, y: 20, w: 3, h: 4 }.merge(white)],
      [[10, 20, 3, 4, [9]], { x: 10, y: 20, w: 3, h: 4, r: 9, g: 9, b: 9, a: 255, path: :pixel }],
      [[1, 2, 3, 4, 5, 6, 7], { x: 1, y: 2, w: 3, h: 4, r: 5, g: 6, b: 7, a: 255, path: :pixel }]
    ].each do |values, expected|
      $top_level.sld!(*values)
      assert_equal expected, $top_level.slds.last, values.inspect
    end
    assert_raises(RuntimeError, "I don't know how to render [1, 2, 3, 4, 5, 6] with reasonable defaults.") do
      $top_level.sld!(1, 2, 3, 4, 5, 6)
    end
  end

  def test_tick_draws_the_block_into_the_scene_canvas
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1" })
    $top_level.TICK { |args| $top_level.sld!(1, 1); $block_calls = ($block_calls || 0) + 1 }
    StepDriver.new(rt).boot.step
    assert_equal 1, $block_calls
    scene = rt.args.outputs[:scene]
    assert_equal [160, 90, 1], [scene.w, scene.h, scene.sprites.length]
    assert_equal [{ x: 0, y: 0, w: 1280, h: 720, path: :scene }], [].concat(rt.args.outputs.sprites)
    assert_equal 32, $top_level.pal.length
    assert_equal [138, 111, 48], $top_level.pal.last
  end
end
