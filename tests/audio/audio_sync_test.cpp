// The reconciliation in a VM of its own: a stand-in runtime whose `audio` is
// the Hash under test, the engine on the loopback device. Entry shapes from a
// table, then copied, stale, forged and frozen handles, a frozen or missing
// args.audio, a raising generator, and what the records keep registered.
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/hash.h>
#include <mruby/variable.h>

#include <functional>

#include "audio/audio_decode.h"
#include "audio/audio_sync.h"
#include "bridge/cptr.h"
#include "tests/audio/audio_fixture.h"
#include "tests/audio/songs.h"
#include "tests/support/mruby_eval.h"
#include "tests/support/temp_dir.h"

using namespace audio_test;

namespace {

const char kRuntime[] = R"RUBY(
class FakeRuntime
  attr_accessor :audio, :raise_in_audio
  def initialize; @audio = {}; end
  def audio
    raise "audio is broken" if @raise_in_audio
    @audio
  end
end
$rt = FakeRuntime.new
def audio; $rt.audio; end
TONE = [1, 48000, [0.25] * 4800]
:ready
)RUBY";

int reports = 0;
int count_report(mrb_state *mrb) {
  if (!mrb->exc) return 0;
  reports++;
  mrb->exc = nullptr;
  return 1;
}

class AudioSync : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    ffi_cptr_define(mrb, mrb_define_module(mrb, "FFI"));
    ASSERT_EQ(eval(kRuntime), ":ready");
    runtime = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$rt"));
    reports = 0;
  }
  void TearDown() override {
    audio_quit();  // releases what records hold while the VM is still there
    mrb_close(mrb);
    AudioTest::TearDown();
  }
  std::string eval(const std::string &src) { return ruby_eval(mrb, src); }
  void sync() {
    audio_sync_sources(mrb, runtime, count_report);
    ASSERT_EQ(mrb->exc, nullptr) << "an exception was left pending";
  }
  // Objects the records keep registered with the GC.
  mrb_int registered() {
    mrb_value roots = mrb_gv_get(mrb, mrb_intern_lit(mrb, "_gc_root_"));
    return mrb_array_p(roots) ? RARRAY_LEN(roots) : 0;
  }
  mrb_state *mrb = nullptr;
  mrb_value runtime;
};

struct Shape {
  const char *name;
  const char *entry;  // Ruby
  bool kept;
};

const Shape kShapes[] = {
    {"a WAV file", "{input: 'tone_s16_mono.wav'}", true},
    {"an Ogg file with every key", "{input: 'tone_mono.ogg', x: 0.5, y: 0, gain: 0.5, pitch: 1.5, looping: true}", true},
    {"static samples", "{input: TONE}", true},
    {"Integers among the samples", "{input: [1, 48000, [0, 1, 0, -1] * 100]}", true},
    {"Float channels and rate", "{input: [1.9, 48000.5, [0.0] * 10]}", true},
    {"a generator", "{input: [2, 44100, -> { [0.0] * 882 }]}", true},
    {"not a Hash", "5", false},
    {"an Integer input", "{input: 5}", false},
    {"no input", "{gain: 1}", false},
    {"a Symbol input", "{input: :tone}", false},
    {"two elements", "{input: [1, 48000]}", false},
    {"neither samples nor callable", "{input: [1, 48000, 3]}", false},
    {"no channels", "{input: [0, 48000, [0.0]]}", false},
    {"three channels", "{input: [3, 48000, [0.0] * 3]}", false},
    {"rate 0", "{input: [1, 0, [0.0]]}", false},
    {"a negative rate", "{input: [1, -5, [0.0]]}", false},
    {"a missing file", "{input: 'missing.wav'}", false},
    {"a text file", "{input: 'text.wav'}", false},
    {"a path with a NUL", "{input: \"tone_s16_mono.wav\\0x\"}", false},
    {"a frozen entry", "{input: 'tone_s16_mono.wav'}.freeze", false},
    {"a forged handle", "{input: 'tone_s16_mono.wav', cptr: FFI::CPtr.new}", false},
    {"a handle that is no CPtr", "{input: 'tone_s16_mono.wav', cptr: 12}", false},
};

}  // namespace

