eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# The older sound API: `outputs.sounds`, `queue_sound`, `queue_music` and
# `stop_music` become `args.audio` entries after each tick.
class LegacySoundsTest < HvTest
  def ready_runtime
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1" })
    [rt, StepDriver.new(rt).boot]
  end

  def test_outputs_sounds_become_audio_entries_by_their_extension
    rt, driver = ready_runtime
    $game_tick_body = lambda do |args|
      if args.tick_count == 0
        args.outputs.sounds << "sounds/hit.wav"
        args.outputs.sounds << TARVIK::Sound.new(path: "sounds/theme.ogg")
        args.outputs.sounds << "sounds/readme.txt"
        args.outputs.sounds << nil
      end
    end
    driver.step
    assert_equal({ input: "sounds/hit.wav" }, rt.args.audio[:TARVIK_LEGACY_AUDIO_API_SOUND_1])
    assert_equal({ input: "sounds/theme.ogg", looping: true }, rt.args.audio[:TARVIK_LEGACY_AUDIO_API_MUSIC])
    assert_equal 2, rt.args.audio.size
    assert_equal [], rt.args.outputs.sounds
  end

  def test_one_shot_sounds_are_numbered_from_one_and_music_is_queued_once
    rt, driver = ready_runtime
    $game_tick_body = lambda do |args|
      if args.tick_count == 0
        args.tarvik.queue_sound("a.wav")
        args.tarvik.queue_sound("b.wav")
        args.tarvik.queue_music("m.ogg", true)
        args.tarvik.queue_music("m.ogg", true)
      end
    end
    driver.step
    assert_equal [:TARVIK_LEGACY_AUDIO_API_SOUND_1, :TARVIK_LEGACY_AUDIO_API_SOUND_2, :TARVIK_LEGACY_AUDIO_API_MUSIC],
                 rt.args.audio.keys
    assert_equal({ input: "m.ogg", looping: true }, rt.args.audio[:TARVIK_LEGACY_AUDIO_API_MUSIC])

    $game_tick_body = ->(args) { args.tarvik.queue_music("other.mp3", false) if args.tick_count == 1 }
    driver.step
    assert_equal({ input: "other.mp3", looping: false }, rt.args.audio[:TARVIK_LEGACY_AUDIO_API_MUSIC])

    $game_tick_body = ->(args) { args.tarvik.stop_music if args.tick_count == 2 }
    driver.step
    assert_equal false, rt.args.audio.key?(:TARVIK_LEGACY_AUDIO_API_MUSIC)
  end

  def test_a_reset_forgets_the_music_so_it_can_play_again
    rt, driver = ready_runtime
    $game_tick_body = ->(args) { args.tarvik.queue_music("m.ogg", true) if args.tick_count == 0 }
    driver.steps(2)
    assert rt.args.audio.key?(:TARVIK_LEGACY_AUDIO_API_MUSIC)
    rt.reset
    assert_equal({}, rt.args.audio)
    $game_tick_body = ->(args) { args.tarvik.queue_music("m.ogg", true) }
    driver.step
    assert_equal({ input: "m.ogg", looping: true }, rt.args.audio[:TARVIK_LEGACY_AUDIO_API_MUSIC])
  end

  def test_a_sound_whose_path_is_no_string_is_skipped
    rt, driver = ready_runtime
    $game_tick_body = lambda do |args|
      args.outputs.sounds << TARVIK::Sound.new(path: :"x.wav") << TARVIK::Sound.new if args.tick_count == 0
    end
    driver.step
    assert_equal({}, rt.args.audio)
  end

  def test_sound_parse
    sound = TARVIK::Sound.new(path: "a.wav")
    assert_nil TARVIK::Sound.parse(nil)
    assert_nil TARVIK::Sound.parse(false)
    assert sound.equal?(TARVIK::Sound.parse(sound))
    assert_equal "b.wav", TARVIK::Sound.parse("b.wav").path
    assert_nil TARVIK::Sound.new.path
    assert_equal({ path: "a.wav" }, sound.serialize)
    assert_raises(RuntimeError, "* ERROR: I don't know how to parse 3 into a TARVIK::Sound.") do
      TARVIK::Sound.parse(3)
    end
  end
end
