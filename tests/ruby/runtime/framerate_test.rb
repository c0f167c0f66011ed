eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# One measured game tick at host time `ms`.
def measured_tick(rt, ms)
  rt.instance_variable_set(:@sdl_tick, ms)
  rt.check_framerate
end

def measure(rt, start_ms, count, period_ms)
  count.times { |i| measured_tick(rt, start_ms + i * period_ms) }
  start_ms + count * period_ms
end

def warnings(rt)
  rt.ffi_misc.texts.select { |text| text.start_with?("* WARNING:\nYour average framerate dropped below 60 fps") }
end

class FramerateMathsTest < HvTest
  def test_steady_60_fps_reads_60_and_never_warns
    # 121 ticks from 0.99 s end just past 3.0 s: counted in whole seconds that
    # would be 121 ticks in 3 s, a "40 fps" drop.
    [990, 0, 500].each do |start|
      rt = RuntimeFixture.create
      Kernel.tick_count = 700
      measure(rt, start, 700, 1000.0 / 60)
      assert_equal 60, rt.current_framerate, "from #{start} ms"
      assert_equal [], warnings(rt), "from #{start} ms"
    end
  end

  def test_rates_table
    # period between ticks (ms), measured ticks, reported rate
    [[2000, 121, 0.5], [40, 130, 25.0], [1000.0 / 57.5, 130, 57.5], [1000.0 / 58.5, 130, 60], [0, 130, 60]].each do |period, count, expected|
      rt = RuntimeFixture.create
      measure(rt, 1000, count + 1, period)
      rate = rt.current_framerate
      assert (rate - expected).abs < 0.001, "period #{period}: expected #{expected}, got #{rate}"
    end
  end

  def test_pause_resets_the_calculation
    rt = RuntimeFixture.create
    measure(rt, 1000, 50, 100)
    assert rt.current_framerate < 11
    rt.pause!
    measured_tick(rt, 7000)
    assert_equal 60, rt.current_framerate
  end
end

class FramerateWarningTest < HvTest
  # 121 ticks at 25 fps, then one slow tick: a falling rate below 50.
  def dropping(tick_count, setup = nil)
    rt = RuntimeFixture.create
    Kernel.tick_count = tick_count
    setup.call(rt) if setup
    ms = measure(rt, 1000, 122, 40)
    measured_tick(rt, ms + 200)
    rt
  end

  def test_warning_conditions
    assert_equal 1, warnings(dropping(601)).length
    assert_equal 0, warnings(dropping(600)).length, "not in the first 600 ticks"
    assert_equal 0, warnings(dropping(601, lambda { |rt| rt.console.show })).length, "not over the console"
    assert_equal 0, warnings(dropping(601, lambda { |rt| rt.log_level = :off })).length, "silenced by log_level :off"
  end

  def test_steady_low_rate_warns_once_it_falls_not_while_it_holds
    rt = RuntimeFixture.create
    Kernel.tick_count = 601
    measure(rt, 1000, 300, 40)
    assert_equal 0, warnings(rt).length
  end

  def test_warning_text_carries_the_rate_and_the_diagnostics
    text = warnings(dropping(601)).first
    assert text.include?("The average FPS was 24.")
    assert text.include?("  args.tarvik.log_level = :off\n")
    assert text.include?("* INFO: Framerate Diagnostics")
    assert text.include?("PRIMITIVE   COUNT, STATIC COUNT\nsolids:     0, 0\nsprites:    0, 0\n")
  end

  def test_requested_diagnostics_are_logged_after_the_next_tick
    rt = RuntimeFixture.create
    rt.args.outputs.static_sprites << { x: 1 }
    rt.framerate_diagnostics
    measured_tick(rt, 1000)
    texts = rt.ffi_misc.texts
    index = texts.index("=" * 32)
    assert index, "separator logged"
    assert texts[index + 1].start_with?("* INFO: Framerate Diagnostics\n")
    assert texts[index + 1].include?("sprites:    0, 1\n")
    measured_tick(rt, 1017)
    assert_equal 1, texts.count("=" * 32), "once per request"
  end

  def test_diagnostics_primitives
    rt = RuntimeFixture.create
    solid, *labels = rt.framerate_diagnostics_primitives
    assert_equal [0, 627, 500, 93, 128], [solid[:x], solid[:y], solid[:w], solid[:h], solid[:a]]
    assert_equal [715, 700, 685, 670, 655], labels.map { |label| label[:y] }
    assert_equal "FPS: 60.00", labels[1][:text]
    assert_equal "Mouse: [0, 0]", labels[4][:text]
  end
end