TEST_F(AudioSync, EntryShapesStartSourcesOrAreDeleted) {
  size_t expected = 0;
  std::string hash = "$rt.audio = {";
  for (size_t i = 0; i < sizeof(kShapes) / sizeof(kShapes[0]); i++) {
    hash += "s" + std::to_string(i) + ": " + kShapes[i].entry + ", ";
    if (kShapes[i].kept) expected++;
  }
  eval(hash + "}; nil");
  sync();
  EXPECT_EQ(audio_live_count(), expected);
  for (size_t i = 0; i < sizeof(kShapes) / sizeof(kShapes[0]); i++) {
    const std::string key = ":s" + std::to_string(i);
    SCOPED_TRACE(kShapes[i].name);
    EXPECT_EQ(eval("audio.key?(" + key + ")"), kShapes[i].kept ? "true" : "false");
    if (!kShapes[i].kept) continue;
    EXPECT_EQ(eval("audio[" + key + "][:cptr].class"), "FFI::CPtr");
    EXPECT_EQ(eval("audio[" + key + "][:length].class"), "Float");
    EXPECT_EQ(eval("audio[" + key + "][:playtime].class"), "Float");
  }
  EXPECT_EQ(eval("audio[:s0][:length].round(3)"), "0.25");
  EXPECT_EQ(eval("audio[:s2][:length].round(6)"), "0.1");
  EXPECT_EQ(eval("audio[:s5][:length]"), "0.0");
  // The next step finds every source by its handle and keeps it.
  sync();
  EXPECT_EQ(audio_live_count(), expected);
  EXPECT_EQ(reports, 0);
}

namespace {

// Data no decoder reads, 16 KiB or more of it, under names a game might give it.
struct ForeignData {
  const char *path;
  std::string head;
};

std::string ogg_with_opus_head() {
  std::string ogg = read_fixture("tone_mono.ogg");
  return ogg.replace(28, 8, "OpusHead");  // the first packet of the first page
}

std::vector<ForeignData> foreign_data() {
  return {
      {"flac.ogg", std::string("fLaC\0\0\0\x22", 8)},
      {"aiff.mp3", std::string("FORM\0\0\x50\0AIFFCOMM", 16)},
      {"opus.ogg", ogg_with_opus_head()},
      {"aac.mp3", std::string("\xff\xf1\x50\x80\x02\x1f\xfc", 7)},  // ADTS, its sync bits those of MPEG audio
  };
}

}  // namespace

// A song decodes on a thread of its own, yet the step after its play reads its
// length; data no decoder reads is refused in that step, with its reason.
TEST_F(AudioSync, ASongsLengthIsThereTheStepAfterItsPlayAndForeignDataIsRefusedThen) {
  TempDir dir;
  const std::vector<ForeignData> foreign_files = foreign_data();
  for (const ForeignData &foreign : foreign_files) {
    std::string bytes = foreign.head;
    bytes.resize(20 * 1024, '\x5a');
    dir.write(foreign.path, bytes);
  }
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  eval("$rt.audio = {mp3: {input: 'tone_1s_stereo.mp3'}, ogg: {input: 'tone_1s_stereo.ogg'}, "
       "flac: {input: 'flac.ogg'}, aiff: {input: 'aiff.mp3'}, opus: {input: 'opus.ogg'}, aac: {input: 'aac.mp3'}}; nil");
  sync();
  EXPECT_EQ(eval("audio.keys"), "[:mp3, :ogg]");
  const std::string log = logged();
  for (const ForeignData &foreign : foreign_files) {
    EXPECT_NE(log.find(std::string("Unsupported or corrupted audio file. (") + foreign.path + ": no decoder reads it)"),
              std::string::npos)
        << foreign.path << " in\n" << log;
  }
  size_t waiting = 0;
  for (AudioSource *s = audio_live_sources(); s; s = s->next) waiting += s->waiting;
  EXPECT_EQ(waiting, 2u) << "the songs did not decode in the background";
  for (const char *key : {"mp3", "ogg"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(eval("audio[:" + std::string(key) + "][:length].round(4)"), "1.0");
    EXPECT_EQ(eval("audio[:" + std::string(key) + "][:playtime]"), "0.0");
  }
  // Once decoded they play, their length as it was.
  while (waiting > 0) {
    SDL_Delay(1);
    sync();
    waiting = 0;
    for (AudioSource *s = audio_live_sources(); s; s = s->next) waiting += s->waiting;
  }
  EXPECT_EQ(eval("audio.keys"), "[:mp3, :ogg]");
  EXPECT_EQ(eval("[audio[:mp3][:length].round(4), audio[:ogg][:length].round(4)]"), "[1.0, 1.0]");
  PHYSFS_unmount(dir.path().c_str());
}

// A cut Ogg file: its last whole page tells a position 0.3 s short of what
// its pages decode to. The game first reads what the header told, then, once
// the song has decoded, what plays, and may seek and play past the told end.
TEST_F(AudioSync, ASongThatDecodesLongerThanItsHeaderToldEndsWithTheLengthThatPlays) {
  const std::string whole = read_fixture("tone_1s_stereo.ogg");
  const std::string cut = whole.substr(0, whole.size() * 9 / 10);
  AudioProbe probe;
  AudioDecoded decoded;
  ASSERT_EQ(audio_probe_ogg((const unsigned char *)cut.data(), cut.size(), &probe), 1);
  ASSERT_EQ(audio_decode_ogg((const unsigned char *)cut.data(), cut.size(), &decoded), 1);
  const double told = (double)probe.frames / probe.frequency;
  const double plays = (double)(decoded.size / 4) / decoded.frequency;
  audio_decoded_free(&decoded);
  ASSERT_GT(plays - told, 0.2) << "the fixture no longer shows the difference";
  TempDir dir;
  dir.write("cut.ogg", cut);
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  audio_cache_set_background_bytes(1);
  eval("$rt.audio = {song: {input: 'cut.ogg'}}; nil");
  sync();
  EXPECT_NEAR(std::stod(eval("audio[:song][:length]")), told, 0.001);
  AudioSource *s = audio_live_sources();
  ASSERT_NE(s, nullptr);
  while (s->waiting) {
    SDL_Delay(1);
    sync();
  }
  ASSERT_EQ(eval("audio.keys"), "[:song]");
  EXPECT_NEAR(std::stod(eval("audio[:song][:length]")), plays, 0.001);
  // Past the end the header told: it plays on from there, and ends where its length says.
  eval("audio[:song][:playtime] = 0.8");
  sync();
  EXPECT_EQ(eval("audio.key?(:song)"), "true") << "seeking past the told end finished the song";
  EXPECT_NEAR(std::stod(eval("audio[:song][:playtime]")), 0.8, 0.01);
  const Mix mix = render(0.1);
  EXPECT_GT(goertzel(mix, 0, 440, 0, 4000), 0.2) << "silent past the told end";
  render(0.1);
  sync();
  EXPECT_EQ(eval("audio.key?(:song)"), "false");
  audio_cache_set_background_bytes(0);
  PHYSFS_unmount(dir.path().c_str());
}

// A long Ogg song whose comment header (cover art) passes the 64 KiB its probe
// reads first: its entry stays, its length told at the step of its play, and it
// plays once decoded.
TEST_F(AudioSync, AnOggSongWithALongCommentHeaderPlays) {
  TempDir dir;
  const std::string tone = read_fixture("tone_1s_stereo.ogg");
  dir.write("art.ogg", audio_songs::ogg_song(audio_songs::ogg_with_comment(tone, 70000, 4096), 30));
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  eval("$rt.audio = {art: {input: 'art.ogg'}}; nil");
  sync();
  ASSERT_EQ(eval("audio.keys"), "[:art]") << logged();
  EXPECT_EQ(eval("audio[:art][:length].round(4)"), "30.0");
  AudioSource *s = audio_live_sources();
  ASSERT_NE(s, nullptr);
  while (s->waiting) {
    SDL_Delay(1);
    sync();
  }
  ASSERT_EQ(eval("audio.keys"), "[:art]");
  // Its copies of the tone decode whole, each a little longer than its pages tell.
  EXPECT_GE(std::stod(eval("audio[:art][:length]")), 30.0);
  EXPECT_GT(goertzel(render(0.1), 0, 440, 0, 4000), 0.2) << "silent";
  eval("$rt.audio = {}");
  sync();
  PHYSFS_unmount(dir.path().c_str());
}

// A song decoded in the background starts where the game put its playtime,
// whether at its play or while it decodes: meanwhile the game reads back what
// it asked for, and once decoded the song plays from there.
TEST_F(AudioSync, APlaytimeSetBeforeOrWhileASongDecodesIsWhereItStarts) {
  TempDir dir;
  const std::string mp3 = audio_songs::mp3_song(read_fixture("tone_1s_stereo.mp3"), 70);
  const std::string ogg = audio_songs::ogg_song(read_fixture("tone_1s_stereo.ogg"), 70);
  const struct {
    const char *path;
    bool at_play;  // else three steps after it
  } cases[] = {{"at_play.mp3", true}, {"at_play.ogg", true}, {"later.mp3", false}, {"later.ogg", false}};
  for (const auto &c : cases) dir.write(c.path, std::string(c.path).find(".mp3") != std::string::npos ? mp3 : ogg);
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    render(0.05);
    eval(std::string("$rt.audio = {m: {input: '") + c.path + "'" + (c.at_play ? ", playtime: 60.0" : "") + "}}; nil");
    sync();
    AudioSource *s = audio_live_sources();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->waiting, 1u) << "the fixture decoded in the step";
    if (!c.at_play) {
      sync();
      sync();
      eval("audio[:m][:playtime] = 60.0");
      sync();
    }
    EXPECT_EQ(eval("audio[:m][:playtime]"), "60.0") << "the playtime asked for was lost while the song decodes";
    while (s->waiting) {
      SDL_Delay(1);
      sync();
    }
    ASSERT_EQ(eval("audio.key?(:m)"), "true");
    EXPECT_NEAR(std::stod(eval("audio[:m][:playtime]")), 60.0, 0.05) << "the song did not start where asked";
    const Mix mix = render(0.1);
    EXPECT_GT(goertzel(mix, 0, 440, 0, 4000), 0.2) << "silent where it started";
    sync();
    EXPECT_NEAR(std::stod(eval("audio[:m][:playtime]")), 60.1, 0.05) << "it does not play on from there";
    eval("$rt.audio = {}");
    sync();
  }
  PHYSFS_unmount(dir.path().c_str());
}

namespace {

// Steps until no source waits for its file or for the output (a guard, not a measure).
bool sync_until_nothing_waits(const std::function<void()> &sync) {
  for (int step = 0; step < 10000; step++) {
    bool waiting = false;
    for (AudioSource *s = audio_live_sources(); s; s = s->next) waiting = waiting || s->waiting;
    if (!waiting) return true;
    SDL_Delay(1);
    sync();
  }
  return false;
}

struct PausedCase {
  const char *name;
  const char *entry;  // Ruby
  bool played;        // plays 0.1 s, then is paused
  double seek;        // a playtime set in a later step, while paused; < 0: none
  double expected;
};

const PausedCase kPausedCases[] = {
    {"a file sound started paused", "{input: 'tone_s16_stereo.wav', paused: true, playtime: 0.1}", false, -1, 0.1},
    {"a song started paused", "{input: 'song.ogg', paused: true, playtime: 40.0}", false, -1, 40.0},
    {"static samples started paused", "{input: SECOND, paused: true, playtime: 0.4}", false, -1, 0.4},
    {"static samples sought while paused, never played", "{input: SECOND, paused: true}", false, 0.6, 0.6},
    {"a song sought while paused, never played", "{input: 'song.ogg', paused: true}", false, 30.0, 30.0},
    {"static samples sought while paused after playing", "{input: SECOND}", true, 0.3, 0.3},
};

}  // namespace

// A sound started paused with a playtime, or sought while paused, reads back
// that playtime step after step (OpenAL tells 0 for a source that never
// played), and once resumed plays on from there.
TEST_F(AudioSync, APausedSoundReadsBackItsPlaytimeAndResumesThere) {
  TempDir dir;
  dir.write("song.ogg", audio_songs::ogg_song(read_fixture("tone_1s_stereo.ogg"), 70));
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  eval("SECOND = [1, 48000, [0.25] * 48000]");
  for (const PausedCase &c : kPausedCases) {
    SCOPED_TRACE(c.name);
    eval(std::string("$rt.audio = {k: ") + c.entry + "}; nil");
    sync();
    ASSERT_TRUE(sync_until_nothing_waits([this] { sync(); }));
    if (c.played) {
      render(0.1);
      sync();
      eval("audio[:k][:paused] = true");
      sync();
    }
    if (c.seek >= 0) {
      eval("audio[:k][:playtime] = " + std::to_string(c.seek));
      sync();
    }
    for (int step = 0; step < 3; step++) {
      render(0.05);
      sync();
      EXPECT_NEAR(std::stod(eval("audio[:k][:playtime]")), c.expected, 0.001) << "step " << step;
    }
    eval("audio[:k][:paused] = false");
    sync();
    render(0.05);
    sync();
    ASSERT_EQ(eval("audio.key?(:k)"), "true");
    EXPECT_NEAR(std::stod(eval("audio[:k][:playtime]")), c.expected + 0.05, 0.005) << "not resumed where it was";
    eval("$rt.audio = {}");
    sync();
  }
  PHYSFS_unmount(dir.path().c_str());
}

// The reconciliation while the output, left for the first sound, opens on its
// thread (held here until the test lets it go).
class AudioSyncOpening : public AudioSync {
 protected:
  void SetUp() override {
    AudioSync::SetUp();
    audio_quit();
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio_hold_background_open(1);
    ASSERT_EQ(audio_init_at_first_sound(), 1);
  }
};

// A step that asks for sounds before the output is open goes on at once: the
// entries get their handles and lengths (a file's from its probe), their
// playtimes read back what was asked, files no decoder takes are refused
// there and then, and once the output is open each sound starts from there.
TEST_F(AudioSyncOpening, AStepAsksForSoundsBeforeTheOutputIsOpenAndTheyPlayOnceItIs) {
  eval("$rt.audio = {file: {input: 'tone_s16_mono.wav', playtime: 0.1, looping: true}, tone: {input: TONE, looping: true}, "
       "gen: {input: [2, 44100, -> { [0.0] * 88200 }]}, held: {input: TONE, paused: true, playtime: 0.05}, "
       "missing: {input: 'missing.wav'}, text: {input: 'text.wav'}}; nil");
  sync();
  const std::string log = logged();
  for (const char *refused : {"(missing.wav: no such file)", "(text.wav: no decoder reads it)"}) {
    EXPECT_NE(log.find(std::string("Unsupported or corrupted audio file. ") + refused), std::string::npos) << log;
  }
  for (int step = 0; step < 2; step++) sync();
  EXPECT_EQ(audio_output_opening(), 1);
  EXPECT_EQ(audio_output_sdl_driver(), nullptr) << "a step opened the output";
  EXPECT_EQ(audio_live_count(), 4u);
  for (AudioSource *s = audio_live_sources(); s; s = s->next) EXPECT_EQ(s->waiting, (uint32_t)AUDIO_WAIT_OUTPUT);
  EXPECT_EQ(eval("audio.keys.sort"), "[:file, :gen, :held, :tone]");
  EXPECT_EQ(eval("audio.values.map { |e| e[:cptr].class }.uniq"), "[FFI::CPtr]");
  EXPECT_EQ(eval("[audio[:file][:length].round(3), audio[:tone][:length].round(6)]"), "[0.25, 0.1]");
  EXPECT_EQ(eval("[audio[:file][:playtime].round(6), audio[:held][:playtime].round(6)]"), "[0.1, 0.05]");

  audio_hold_background_open(0);
  ASSERT_TRUE(sync_until_nothing_waits([this] { sync(); }));
  EXPECT_EQ(audio_output_opening(), 0);
  EXPECT_STREQ(audio_output_sdl_driver(), "dummy");
  EXPECT_EQ(eval("audio.keys.sort"), "[:file, :gen, :held, :tone]");
  EXPECT_EQ(eval("audio[:file][:length].round(3)"), "0.25") << "the file's length, once read";
  EXPECT_EQ(eval("audio[:held][:playtime].round(6)"), "0.05");
  for (AudioSource *s = audio_live_sources(); s; s = s->next) {
    ALint state = 0;
    alGetSourcei(s->al_source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, s->paused ? AL_INITIAL : AL_PLAYING);
  }
  EXPECT_EQ(reports, 0);
}

// Quit while the output still opens: the records let go of what they hold in
// the VM (the generator's callable among them) and the open is waited for and
// closed again.
TEST_F(AudioSyncOpening, AQuitBeforeTheOutputIsOpenLetsEverySoundGo) {
  const mrb_int before = registered();
  eval("$rt.audio = {file: {input: 'tone_s16_mono.wav'}, gen: {input: [2, 44100, -> { [0.0] * 882 }]}}; nil");
  sync();
  EXPECT_GT(registered(), before);
  audio_quit();
  EXPECT_EQ(registered(), before);
  EXPECT_EQ(audio_live_count(), 0u);
  EXPECT_EQ(audio_output_opening(), 0);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(AudioSync, ValuesReachTheRecordAndBadOnesAreCleaned) {
  eval("$rt.audio = {a: {input: TONE, gain: Float::NAN, pitch: 0, x: 0.25, y: -0.5}}; nil");
  sync();
  AudioSource *s = audio_live_sources();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gain, 0.0f);
  EXPECT_EQ(s->pitch, 1.0f);
  EXPECT_EQ(s->x, 0.25f);
  EXPECT_EQ(s->y, -0.5f);
  eval("audio[:a].merge!(gain: nil, pitch: false, x: Float::INFINITY, y: 'far', playtime: Float::NAN, paused: 1)");
  sync();
  EXPECT_EQ(s->gain, 1.0f) << "gain nil plays at 1.0";
  EXPECT_EQ(s->pitch, 1.0f) << "pitch false would be 0, which freezes a source";
  EXPECT_EQ(s->x, 0.25f) << "a non-finite x is ignored";
  EXPECT_EQ(s->y, 0.0f) << "anything but a number is 0";
  EXPECT_EQ(s->paused, 1u);
  eval("audio[:a].merge!(gain: false, paused: nil)");
  sync();
  EXPECT_EQ(s->gain, 0.0f);
  EXPECT_EQ(s->paused, 0u);
}

TEST_F(AudioSync, ASoundPlaysItsLengthThenItsEntryGoesAndADeletedEntryStopsAtOnce) {
  eval("$rt.audio = {tone: {input: 'tone_s16_mono.wav'}, other: {input: TONE, looping: true}}; nil");
  sync();
  ASSERT_EQ(audio_live_count(), 2u);
  Mix mix = render(0.1);
  EXPECT_GT(goertzel(mix, 0, 440), 0.2);
  sync();
  EXPECT_NE(eval("audio[:tone][:playtime]"), "0.0");
  render(0.2);
  sync();
  EXPECT_EQ(eval("audio.key?(:tone)"), "false") << "a finished sound deletes its entry";
  EXPECT_EQ(audio_live_count(), 1u);
  eval("audio.delete(:other)");
  sync();
  EXPECT_EQ(audio_live_count(), 0u);
  mix = render(0.05);
  // openal-soft fades a stopped source out over its first few samples.
  float after = 0.0f;
  for (size_t i = 128; i < mix.samples.size(); i++) after = std::max(after, std::fabs(mix.samples[i]));
  EXPECT_LT(after, 0.001f) << "silence after the delete";
}

TEST_F(AudioSync, PlaytimeSeeksAndRemovingTheHandleRestarts) {
  eval("$rt.audio = {a: {input: [1, 48000, [0.25] * 96000]}}; nil");
  sync();
  render(0.5);
  sync();
  EXPECT_EQ(eval("(audio[:a][:playtime] - 0.5).abs < 0.05"), "true");
  eval("audio[:a][:playtime] = 0");
  sync();
  EXPECT_EQ(eval("audio[:a][:playtime] < 0.05"), "true") << "playtime 0 restarts";
  // Without its handle the entry is new again: a fresh source (from the entry's playtime), the old one stopped.
  render(0.3);
  sync();
  eval("$old_handle = audio[:a].delete(:cptr)");
  sync();
  EXPECT_EQ(audio_live_count(), 1u);
  EXPECT_EQ(eval("audio[:a][:cptr].class"), "FFI::CPtr");
  EXPECT_EQ(eval("audio[:a][:cptr].equal?($old_handle)"), "false");
  EXPECT_EQ(eval("(audio[:a][:playtime] - 0.3).abs < 0.01"), "true");
}

TEST_F(AudioSync, ACopiedEntryLeavesTheSourceWithTheFirstAndStaleHandlesAreDropped) {
  eval("$rt.audio = {a: {input: TONE, looping: true}}; nil");
  sync();
  eval("audio[:b] = audio[:a].dup; audio[:c] = audio[:a]");
  sync();
  EXPECT_EQ(eval("audio.keys"), "[:a]");
  EXPECT_EQ(audio_live_count(), 1u);
  // Later steps keep exactly one source for it.
  sync();
  EXPECT_EQ(audio_live_count(), 1u);

  // The entry goes (its source stops), then comes back with its old handle.
  eval("$old = audio.delete(:a)");
  sync();
  EXPECT_EQ(audio_live_count(), 0u);
  // A new source may take the freed record's address: the old handle still must not count.
  eval("audio[:fresh] = {input: TONE, looping: true}; nil");
  sync();
  eval("audio[:a] = $old; nil");
  sync();
  EXPECT_EQ(eval("audio.keys"), "[:fresh]");
  EXPECT_EQ(audio_live_count(), 1u);
}

TEST_F(AudioSync, AFrozenEntryCannotBeKeptButAFrozenHandleStillCounts) {
  eval("$rt.audio = {a: {input: TONE, looping: true}, b: {input: TONE, looping: true}}; nil");
  sync();
  ASSERT_EQ(audio_live_count(), 2u);
  // No playtime can be written into a frozen entry: it goes, and its sound with it.
  eval("audio[:a].freeze; audio[:b][:cptr].freeze");
  sync();
  EXPECT_EQ(eval("audio.keys"), "[:b]");
  EXPECT_EQ(audio_live_count(), 1u);
  sync();
  EXPECT_EQ(audio_live_count(), 1u);
  EXPECT_EQ(reports, 0);
}

TEST_F(AudioSync, AFrozenOrMissingAudioHashOrARaisingRuntimeLeavesTheSourcesAlone) {
  eval("$rt.audio = {a: {input: TONE, looping: true}, b: {input: TONE, looping: true}}; nil");
  sync();
  ASSERT_EQ(audio_live_count(), 2u);
  eval("$saved = $rt.audio; $rt.audio = {a: $saved[:a]}.freeze; nil");
  sync();
  EXPECT_EQ(audio_live_count(), 2u);
  eval("$rt.audio = 5");
  sync();
  EXPECT_EQ(audio_live_count(), 2u);
  eval("$rt.audio = $saved; $rt.raise_in_audio = true");
  sync();
  EXPECT_EQ(audio_live_count(), 2u);
  EXPECT_EQ(reports, 1) << "the runtime's exception is reported once";
  eval("$rt.raise_in_audio = false");
  sync();
  EXPECT_EQ(audio_live_count(), 2u);
  const Mix mix = render(0.05);
  EXPECT_GT(goertzel(mix, 0, 0.0001), -1.0);  // the mix renders after all this
  EXPECT_TRUE(all_finite(mix));
}

TEST_F(AudioSync, GeneratorsStreamPauseResumeAndRaiseWithoutHarm) {
  eval(R"RUBY(
    $phase = 0
    $calls = 0
    $tone = -> {
      $calls += 1
      (0...4800).map { |i| $phase += 1; 0.25 * Math.sin(2 * Math::PI * 440 * $phase / 48000) }
    }
    $rt.audio = {gen: {input: [1, 48000, $tone]}, bad: {input: [1, 48000, -> { raise 'generator broke' }]},
                 nan: {input: [2, 48000, -> { [0 / 0, 1 / 0, 5] }]}}
    nil)RUBY");
  sync();
  EXPECT_GE(reports, 1) << "the generator's exception is reported";
  EXPECT_EQ(eval("audio.key?(:bad)"), "false") << "a generator that raises at once ends its sound";
  EXPECT_EQ(eval("audio.key?(:gen)"), "true");
  Mix mix = render(0.1);
  EXPECT_GT(goertzel(mix, 0, 440), 0.1);
  EXPECT_TRUE(all_finite(mix));
  sync();
  eval("audio[:gen][:paused] = true");
  sync();
  const std::string calls = eval("$calls");
  mix = render(0.3);
  EXPECT_LT(goertzel(mix, 0, 440), 0.01) << "paused";
  sync();
  EXPECT_EQ(eval("$calls"), calls) << "a paused stream asks for nothing";
  eval("audio[:gen][:paused] = false");
  sync();
  mix = render(0.1);
  EXPECT_GT(goertzel(mix, 0, 440), 0.1) << "resumed";
  EXPECT_TRUE(all_finite(mix));
  // A new callable replaces the old one; a nil result ends the stream.
  eval("audio[:gen][:input] = [1, 48000, -> { nil }]");
  for (int i = 0; i < 10 && eval("audio.key?(:gen)") == "true"; i++) {
    render(0.1);
    sync();
  }
  EXPECT_EQ(eval("audio.key?(:gen)"), "false");
  EXPECT_EQ(mrb->exc, nullptr);
}

TEST_F(AudioSync, RecordsKeepWhatTheyHoldRegisteredAndLetGoWhenTheyStop) {
  const mrb_int before = registered();
  eval(R"RUBY(
    $rt.audio = {gen: {input: [1, 48000, -> {
      $rt.audio[:gen][:input] = nil if $rt.audio[:gen]
      GC.start
      [0.1] * 480
    }]}, file: {input: 'tone_s16_mono.wav', looping: true}}
    nil)RUBY");
  sync();
  eval("GC.start");
  // The generator dropped the only reference the game had to it while the record held it.
  EXPECT_EQ(audio_live_count(), 2u);
  EXPECT_EQ(registered(), before + 3) << "the generator and the two handles";
  render(0.05);
  sync();
  eval("$rt.audio.clear; GC.start");
  sync();
  EXPECT_EQ(audio_live_count(), 0u);
  EXPECT_EQ(registered(), before);
}
