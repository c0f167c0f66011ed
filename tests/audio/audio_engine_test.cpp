// The audio engine rendered on the loopback device, measured with a Goertzel
// filter: which files decode and how they sound, the parameters a game
// changes every step, what the limiter and the sample cleaning keep out of
// the mix, running out of sources, and streams refilled, ended and starved.
#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstring>
#include <thread>

#include "audio/audio_al.h"
#include "audio/audio_decode.h"
#include "audio/audio_file.h"
#include "audio/audio_log.h"
#include "audio/audio_samples.h"
#include "audio/audio_cache.h"
#include "audio/audio_output.h"
#include "tests/audio/audio_fixture.h"
#include "tests/audio/songs.h"
#include "tests/support/temp_dir.h"

using namespace audio_test;

namespace {

struct DecodeCase {
  const char *path;
  bool accepted;
  AudioFileKind kind;
  uint32_t bits, channels;
  double seconds;        // length of the decoded sound
  bool damaged = false;  // a WAV file's data chunk claims more than the file holds
};

const DecodeCase kDecodeCases[] = {
    {"tone_s16_mono.wav", true, AUDIO_FILE_WAV, 16, 1, 0.25},
    {"tone_s16_stereo.wav", true, AUDIO_FILE_WAV, 16, 2, 0.25},
    {"tone_u8_mono.wav", true, AUDIO_FILE_WAV, 8, 1, 0.25},
    {"tone_f32_mono.wav", true, AUDIO_FILE_WAV, 32, 1, 0.25},
    {"tone_mono.ogg", true, AUDIO_FILE_OGG, 16, 1, 0.25},
    {"tone_mono.mp3", true, AUDIO_FILE_MP3, 32, 1, 0.3},
    {"tone_id3.mp3", true, AUDIO_FILE_MP3, 32, 1, 0.3},
    {"truncated.wav", true, AUDIO_FILE_WAV, 16, 1, 0.125, true},
    // SDL hands 24-bit data over as 32-bit integers, which no buffer format takes.
    {"tone_s24_mono.wav", false, AUDIO_FILE_NONE, 0, 0, 0},
    {"tone_s16_3ch.wav", false, AUDIO_FILE_NONE, 0, 0, 0},
    {"tone_s16_4ch.wav", false, AUDIO_FILE_NONE, 0, 0, 0},
    {"text.wav", false, AUDIO_FILE_NONE, 0, 0, 0},
    // MPEG-like frames inside a 24-bit WAV and a damaged Ogg: never taken for MP3.
    {"false_frames.wav", false, AUDIO_FILE_NONE, 0, 0, 0},
    {"false_frames.ogg", false, AUDIO_FILE_NONE, 0, 0, 0},
    {"missing.wav", false, AUDIO_FILE_NONE, 0, 0, 0},
};

struct RefusalCase {
  const char *path, *why;
};

class AudioEngine : public AudioTest {
 protected:
  // A play of the case's path is refused, and the log tells the case's reason.
  void expect_refused(const RefusalCase &c) {
    SCOPED_TRACE(c.path);
    AudioSource request = file_request(c.path);
    EXPECT_EQ(audio_play_source(&request), nullptr);
    const std::string log = logged();
    EXPECT_NE(log.find(std::string("Unsupported or corrupted audio file. (") + c.path + ": " + c.why + ")\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("get_buffer failed"), std::string::npos) << "a second line for one refusal: " << log;
  }
};

}  // namespace

TEST_F(AudioEngine, DecodersAcceptTheFormatsTheyShouldAndTheTonesSoundAsRecorded) {
  for (const DecodeCase &c : kDecodeCases) {
    SCOPED_TRACE(c.path);
    AudioDecoded decoded;
    SDL_zero(decoded);
    const int accepted = audio_decode_file(c.path, 1, &decoded, nullptr);
    ASSERT_EQ(accepted == 1, c.accepted);
    AudioSource request = file_request(c.path);
    AudioSource *source = audio_play_source(&request);
    if (!c.accepted) {
      EXPECT_EQ(source, nullptr);
      continue;
    }
    EXPECT_EQ(decoded.kind, c.kind);
    EXPECT_EQ(decoded.bits, c.bits);
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.size % ((decoded.bits / 8) * decoded.channels), 0u);
    EXPECT_EQ(decoded.damaged, c.damaged ? 1u : 0u)
        << "a sound file (an ID3 tag or a LAME tag before its frames) told damaged, or a cut one not";
    audio_decoded_free(&decoded);
    ASSERT_NE(source, nullptr);
    // MP3 adds encoder delay and padding around the tone.
    EXPECT_NEAR(source->duration, c.seconds, c.kind == AUDIO_FILE_MP3 ? 0.08 : 0.002);
    // A half-scale tone, centred; measured after the MP3 encoder's delay.
    const Mix mix = render(0.12);
    EXPECT_GT(goertzel(mix, 0, 440, 2400, 3000), 0.2) << "the tone is missing";
    EXPECT_LT(goertzel(mix, 0, 1000, 2400, 3000), 0.02) << "noise where a clean tone should be";
    audio_stop_source(source);
  }
}

TEST_F(AudioEngine, DamagedFilesAreNeverTakenForMp3AndNonFiniteFloatDataIsCleaned) {
  AudioDecoded decoded;
  SDL_zero(decoded);
  size_t size = 0;
  for (const char *path : {"false_frames.wav", "false_frames.ogg", "damaged.ogg", "tone_s16_mono.wav",
                           "tone_u8_mono.wav", "text.wav", "tone_mono.ogg"}) {
    SCOPED_TRACE(path);
    std::string full = fixtures_dir() + "/" + path;
    FILE *f = std::fopen(full.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> bytes(1 << 16);
    size = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(audio_mp3_starts_with_frame(bytes.data(), size), 0);
    EXPECT_EQ(audio_decode_mp3(bytes.data(), size, &decoded), 0);
  }
  // A damaged Ogg is refused, by name in the log, and nothing of it is cached or played.
  ASSERT_EQ(audio_decode_file("damaged.ogg", 1, &decoded, nullptr), 0);
  EXPECT_EQ(decoded.data, nullptr);
  AudioSource damaged = file_request("damaged.ogg");
  EXPECT_EQ(audio_play_source(&damaged), nullptr);
  EXPECT_EQ(audio_cache_find("damaged.ogg"), nullptr);
  EXPECT_NE(logged().find("Unsupported or corrupted audio file. (damaged.ogg: no decoder reads it)"), std::string::npos);

  ASSERT_EQ(audio_decode_file("nonfinite_f32.wav", 1, &decoded, nullptr), 1);
  const float *samples = (const float *)decoded.data;
  for (size_t i = 0; i < decoded.size / sizeof(float); i++) {
    ASSERT_TRUE(std::isfinite(samples[i]) && samples[i] >= -1.0f && samples[i] <= 1.0f) << i;
  }
  audio_decoded_free(&decoded);
  AudioSource request = file_request("nonfinite_f32.wav");
  ASSERT_NE(audio_play_source(&request), nullptr);
  EXPECT_TRUE(all_finite(render(0.2)));
}

TEST_F(AudioEngine, FailuresAreLoggedAndNotCachedSoTheNextRequestTriesAgain) {
  AudioSource request = file_request("later.wav");
  EXPECT_EQ(audio_play_source(&request), nullptr);
  EXPECT_NE(logged().find("Unsupported or corrupted audio file. (later.wav: no such file)"), std::string::npos);
  EXPECT_EQ(audio_cache_find("later.wav"), nullptr);
  // The file appears: the same path now plays.
  std::string copy = fixtures_dir() + "/tone_s16_mono.wav";
  PHYSFS_unmount(fixtures_dir().c_str());
  {
    char dir[] = "/tmp/hvaudioXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string target = std::string(dir) + "/later.wav";
    FILE *in = std::fopen(copy.c_str(), "rb");
    FILE *out = std::fopen(target.c_str(), "wb");
    ASSERT_TRUE(in && out);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), in)) > 0) std::fwrite(buffer, 1, n, out);
    std::fclose(in);
    std::fclose(out);
    ASSERT_NE(PHYSFS_mount(dir, "/", 1), 0);
    AudioSource *source = audio_play_source(&request);
    EXPECT_NE(source, nullptr);
    EXPECT_NE(audio_cache_find("later.wav"), nullptr);
    audio_stop_source(source);
    std::remove(target.c_str());
    rmdir(dir);
  }
}

namespace {

void put_le(std::string &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += (char)((value >> (8 * i)) & 0xFF);
}

// A zip archive of one entry as its directory lists it: stored with method (0 plain,
// 99 one no reader knows, so that reading it fails), behind a header of its own that
// is damaged when asked (so that looking it up fails).
std::string zip_of_one(const std::string &name, const std::string &data, uint32_t method, bool damaged_header) {
  const uint32_t size = (uint32_t)data.size(), name_size = (uint32_t)name.size();
  std::string local = damaged_header ? "PX\3\4" : "PK\3\4";
  for (uint32_t v : {20u, 0u, method, 0u, 0x21u}) put_le(local, v, 2);
  for (uint32_t v : {0u, size, size}) put_le(local, v, 4);
  put_le(local, name_size, 2);
  put_le(local, 0, 2);
  local += name + data;
  std::string central = "PK\1\2";
  for (uint32_t v : {20u, 20u, 0u, method, 0u, 0x21u}) put_le(central, v, 2);
  for (uint32_t v : {0u, size, size}) put_le(central, v, 4);
  for (uint32_t v : {name_size, 0u, 0u, 0u, 0u}) put_le(central, v, 2);
  put_le(central, 0, 4);  // attributes
  put_le(central, 0, 4);  // where its header is
  central += name;
  std::string end = "PK\5\6";
  for (uint32_t v : {0u, 0u, 1u, 1u}) put_le(end, v, 2);
  put_le(end, (uint32_t)central.size(), 4);
  put_le(end, (uint32_t)local.size(), 4);
  put_le(end, 0, 2);
  return local + central + end;
}

}  // namespace

TEST_F(AudioEngine, ARefusedFileIsLoggedWithWhatIsWrongWithIt) {
  TempDir dir;
  dir.write("folder.ogg/inside.txt", "x");
  dir.write("empty.mp3", "");
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  const RefusalCase cases[] = {
      {"sounds/missing.ogg", "no such file"},
      {"../tone_s16_mono.wav", "an invalid name"},
      {"folder.ogg", "a directory"},
      {"empty.mp3", "an empty file"},
      {"text.wav", "no decoder reads it"},
  };
  for (const RefusalCase &c : cases) expect_refused(c);
  PHYSFS_unmount(dir.path().c_str());
}

// A file that is there but cannot be looked up or read is neither missing nor one that
// "no decoder reads"; a song long enough for a thread of its own is told at its play too.
TEST_F(AudioEngine, AFileThatIsThereButCannotBeHadIsToldWhy) {
  TempDir dir;
  dir.write("songs/unused", "");
  ASSERT_EQ(symlink(fixtures_dir().append("/tone_s16_mono.wav").c_str(), dir.file("songs/link.wav").c_str()), 0);
  const std::string tone = read_fixture("tone_s16_mono.wav"), song = read_fixture("tone_1s_stereo.ogg");
  dir.write("lost.zip", zip_of_one("lost.wav", tone, 0, true));
  dir.write("unreadable.zip", zip_of_one("unreadable.wav", tone, 99, false));
  dir.write("unreadable_song.zip", zip_of_one("unreadable.ogg", song, 99, false));
  // The folder last: a lookup tells what the last place it looked in said.
  const char *const mounts[] = {"lost.zip", "unreadable.zip", "unreadable_song.zip", "songs"};
  for (const char *mount : mounts) ASSERT_NE(PHYSFS_mount(dir.file(mount).c_str(), "/", 1), 0) << mount;
  const RefusalCase cases[] = {
      {"link.wav", "cannot be looked up (symlinks are forbidden)"},
      {"lost.wav", "cannot be looked up (corrupted)"},
      {"unreadable.wav", "cannot be read (corrupted)"},
      {"unreadable.ogg", "cannot be read (corrupted)"},
  };
  for (const RefusalCase &c : cases) expect_refused(c);
  for (const char *mount : mounts) PHYSFS_unmount(dir.file(mount).c_str());
}

TEST_F(AudioEngine, TwoSourcesShareOneCachedBufferThatOutlivesThem) {
  AudioSource request = file_request("tone_s16_mono.wav");
  AudioSource *a = audio_play_source(&request);
  AudioSource *b = audio_play_source(&request);
  ASSERT_TRUE(a && b);
  AudioBufferCacheEntry *entry = audio_cache_find("tone_s16_mono.wav");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(a->source_data.entry, entry);
  EXPECT_EQ(b->source_data.entry, entry);
  EXPECT_EQ(entry->references, 2u);
  audio_stop_source(a);
  audio_stop_source(b);
  EXPECT_EQ(entry->references, 0u);
  EXPECT_EQ(audio_cache_find("tone_s16_mono.wav"), entry);
  ASSERT_EQ(entry->buffer_count, 1u);
  EXPECT_TRUE(alIsBuffer(entry->buffers[0]));
}

TEST_F(AudioEngine, GainPitchAndPanShapeTheMix) {
  std::vector<float> tone = sine(440, 0.25, 1.0);
  double full = 0.0;
  for (float gain : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(gain);
    AudioSource request = static_request(tone);
    request.gain = gain;
    AudioSource *s = audio_play_source(&request);
    ASSERT_NE(s, nullptr);
    const Mix mix = render(0.1);
    const double amplitude = goertzel(mix, 0, 440);
    if (gain == 1.0f) full = amplitude;
    // Both ears get the same share of a centred source.
    EXPECT_NEAR(goertzel(mix, 1, 440), amplitude, 0.005);
    EXPECT_NEAR(amplitude, full * gain, 0.01);
    audio_stop_source(s);
  }
  EXPECT_GT(full, 0.1);
  {
    AudioSource request = static_request(tone);
    request.pitch = 2.0f;
    AudioSource *s = audio_play_source(&request);
    const Mix mix = render(0.1);
    EXPECT_GT(goertzel(mix, 0, 880), 0.1);
    EXPECT_LT(goertzel(mix, 0, 440), 0.02);
    EXPECT_NEAR(s->duration, 1.0f, 1e-6);
    audio_stop_source(s);
  }
  for (float x : {1.0f, -1.0f}) {
    SCOPED_TRACE(x);
    AudioSource request = static_request(tone);
    request.x = x;
    AudioSource *s = audio_play_source(&request);
    const Mix mix = render(0.1);
    const double left = goertzel(mix, 0, 440), right = goertzel(mix, 1, 440);
    if (x > 0) {
      EXPECT_GT(right, 3 * left);
    } else {
      EXPECT_GT(left, 3 * right);
    }
    audio_stop_source(s);
  }
}

TEST_F(AudioEngine, BadParametersNeverReachOpenAL) {
  // A game's value and what OpenAL is given for it: gain falls to silence, pitch to normal speed.
  const struct {
    float value, gain, pitch;
  } cases[] = {
      {NAN, 0.0f, 1.0f},
      {INFINITY, 0.0f, 1.0f},
      {-INFINITY, 0.0f, 1.0f},
      {-1.0f, 0.0f, 1.0f},
      {-2.0f, 0.0f, 1.0f},
      {-FLT_MIN, 0.0f, 1.0f},
      {-0.0f, -0.0f, 1.0f},
      {0.0f, 0.0f, 1.0f},
      {FLT_MIN, FLT_MIN, FLT_MIN},
      {0.5f, 0.5f, 0.5f},
      {1.0f, 1.0f, 1.0f},
      {1.5f, 1.5f, 1.5f},
      {FLT_MAX, FLT_MAX, FLT_MAX},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(audio_clean_gain(c.value), c.gain);
    EXPECT_EQ(audio_clean_pitch(c.value), c.pitch);
  }

  // Pitch 0 would freeze the source for ever; NaN position and offset are not applied.
  std::vector<float> tone = sine(440, 0.25, 0.05);
  AudioSource request = static_request(tone);
  request.pitch = 0.0f;
  request.x = NAN;
  request.requested_offset = NAN;
  AudioSource *s = audio_play_source(&request);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->applied_offset, 0.0f);
  render(0.1);
  audio_update_source(s);
  EXPECT_EQ(s->finished, 1u) << "a 50 ms sound played at pitch 1 is over after 100 ms";
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(AudioEngine, LoopingPauseResumeAndSeeks) {
  std::vector<float> short_tone = sine(440, 0.25, 0.1);
  AudioSource request = static_request(short_tone);
  request.looping = 1;
  AudioSource *looping = audio_play_source(&request);
  Mix mix = render(0.5);
  EXPECT_GT(goertzel(mix, 0, 440, 24000 - 4800, 4800), 0.1) << "still sounding after five lengths";
  audio_update_source(looping);
  EXPECT_EQ(looping->finished, 0u);
  looping->looping = 0;
  audio_update_source(looping);
  render(0.2);
  audio_update_source(looping);
  EXPECT_EQ(looping->finished, 1u);
  audio_stop_source(looping);

  // Paused from the start: created, silent, then played from where it stands.
  std::vector<float> tone = sine(440, 0.25, 1.0);
  request = static_request(tone);
  request.paused = 1;
  AudioSource *s = audio_play_source(&request);
  ASSERT_NE(s, nullptr);
  mix = render(0.1);
  EXPECT_LT(goertzel(mix, 0, 440), 0.01);
  s->paused = 0;
  audio_update_source(s);
  render(0.2);
  audio_update_source(s);
  EXPECT_NEAR(s->applied_offset, 0.2, 0.03);
  s->paused = 1;
  audio_update_source(s);
  const float paused_at = s->applied_offset;
  mix = render(0.2);
  EXPECT_LT(goertzel(mix, 0, 440), 0.01);
  audio_update_source(s);
  EXPECT_NEAR(s->applied_offset, paused_at, 0.001);
  s->paused = 0;
  audio_update_source(s);
  mix = render(0.1);
  EXPECT_GT(goertzel(mix, 0, 440), 0.1);

  // Seeks: back to 0, past the end of a looping sound (to 0), to the end of one that does not loop.
  s->requested_offset = 0.0f;
  audio_update_source(s);
  EXPECT_LT(s->applied_offset, 0.03);
  s->looping = 1;
  s->requested_offset = 12.0f;
  audio_update_source(s);
  EXPECT_LT(s->applied_offset, 0.03);
  s->looping = 0;
  s->requested_offset = 12.0f;
  audio_update_source(s);
  EXPECT_EQ(s->finished, 1u);
  EXPECT_EQ(s->applied_offset, s->duration);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  mix = render(0.05);
  EXPECT_LT(goertzel(mix, 0, 440), 0.01);
}

// Seeks at and around the end of a sound. OpenAL refuses an offset at the very end, so
// exactly the length must take the same road as past it.
TEST_F(AudioEngine, SeeksAtTheEndOfASound) {
  std::vector<float> tone = sine(440, 0.25, 0.5);
  const float length = 0.5f;
  const struct {
    const char *name;
    uint32_t looping;
    float offset;
    float applied;  // where the source then stands
    uint32_t finished;
  } cases[] = {
      {"exactly the length", 0, length, length, 1},
      {"exactly the length, looping", 1, length, 0.0f, 0},
      {"one step past the length", 0, std::nextafter(length, 1.0f), length, 1},
      {"one step past the length, looping", 1, std::nextafter(length, 1.0f), 0.0f, 0},
      {"one step before the length", 0, std::nextafter(length, 0.0f), std::nextafter(length, 0.0f), 0},
      {"far past, looping", 1, 1e30f, 0.0f, 0},
      {"before the start", 0, -0.25f, 0.0f, 0},
      {"infinity is not a place: it plays on", 0, INFINITY, 0.05f, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    AudioSource request = static_request(tone);
    request.looping = c.looping;
    AudioSource *s = audio_play_source(&request);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->duration, length);
    render(0.05);
    s->requested_offset = c.offset;
    audio_update_source(s);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(s->finished, c.finished);
    // OpenAL stands on whole frames, and played on for a block after the 50 ms.
    EXPECT_NEAR(s->applied_offset, c.applied, c.finished ? 0.0 : 0.03);
    EXPECT_EQ(s->requested_offset, s->applied_offset) << "the seek is not tried again";
    audio_stop_source(s);
  }
}

TEST_F(AudioEngine, TheLimiterKeepsLoudMixesWithinFullScale) {
  EXPECT_EQ(audio_output_limiter(), 1);
  std::vector<float> tone = sine(440, 1.0, 1.0);
  std::vector<AudioSource *> sources;
  for (int i = 0; i < 4; i++) {
    AudioSource request = static_request(tone);
    sources.push_back(audio_play_source(&request));
  }
  const Mix mix = render(0.5);
  EXPECT_LE(peak(mix), 1.0f);
  EXPECT_GT(peak(mix), 0.5f);
}

TEST_F(AudioEngine, NonFiniteSamplesAndPartFramesLeaveTheOutputFinite) {
  std::vector<float> bad = sine(440, 0.25, 0.5, 2);
  bad[10] = NAN;
  bad[11] = INFINITY;
  bad[12] = 1e30f;
  bad.push_back(0.5f);  // half a frame
  AudioSource request = static_request(bad, 2);
  AudioSource *s = audio_play_source(&request);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->source_data.samples.count % 2, 0u);
  const Mix mix = render(1.0);
  EXPECT_TRUE(all_finite(mix));
  EXPECT_GT(goertzel(mix, 0, 440, 4800, 4800), 0.1);
  // Whole frames of a count, and cleaning in place.
  EXPECT_EQ(audio_samples_whole_frames(7, 2), 6u);
  EXPECT_EQ(audio_samples_whole_frames(7, 0), 0u);
  float values[] = {NAN, -INFINITY, 2.0f, -0.25f};
  audio_samples_clean(values, 4);
  EXPECT_EQ(values[0], 0.0f);
  EXPECT_EQ(values[1], 0.0f);
  EXPECT_EQ(values[2], 1.0f);
  EXPECT_EQ(values[3], -0.25f);
  // Full scale both ways is kept; past it either way is held there.
  const struct {
    float in, out;
  } rows[] = {
      {-1.5f, -1.0f},  {-1.0f, -1.0f}, {std::nextafter(-1.0f, -2.0f), -1.0f}, {-FLT_MAX, -1.0f},
      {1.0f, 1.0f},    {std::nextafter(1.0f, 2.0f), 1.0f}, {INFINITY, 0.0f},   {-NAN, 0.0f},
      {-0.0f, -0.0f},  {0.999f, 0.999f}, {-0.999f, -0.999f},
  };
  for (const auto &row : rows) {
    float sample = row.in;
    audio_samples_clean(&sample, 1);
    EXPECT_EQ(sample, row.out) << row.in;
  }
}

TEST_F(AudioEngine, BogusRequestsAreRefused) {
  std::vector<float> samples(100, 0.0f);
  AudioSource request = static_request(samples);
  request.channels = 3;
  EXPECT_EQ(audio_play_source(&request), nullptr);
  request.channels = 1;
  request.rate = 0;
  EXPECT_EQ(audio_play_source(&request), nullptr);
  request = static_request(samples);
  request.input.samples = nullptr;
  EXPECT_EQ(audio_play_source(&request), nullptr);
  request = static_request(samples);
  request.kind = 7;
  EXPECT_EQ(audio_play_source(&request), nullptr);
  request = file_request(nullptr);
  EXPECT_EQ(audio_play_source(&request), nullptr);
  EXPECT_EQ(audio_live_count(), 0u);
  const std::string log = logged();
  EXPECT_NE(log.find("bogus params supplied"), std::string::npos);
  EXPECT_NE(log.find("unkown audio source input type?!"), std::string::npos);
}

TEST_F(AudioEngine, ThreeHundredEntriesGetTheSourcesThereAreAndTheRestFailCleanly) {
  std::vector<float> tone = sine(440, 0.01, 0.5);
  std::vector<AudioSource *> played;
  int refused = 0;
  for (int i = 0; i < 300; i++) {
    AudioSource request = static_request(tone);
    AudioSource *s = audio_play_source(&request);
    if (s) {
      EXPECT_NE(s->al_source, 0u);
      EXPECT_TRUE(alIsSource(s->al_source));
      played.push_back(s);
    } else {
      refused++;
    }
  }
  EXPECT_GT(played.size(), 200u);
  EXPECT_EQ(played.size() + (size_t)refused, 300u);
  EXPECT_EQ(audio_live_count(), played.size());
  const Mix mix = render(0.1);
  EXPECT_TRUE(all_finite(mix));
  EXPECT_GT(goertzel(mix, 0, 440), 0.1);
  // Stopping one frees a source for the next request.
  audio_stop_source(played.back());
  played.pop_back();
  AudioSource request = static_request(tone);
  EXPECT_NE(audio_play_source(&request), nullptr);
}

namespace {

// A stream fed by a plain function: blocks of a 440 Hz tone, a set number of them, then
// the end; optionally with NaN and an odd count in every block.
struct Feed {
  int blocks_left;
  int calls;
  bool poison;
  size_t phase;
};

float *feed_samples(void *argument, size_t *count) {
  Feed *feed = *(Feed **)argument;
  feed->calls++;
  if (feed->blocks_left-- <= 0) return nullptr;
  const size_t n = 4800;
  float *s = (float *)SDL_malloc((n + 1) * sizeof(float));
  for (size_t i = 0; i < n; i++, feed->phase++) s[i] = (float)(0.25 * std::sin(2 * M_PI * 440 * feed->phase / 48000.0));
  *count = n;
  if (feed->poison) {
    s[7] = NAN;
    s[n] = 0.0f;
    *count = n + 1;  // 4801 samples of mono stay whole; the request below is stereo
  }
  return s;
}

AudioSource stream_request(Feed *feed, uint32_t channels = 1) {
  AudioSource request;
  SDL_zero(request);
  request.kind = AUDIO_KIND_STREAM;
  request.input.callback = feed_samples;
  request.callable = feed;
  request.channels = channels;
  request.rate = channels == 1 ? 48000 : 24000;
  request.gain = 1.0f;
  request.pitch = 1.0f;
  return request;
}

}  // namespace

TEST_F(AudioEngine, StreamsRefillEndWhenTheFeedEndsAndRecoverFromStarvation) {
  Feed feed = {10, 0, false, 0};
  AudioSource request = stream_request(&feed);
  AudioSource *s = audio_play_source(&request);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(feed.calls, 2) << "two buffers are queued at the start";
  EXPECT_EQ(s->duration, 0.0f);
  EXPECT_EQ(s->source_data.callback_argument, &s->callable);
  // Refilled as it plays: a steady tone across several buffers.
  for (int step = 0; step < 3; step++) {
    const Mix mix = render(0.1);
    EXPECT_GT(goertzel(mix, 0, 440), 0.1) << step;
    audio_update_source(s);
  }
  EXPECT_GE(feed.calls, 4);
  // Starved: nobody refills for longer than the two queued buffers last.
  render(0.5);
  audio_update_source(s);
  EXPECT_EQ(s->finished, 0u) << "refilled and played again";
  Mix mix = render(0.08);
  EXPECT_GT(goertzel(mix, 0, 440), 0.1);
  // Starved again, and paused before anyone noticed: a stopped stream whose
  // feed has not ended is waiting for samples, not finished.
  render(0.5);
  s->paused = 1;
  audio_update_source(s);
  EXPECT_EQ(s->finished, 0u) << "paused while starved";
  render(0.2);
  audio_update_source(s);
  EXPECT_EQ(s->finished, 0u) << "still paused";
  s->paused = 0;
  audio_update_source(s);
  EXPECT_EQ(s->finished, 0u) << "resumed";
  mix = render(0.08);
  EXPECT_GT(goertzel(mix, 0, 440), 0.1) << "sounds again after the pause";
  // The feed ends: the source drains and finishes.
  for (int step = 0; step < 20 && !s->finished; step++) {
    render(0.1);
    audio_update_source(s);
  }
  EXPECT_EQ(s->draining, 1u);
  EXPECT_EQ(s->finished, 1u);
  audio_stop_source(s);

  // A feed with nothing at all finishes at once.
  Feed empty = {0, 0, false, 0};
  request = stream_request(&empty);
  s = audio_play_source(&request);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->finished, 1u);
}

TEST_F(AudioEngine, StreamsWithNonFiniteSamplesAndPartFramesKeepPlaying) {
  Feed feed = {100, 0, true, 0};
  AudioSource request = stream_request(&feed, 2);
  AudioSource *s = audio_play_source(&request);
  ASSERT_NE(s, nullptr);
  for (int step = 0; step < 10; step++) {
    const Mix mix = render(0.1);
    ASSERT_TRUE(all_finite(mix)) << step;
    audio_update_source(s);
    EXPECT_EQ(s->draining, 0u) << "a part frame must not stall the stream";
  }
  EXPECT_GE(feed.calls, 6);
}

namespace {

// Updates a waiting source until its file's decode has ended, as the steps do.
void wait_for_file(AudioSource *s) {
  while (s->waiting) {
    SDL_Delay(1);
    audio_update_source(s);
  }
}

}  // namespace

TEST_F(AudioEngine, CompressedFilesDecodeInTheBackgroundAndThenPlayFromTheirStart) {
  audio_cache_set_background_bytes(1);
  const struct {
    const char *path;
    double seconds;
  } files[] = {{"tone_mono.mp3", 0.37}, {"tone_mono.ogg", 0.25}};  // the MP3 with its encoder's padding
  for (const auto &file : files) {
    SCOPED_TRACE(file.path);
    render(0.05);  // what the last file left in the mix dies away
    AudioSource request = file_request(file.path);
    AudioSource *s = audio_play_source(&request);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->waiting, 1u) << "decoded on the caller's thread";
    EXPECT_NEAR(s->duration, file.seconds, 0.01) << "the probe's length";
    AudioBufferCacheEntry *entry = audio_cache_find(file.path);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->buffers, nullptr);
    // A second request meanwhile shares the entry and waits too.
    AudioSource *second = audio_play_source(&request);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->waiting, 1u);
    EXPECT_EQ(entry->references, 2u);
    audio_stop_source(second);
    EXPECT_LT(peak(render(0.05)), 0.001f) << "sounding before its update";

    wait_for_file(s);
    EXPECT_EQ(s->finished, 0u);
    EXPECT_EQ(s->length_changed, 0u) << "the probe's length was not what decoded";
    EXPECT_NEAR(s->duration, file.seconds, 0.01);
    Mix mix = render(0.2);
    EXPECT_GT(goertzel(mix, 0, 440, 2400, 3000), 0.2) << "the tone is missing";
    EXPECT_LT(goertzel(mix, 0, 1000, 2400, 3000), 0.02) << "noise where a clean tone should be";
    audio_stop_source(s);

    s = audio_play_source(&request);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->waiting, 0u) << "decoded again";
    audio_stop_source(s);
  }
  // WAV data is only read: it plays at once.
  AudioSource wav = file_request("tone_s16_mono.wav");
  AudioSource *w = audio_play_source(&wav);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->waiting, 0u);
  audio_stop_source(w);
  audio_cache_set_background_bytes(0);
}

namespace {

struct SongCase {
  const char *path;
  int thread_fill;  // 1: the decoding thread fills the buffers; 0: the steps do
  double seconds;
};

// The bytes a song's buffers hold, and in *largest the most one of them holds.
size_t song_bytes(const AudioBufferCacheEntry *entry, size_t *largest) {
  size_t bytes = 0;
  *largest = 0;
  for (uint32_t i = 0; i < entry->buffer_count; i++) {
    ALint size = 0;
    alGetBufferi(entry->buffers[i], AL_SIZE, &size);
    bytes += (size_t)size;
    *largest = std::max(*largest, (size_t)size);
  }
  return bytes;
}

}  // namespace

// A song's samples are tens of MB, and OpenAL copies samples into a buffer
// holding a lock every buffer call of the game's thread takes too: a song is
// held as a run of short buffers, filled one at a time, by its decoding thread
// (the steps hand OpenAL none of it) or, where that thread cannot, by the steps,
// a bounded amount each. The run plays, seeks and loops as one sound. A WAV
// long enough to be a song goes the same way.
TEST_F(AudioEngine, ASongIsHeldInShortBuffersThatNoStepFillsWhole) {
  TempDir dir;
  dir.write("song.wav", audio_songs::wav_tone(7.0, 44100, 440.0));
  ASSERT_GE(dir.read("song.wav").size(), (size_t)AUDIO_CACHE_BACKGROUND_WAV_BYTES);
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  audio_cache_set_background_bytes(1);
  const SongCase cases[] = {{"tone_1s_stereo.ogg", 1, 1.0}, {"tone_1s_stereo.mp3", 1, 1.0}, {"song.wav", 1, 7.0},
                            {"tone_1s_stereo.ogg", 0, 1.0}, {"tone_1s_stereo.mp3", 0, 1.0}, {"song.wav", 0, 7.0}};
  for (const SongCase &c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.thread_fill ? ", filled by its thread" : ", filled by the steps"));
    audio_quit();  // a cache of its own for each case
    ASSERT_EQ(audio_init_without_device(), 1);
    audio_cache_set_thread_fill(c.thread_fill);
    AudioSource request = file_request(c.path);
    AudioSource *s = audio_play_source(&request);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->waiting, 1u) << "read or decoded in the step";
    EXPECT_NEAR(s->duration, c.seconds, 0.05);
    // Each step's share of the fill, as the steps update the waiting song.
    uint64_t most = 0, all = 0;
    while (s->waiting) {
      SDL_Delay(1);
      const uint64_t before = audio_al_bytes_handed_here();
      audio_update_source(s);
      const uint64_t handed = audio_al_bytes_handed_here() - before;
      most = std::max(most, handed);
      all += handed;
    }
    ASSERT_EQ(s->finished, 0u);
    EXPECT_EQ(s->length_changed, 0u) << "the probe's length was not what decoded";
    const AudioBufferCacheEntry *entry = audio_cache_find(c.path);
    ASSERT_NE(entry, nullptr);
    const size_t chunk = (size_t)AUDIO_CACHE_CHUNK_FRAMES * (entry->bits / 8) * entry->channels;
    size_t largest = 0;
    EXPECT_EQ(song_bytes(entry, &largest), entry->size) << "the buffers do not hold the whole song";
    EXPECT_LE(largest, chunk) << "a buffer holds more than one chunk: its fill held OpenAL's lock as long";
    EXPECT_GE(entry->buffer_count, 2u);
    if (c.thread_fill) {
      EXPECT_EQ(all, 0u) << "the steps copied the song into its buffers";
    } else {
      EXPECT_EQ(all, entry->size);
      EXPECT_LE(most, (uint64_t)AUDIO_CACHE_STEP_BYTES + chunk) << "one step filled too much";
    }
    // Near its end, past the first buffers.
    s->requested_offset = (float)(c.seconds - 0.1);
    audio_update_source(s);
    Mix mix = render(0.05);
    EXPECT_GT(goertzel(mix, 0, 440, 0, 2000), 0.1) << "the end of the song is missing";
    EXPECT_LT(goertzel(mix, 0, 1000, 0, 2000), 0.02) << "noise where a clean tone should be";
    // Looping goes from the last buffer back to the first.
    s->looping = 1;
    s->requested_offset = (float)(c.seconds - 0.02);
    audio_update_source(s);
    mix = render(0.1);
    audio_update_source(s);
    EXPECT_EQ(s->finished, 0u) << "the loop ended at the last buffer";
    EXPECT_LT(s->applied_offset, 0.2f) << "the loop did not start over";
    EXPECT_GT(goertzel(mix, 0, 440, 2400, 2400), 0.1) << "silent after the loop started over";
    audio_stop_source(s);
  }
  audio_cache_set_thread_fill(1);
  audio_cache_set_background_bytes(0);
  PHYSFS_unmount(dir.path().c_str());
}

// The decoding threads' OpenAL calls go through a context of their own: an
// error one of them raises is theirs, never read by the engine's checks, and
// the checks of a song's fill never read (and so clear) the engine's.
TEST_F(AudioEngine, ADecodingThreadsOpenAlErrorIsNeverTheEngines) {
  ASSERT_EQ(audio_output_has_worker(), 1) << "the library here offers thread-local contexts";
  // A song decoded and filled by its thread while the engine's context holds an error
  // nobody has read yet: the fill's checks start by clearing the error of their context.
  audio_cache_set_background_bytes(1);
  AudioSource request = file_request("tone_1s_stereo.ogg");
  AudioSource *song = audio_play_source(&request);
  ASSERT_NE(song, nullptr);
  ASSERT_EQ(song->waiting, 1u);
  AudioBufferCacheEntry *entry = audio_cache_find("tone_1s_stereo.ogg");
  ASSERT_NE(entry, nullptr);
  audio_al_clear_error();
  const uint64_t handed = audio_al_bytes_handed_here();
  alSourcef(song->al_source + 1000, AL_GAIN, 1.0f);  // no such source
  // Taking over the finished song makes no OpenAL call here.
  int ready = 0;
  while ((ready = audio_cache_ready(entry)) == 0) SDL_Delay(1);
  ASSERT_EQ(ready, 1);
  ASSERT_EQ(audio_al_bytes_handed_here(), handed) << "the engine's thread filled the song";
  EXPECT_EQ(alGetError(), AL_INVALID_NAME) << "the song's fill read the engine's error";
  wait_for_file(song);
  EXPECT_GT(goertzel(render(0.2), 0, 440, 2400, 3000), 0.2) << "the song filled on its thread is silent";
  audio_stop_source(song);
  audio_cache_set_background_bytes(0);

  // The same with a thread of the test's own.
  audio_al_clear_error();
  std::atomic<int> stage{0};
  ALenum seen_there = AL_NO_ERROR;
  // The thread raises an error and, before it reads it, the engine checks its own.
  std::thread worker([&stage, &seen_there] {
    if (audio_output_worker_begin() != 1) {
      stage = -1;
      return;
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, nullptr, 3, 0);  // a part frame at no rate
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    seen_there = alGetError();
    alDeleteBuffers(1, &buffer);
    audio_output_worker_end();
  });
  while (stage == 0) std::this_thread::yield();
  const ALenum seen_here = alGetError();
  stage = 2;
  worker.join();
  EXPECT_EQ(seen_here, AL_NO_ERROR) << "the engine read the decoding thread's error";
  EXPECT_NE(seen_there, AL_NO_ERROR) << "the thread's error was lost";
}

namespace {

// What SDL's allocator was asked for while a watch is installed, by any thread (a
// song's decoding thread allocates too): the largest block of all, and the largest
// SDL_realloc, the way decoders grow their samples (doubling), so that it tells how
// far a decode got.
std::atomic<size_t> largest_allocation{0};
std::atomic<size_t> largest_realloc{0};
SDL_malloc_func sdl_malloc;
SDL_calloc_func sdl_calloc;
SDL_realloc_func sdl_realloc;
SDL_free_func sdl_free;

void note_largest(std::atomic<size_t> &largest, size_t size) {
  size_t seen = largest.load();
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
}

// Installed from before a thread that allocates starts until after it has been joined.
struct AllocationWatch {
  AllocationWatch() {
    largest_allocation = 0;
    largest_realloc = 0;
    SDL_GetMemoryFunctions(&sdl_malloc, &sdl_calloc, &sdl_realloc, &sdl_free);
    SDL_SetMemoryFunctions(
        [](size_t size) {
          note_largest(largest_allocation, size);
          return sdl_malloc(size);
        },
        [](size_t count, size_t size) {
          note_largest(largest_allocation, count * size);
          return sdl_calloc(count, size);
        },
        [](void *p, size_t size) {
          note_largest(largest_allocation, size);
          note_largest(largest_realloc, size);
          return sdl_realloc(p, size);
        },
        [](void *p) { sdl_free(p); });
  }
  ~AllocationWatch() { SDL_SetMemoryFunctions(sdl_malloc, sdl_calloc, sdl_realloc, sdl_free); }
};

}  // namespace

// Closing the engine while songs decode stops them at once instead of waiting for each
// to decode whole; a decoder told to stop gives up.
TEST_F(AudioEngine, ClosingTheEngineStopsTheDecodesUnderWay) {
  SDL_atomic_t stop;
  SDL_AtomicSet(&stop, 1);
  audio_decode_watch_stop(&stop);
  for (const char *path : {"tone_1s_stereo.ogg", "tone_1s_stereo.mp3", "tone_s16_stereo.wav"}) {
    AudioDecoded decoded;
    EXPECT_EQ(audio_decode_file(path, 1, &decoded, nullptr), 0) << path << " decoded though told to stop";
  }
  audio_decode_watch_stop(nullptr);

  TempDir dir;
  // Ten minutes each: far longer to decode than the engine takes to close.
  dir.write("long.mp3", audio_songs::mp3_song(read_fixture("tone_1s_stereo.mp3"), 600));
  dir.write("long.ogg", audio_songs::ogg_song(read_fixture("tone_1s_stereo.ogg"), 600));
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  // One at a time, so that the samples the decode grew are its alone: a decode that
  // stopped early never grew them near the song's whole length.
  for (const char *path : {"long.mp3", "long.ogg"}) {
    SCOPED_TRACE(path);
    audio_quit();
    ASSERT_EQ(audio_init_without_device(), 1);
    logged();
    size_t whole = 0, grown = 0;
    {
      AllocationWatch watch;
      AudioSource request = file_request(path);
      AudioSource *s = audio_play_source(&request);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(s->waiting, 1u);
      whole = s->source_data.entry->size;
      audio_quit();
      grown = largest_realloc;
    }
    EXPECT_NE(logged().find("Stopped 1 audio decode(s) under way"), std::string::npos) << "a decode ran to its end";
    ASSERT_GT(whole, 200u * 1024 * 1024 / 2) << "the probe told less than ten minutes";
    EXPECT_LT(grown, whole / 4) << "the decode went on after the engine closed: its samples grew to " << grown
                                << " bytes of the song's " << whole;
  }
  PHYSFS_unmount(dir.path().c_str());
}

// More songs at once than decoding threads run: the ones beyond wait for a thread
// instead of decoding in the step, and every one of them plays.
TEST_F(AudioEngine, SongsBeyondTheDecodingThreadsWaitForOneInsteadOfDecodingInTheStep) {
  TempDir dir;
  const std::string song = read_fixture("tone_1s_stereo.ogg");
  std::vector<std::string> names;
  for (int i = 0; i < AUDIO_CACHE_MAX_DECODES + 2; i++) {
    names.push_back("song" + std::to_string(i) + ".ogg");
    dir.write(names.back(), song);
  }
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  audio_cache_set_background_bytes(1);
  const uint64_t before = audio_al_bytes_handed_here();
  std::vector<AudioSource *> sources;
  for (const std::string &name : names) {
    AudioSource request = file_request(name.c_str());
    sources.push_back(audio_play_source(&request));
    ASSERT_NE(sources.back(), nullptr);
    EXPECT_EQ(sources.back()->waiting, 1u) << name << " decoded in the step";
    EXPECT_NEAR(sources.back()->duration, 1.0, 0.05) << name;
  }
  for (AudioSource *s : sources) {
    wait_for_file(s);
    EXPECT_EQ(s->finished, 0u);
  }
  EXPECT_EQ(audio_al_bytes_handed_here() - before, 0u) << "the steps copied a song into its buffer";
  const Mix mix = render(0.2);
  EXPECT_GT(goertzel(mix, 0, 440, 2400, 3000), 0.2);
  for (AudioSource *s : sources) audio_stop_source(s);
  audio_cache_set_background_bytes(0);
  PHYSFS_unmount(dir.path().c_str());
}

namespace {

// A zip archive in memory whose file opens are counted: the zip reader opens
// each file it holds through a copy of the archive's reader.
struct CountedArchive {
  std::string bytes;
  int opens = 0;
  uint64_t read_by_opens = 0;  // bytes read through the opened files
};

struct CountedReader {
  CountedArchive *archive;
  uint64_t at;
  bool opened_file;
};

PHYSFS_Io *counted_io(CountedArchive *archive, bool opened_file);

PHYSFS_sint64 counted_read(PHYSFS_Io *io, void *buffer, PHYSFS_uint64 length) {
  CountedReader *r = (CountedReader *)io->opaque;
  const uint64_t n = std::min<uint64_t>(length, r->archive->bytes.size() - r->at);
  std::memcpy(buffer, r->archive->bytes.data() + r->at, n);
  r->at += n;
  if (r->opened_file) r->archive->read_by_opens += n;
  return (PHYSFS_sint64)n;
}

PHYSFS_Io *counted_io(CountedArchive *archive, bool opened_file) {
  PHYSFS_Io *io = new PHYSFS_Io;
  io->version = 0;
  io->opaque = new CountedReader{archive, 0, opened_file};
  io->read = counted_read;
  io->write = [](PHYSFS_Io *, const void *, PHYSFS_uint64) -> PHYSFS_sint64 { return -1; };
  io->seek = [](PHYSFS_Io *io, PHYSFS_uint64 offset) -> int {
    CountedReader *r = (CountedReader *)io->opaque;
    if (offset > r->archive->bytes.size()) return 0;
    r->at = offset;
    return 1;
  };
  io->tell = [](PHYSFS_Io *io) -> PHYSFS_sint64 { return (PHYSFS_sint64)((CountedReader *)io->opaque)->at; };
  io->length = [](PHYSFS_Io *io) -> PHYSFS_sint64 {
    return (PHYSFS_sint64)((CountedReader *)io->opaque)->archive->bytes.size();
  };
  io->duplicate = [](PHYSFS_Io *io) -> PHYSFS_Io * {
    CountedArchive *archive = ((CountedReader *)io->opaque)->archive;
    archive->opens++;
    return counted_io(archive, true);
  };
  io->flush = [](PHYSFS_Io *) -> int { return 1; };
  io->destroy = [](PHYSFS_Io *io) {
    delete (CountedReader *)io->opaque;
    delete io;
  };
  return io;
}

}  // namespace

// A first play opens its file once and reads it once, handing on what it read: a short
// file of each kind, and the songs that decode on a thread of their own. A long MP3's
// frame headers are counted through a 64 KiB buffer in the step (refilled after each of
// its seeks) and its decoding thread reads it whole on the same handle: read twice and
// some, opened once.
TEST_F(AudioEngine, AFirstPlayOpensItsFileOnceAndReadsItOnce) {
  // A long Ogg file whose comment header passes the 64 KiB its probe reads first is read
  // whole once that is seen, not after its last 64 KiB too.
  const std::string art =
      audio_songs::ogg_song(audio_songs::ogg_with_comment(read_fixture("tone_1s_stereo.ogg"), 70000, 4096), 30);
  const struct {
    const char *fixture;
    size_t reads, more;
    std::string made;  // the file when it is no fixture
  } cases[] = {{"tone_s16_mono.wav", 1, 64, ""},     {"tone_mono.ogg", 1, 64, ""},
               {"tone_mono.mp3", 1, 64, ""},         {"tone_1s_stereo.ogg", 1, 64, ""},
               {"tone_1s_stereo.mp3", 2, 65536, ""}, {"art.ogg", 1, 65536 + 64, art}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string name = std::string("counted_") + c.fixture;
    const std::string file = c.made.empty() ? read_fixture(c.fixture) : c.made;
    CountedArchive archive;
    archive.bytes = zip_of_one(name, file, 0, false);
    ASSERT_NE(PHYSFS_mountIo(counted_io(&archive, false), "counted.zip", NULL, 1), 0);
    AudioSource request = file_request(name.c_str());
    AudioSource *s = audio_play_source(&request);
    ASSERT_NE(s, nullptr);
    wait_for_file(s);
    EXPECT_EQ(s->finished, 0u);
    EXPECT_EQ(archive.opens, 1);
    EXPECT_GE(archive.read_by_opens, file.size());
    EXPECT_LE(archive.read_by_opens, c.reads * file.size() + c.more);
    audio_stop_source(s);
    PHYSFS_unmount("counted.zip");
  }
}

namespace {

// The Vorbis headers of an Ogg file without its audio pages (those with a position).
std::string ogg_headers_only(const std::string &ogg) {
  size_t at = 0;
  while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
    uint64_t granule = 0;
    for (int i = 7; i >= 0; i--) granule = (granule << 8) | (unsigned char)ogg[at + 6 + i];
    if (granule != 0) break;
    const size_t segments = (unsigned char)ogg[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; i++) body += (unsigned char)ogg[at + 27 + i];
    at += 27 + segments + body;
  }
  return ogg.substr(0, at);
}

}  // namespace

TEST_F(AudioEngine, AFileNoDecoderOpensIsRefusedAtItsPlayAndOneThatFailsToDecodeFinishesItsSource) {
  audio_cache_set_background_bytes(1);
  // Refused at the request, as a small file is, and not cached.
  for (const char *path : {"false_frames.ogg", "damaged.ogg", "text.wav", "missing.mp3"}) {
    SCOPED_TRACE(path);
    AudioSource request = file_request(path);
    EXPECT_EQ(audio_play_source(&request), nullptr);
    EXPECT_EQ(audio_cache_find(path), nullptr);
    EXPECT_NE(logged().find(std::string("Unsupported or corrupted audio file. (") + path), std::string::npos);
  }
  // Headers a decoder opens but no sound after them: the probe cannot tell, the decode does.
  TempDir dir;
  const std::string headers = ogg_headers_only(read_fixture("tone_mono.ogg"));
  ASSERT_GT(headers.size(), 0u);
  ASSERT_LT(headers.size(), read_fixture("tone_mono.ogg").size());
  dir.write("silent.ogg", headers);
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  AudioSource request = file_request("silent.ogg");
  std::string second;  // what told the second refusal
  for (int attempt = 0; attempt < 2; attempt++) {
    SCOPED_TRACE(attempt);
    AudioSource *s = audio_play_source(&request);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->waiting, 1u);
    EXPECT_EQ(s->duration, 0.0f);
    wait_for_file(s);
    EXPECT_EQ(s->finished, 1u);
    const std::string log = logged();
    // The second time the line is one too many for the log's limit on repeats: it is
    // said once the limit's window has ended.
    if (attempt == 0) {
      EXPECT_NE(log.find("Unsupported or corrupted audio file. (silent.ogg: its sound data does not decode)"),
                std::string::npos)
          << log;
    }
    EXPECT_EQ(log.find("get_buffer failed"), std::string::npos) << "a second line for one refusal: " << log;
    if (attempt == 1) second = log;
    audio_stop_source(s);
  }
  audio_log_flush(UINT64_MAX);
  second += logged();
  EXPECT_NE(second.find("Unsupported or corrupted audio file. (silent.ogg: its sound data does not decode)"),
            std::string::npos)
      << "the second refusal was never told";
  PHYSFS_unmount(dir.path().c_str());
  audio_cache_set_background_bytes(0);
}

namespace {

struct ProbeCase {
  const char *path;
  bool opens;
};

// Every compressed fixture that decodes (songs damaged in their middle too:
// the probe skips what the decode skips), a song of copies of one file (a
// length its first header does not tell), one cut short inside a frame, and data no decoder opens or that
// is no compressed sound (WAV data is read at once, never probed).
const ProbeCase kProbeCases[] = {
    {"tone_mono.ogg", true},       {"tone_1s_stereo.ogg", true}, {"tone_mono.mp3", true},
    {"tone_id3.mp3", true},        {"tone_1s_stereo.mp3", true}, {"copies.mp3", true},
    {"cut.mp3", true},
    {"damaged_noise.mp3", true},   {"damaged_zeros.mp3", true},  {"damaged_foreign_frame.mp3", true},
    {"damaged.ogg", false},        {"false_frames.ogg", false},  {"false_frames.wav", false},
    {"text.wav", false},
    // A WAV by its chunk headers, for the formats SDL hands over as they are.
    {"tone_s16_mono.wav", true},   {"tone_s16_stereo.wav", true}, {"tone_u8_mono.wav", true},
    {"tone_f32_mono.wav", true},   {"truncated.wav", true},       {"tone_s24_mono.wav", false},
    {"tone_s16_3ch.wav", false},
};

// The probe as a first play makes it: the file opened once, its kind from its
// first bytes; *bytes and *size hold what an Ogg probe read.
int probe_path(const char *path, int float32, AudioProbe *probe, unsigned char **bytes, size_t *size) {
  *bytes = nullptr;
  *size = 0;
  AudioFile file;
  if (!audio_file_open(path, &file, nullptr)) return 0;
  const int opens = audio_probe_opened(&file, float32, probe, bytes);
  if (*bytes) *size = file.size;
  audio_file_close(&file);
  return opens;
}

}  // namespace

// A long Ogg file is probed from its two ends, its header pages and its last
// 64 KiB, and tells what the whole file would: whole, cut inside its last
// page, cut so that its last pages are gone, and with a page past the 64 KiB;
// with a comment header on pages where no packet ends (position -1), within
// the first 64 KiB, and past them (cover art), when the file is read whole,
// as it is when a header page tells a position (as a faulty muxer writes it)
// and what the two ends hold does not open.
TEST_F(AudioEngine, ALongOggFileIsProbedFromItsEndsAsTheWholeFileWouldBe) {
  TempDir dir;
  const std::string tone = read_fixture("tone_1s_stereo.ogg");
  const std::string song = audio_songs::ogg_song(tone, 30);
  ASSERT_GT(song.size(), 3u * 64 * 1024);
  const std::string art = audio_songs::ogg_song(audio_songs::ogg_with_comment(tone, 70000, 4096), 30);
  std::vector<std::string> pages = audio_songs::ogg_pages(art);
  ASSERT_EQ(audio_songs::ogg_granule(pages[1]), UINT64_MAX);
  pages[1].replace(6, 8, std::string("\x01\0\0\0\0\0\0\0", 8));
  audio_songs::ogg_renumber(pages[1], 1);
  std::string art_told_position;
  for (const std::string &page : pages) art_told_position += page;
  const struct {
    const char *name;
    std::string bytes;
    bool read_whole;
  } cases[] = {{"whole.ogg", song, false},
               {"cut_in_last_page.ogg", song.substr(0, song.size() - 100), false},
               {"cut_at_nine_tenths.ogg", song.substr(0, song.size() * 9 / 10), false},
               {"cut_past_the_tail.ogg", song.substr(0, song.size() - 70 * 1024), false},
               {"comment_30k.ogg", audio_songs::ogg_song(audio_songs::ogg_with_comment(tone, 30000, 4096), 30), false},
               {"comment_70k.ogg", art, true},
               {"comment_70k_told_position.ogg", art_told_position, true},
               {"comment_70k_big_pages.ogg",
                audio_songs::ogg_song(audio_songs::ogg_with_comment(tone, 70000, 65025), 30), true}};
  for (const auto &c : cases) dir.write(c.name, c.bytes);
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    AudioProbe whole, ends;
    ASSERT_EQ(audio_probe_ogg((const unsigned char *)c.bytes.data(), c.bytes.size(), &whole), 1);
    unsigned char *bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(probe_path(c.name, 1, &ends, &bytes, &size), 1);
    EXPECT_EQ(bytes != nullptr, c.read_whole);
    SDL_free(bytes);
    EXPECT_EQ(ends.frames, whole.frames);
    EXPECT_EQ(ends.channels, whole.channels);
    EXPECT_EQ(ends.frequency, whole.frequency);
  }
  PHYSFS_unmount(dir.path().c_str());
}

TEST_F(AudioEngine, AProbeTellsWhatTheDecoderWillGive) {
  TempDir dir;
  std::string copies;
  for (int i = 0; i < 3; i++) copies += read_fixture("tone_1s_stereo.mp3");
  dir.write("copies.mp3", copies);
  const std::string song = read_fixture("damaged_noise.mp3");
  dir.write("cut.mp3", song.substr(0, song.size() - 100));
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  for (const ProbeCase &c : kProbeCases) {
    SCOPED_TRACE(c.path);
    AudioProbe probe;
    SDL_zero(probe);
    unsigned char *bytes = nullptr;
    size_t size = 0;
    AudioDecoded decoded;
    SDL_zero(decoded);
    ASSERT_EQ(probe_path(c.path, 1, &probe, &bytes, &size), c.opens ? 1 : 0);
    // Only a short Ogg file is read whole, and then handed over to its decode.
    EXPECT_EQ(bytes != nullptr, c.opens && probe.kind == AUDIO_FILE_OGG);  // the fixtures are short
    if (bytes) {
      EXPECT_EQ(std::string((const char *)bytes, size), read_fixture(c.path));
    }
    SDL_free(bytes);
    if (!c.opens) continue;
    ASSERT_EQ(audio_decode_file(c.path, 1, &decoded, nullptr), 1);
    EXPECT_EQ(probe.kind, decoded.kind);
    EXPECT_EQ(probe.bits, decoded.bits);
    EXPECT_EQ(probe.channels, decoded.channels);
    EXPECT_EQ(probe.frequency, decoded.frequency);
    EXPECT_EQ(probe.frames, decoded.size / ((decoded.bits / 8) * decoded.channels));
    audio_decoded_free(&decoded);
    // MP3 output and float WAV data need float buffers.
    const bool integers = probe.kind != AUDIO_FILE_MP3 && probe.bits != 32;
    EXPECT_EQ(probe_path(c.path, 0, &probe, &bytes, &size), integers ? 1 : 0);
    SDL_free(bytes);
  }
  PHYSFS_unmount(dir.path().c_str());
}

namespace {

const char kDamagedLine[] = "Damaged audio file: what does not decode is skipped. (";

// How often the log holds needle.
size_t occurrences(const std::string &log, const std::string &needle) {
  size_t count = 0;
  for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) count++;
  return count;
}

}  // namespace

// A 3-second song with damage in its middle: noise (with false frames of
// other formats in it), 128 KiB of zeros (more than libmpg123 searches by
// default), and false frames of another rate or layer between zeros. Each plays
// whole, decoded on a thread of its own (its length told by the probe and
// never changed by the decode) or in the step, and the log says once that the
// file is damaged; a sound file has none of it.
TEST_F(AudioEngine, DamagedMp3FilesPlayTheirWholeLengthAndTheLogSaysSoOnce) {
  const struct {
    const char *path;
    bool damaged;
    double seconds;
  } files[] = {{"damaged_noise.mp3", true, 3.0},
               {"damaged_zeros.mp3", true, 3.0},
               {"damaged_foreign_frame.mp3", true, 3.0},
               {"tone_1s_stereo.mp3", false, 1.0}};
  for (bool background : {true, false}) {
    SCOPED_TRACE(background ? "decoded in the background" : "decoded in the step");
    // Every file decodes anew.
    audio_quit();
    ASSERT_EQ(audio_init_without_device(), 1);
    audio_cache_set_background_bytes(background ? 1 : SIZE_MAX);
    for (const auto &file : files) {
      SCOPED_TRACE(file.path);
      AudioDecoded decoded;
      SDL_zero(decoded);
      EXPECT_EQ(audio_decode_file(file.path, 1, &decoded, nullptr), 1);
      EXPECT_EQ(decoded.damaged, file.damaged ? 1u : 0u);
      // Every frame of the song and no false one: its exact length, encoder delay and padding cut.
      EXPECT_EQ(decoded.size / (2 * sizeof(float)), (size_t)(file.seconds * 44100));
      audio_decoded_free(&decoded);

      render(0.05);  // what the last file left in the mix dies away
      logged();
      AudioSource request = file_request(file.path);
      AudioSource *s = audio_play_source(&request);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(s->waiting, background ? 1u : 0u);
      const float told = s->duration;
      wait_for_file(s);
      ASSERT_EQ(s->finished, 0u) << "refused";
      EXPECT_EQ(s->length_changed, 0u) << "the probe told " << told << " s, the decode gave " << s->duration;
      EXPECT_EQ(s->duration, told);
      // Within a frame of the song's length: nothing of it is lost, no false frame is played.
      EXPECT_NEAR(s->duration, file.seconds, 0.03);
      // The tone goes on to the end.
      s->requested_offset = s->duration - 0.25f;
      audio_update_source(s);
      const Mix mix = render(0.2);
      EXPECT_GT(goertzel(mix, 0, 440, 0, 4000), 0.2) << "the end of the song is missing";
      EXPECT_LT(goertzel(mix, 0, 1000, 0, 4000), 0.02) << "noise where a clean tone should be";
      audio_stop_source(s);
      const std::string log = logged();
      EXPECT_EQ(occurrences(log, std::string(kDamagedLine) + file.path + ")\n"), file.damaged ? 1u : 0u) << log;
      EXPECT_EQ(occurrences(log, kDamagedLine), file.damaged ? 1u : 0u) << log;
    }
  }
  audio_cache_set_background_bytes(0);
}

namespace {

// A WAV file: its format chunk as given, then a data chunk claiming `claimed` bytes and
// holding body.
std::string wav_of(const std::string &fmt, const std::string &body, uint32_t claimed) {
  std::string wav = "RIFF....WAVEfmt ....";
  audio_songs::put32(wav, 16, (uint32_t)fmt.size());
  wav += fmt + std::string(fmt.size() & 1, '\0') + "data....";
  audio_songs::put32(wav, wav.size() - 4, claimed);
  wav += body;
  audio_songs::put32(wav, 4, (uint32_t)(wav.size() - 8));
  return wav;
}

void put16(std::string &bytes, size_t at, uint16_t value) {
  bytes[at] = (char)(value & 0xFF);
  bytes[at + 1] = (char)(value >> 8);
}

// An extensible format chunk for 16-bit stereo integers, its GUID's tail as given.
std::string extensible_fmt(const std::string &plain, uint16_t extra, const char *guid_tail) {
  std::string fmt = plain + std::string(24, '\0');
  put16(fmt, 0, 0xFFFE);
  put16(fmt, 16, extra);
  put16(fmt, 18, 16);                // valid bits
  put16(fmt, 24, 1);                 // integers
  fmt.replace(26, 14, guid_tail, 14);
  return fmt;
}

const char kGuidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";

}  // namespace

// A WAV song (1 MiB or more) whose format chunk SDL's reader refuses is refused
// at its play with the reader's reason, as a short one is, instead of starting
// a source whose decode then fails; format chunks the reader takes still decode
// on a thread of their own.
TEST_F(AudioEngine, AWavSongWhoseFormatChunkTheReaderRefusesIsRefusedAtItsPlayWithItsReason) {
  const std::string tone = audio_songs::wav_tone(6.0, 44100, 440);
  const std::string plain = tone.substr(20, 16), body = tone.substr(44);
  ASSERT_GE(tone.size(), (size_t)AUDIO_CACHE_BACKGROUND_WAV_BYTES);
  auto with = [&](size_t at, uint16_t value) {
    std::string fmt = plain;
    put16(fmt, at, value);
    return fmt;
  };
  auto with_rate = [&](uint32_t rate) {
    std::string fmt = plain;
    audio_songs::put32(fmt, 4, rate);
    return fmt;
  };
  std::string float16 = with(0, 3);
  std::string wrong_guid(kGuidTail, 14);
  wrong_guid[13] = 0;
  const struct {
    const char *name;
    std::string fmt;
    const char *why;  // NULL: taken
  } cases[] = {
      {"good.wav", plain, nullptr},
      {"align_2.wav", with(12, 2), nullptr},  // frames of two blocks the reader takes
      {"extensible.wav", extensible_fmt(plain, 22, kGuidTail), nullptr},
      {"align_0.wav", with(12, 0), "Invalid block alignment"},
      {"align_3.wav", with(12, 3), "Unsupported block alignment"},
      {"align_8.wav", with(12, 8), "Unsupported block alignment"},
      {"bits_12.wav", with(14, 12), "12-bit PCM format not supported"},
      {"float_16.wav", float16, "16-bit IEEE floating-point format not supported"},
      {"channels_0.wav", with(2, 0), "Invalid number of channels"},
      {"rate_0.wav", with_rate(0), "Invalid sample rate"},
      {"rate_2g.wav", with_rate(0x80000000u), "Sample rate exceeds limit of 2147483647"},
      {"fmt_14.wav", plain.substr(0, 14), "Missing wBitsPerSample field in WAVE fmt chunk"},
      {"extensible_no_extra.wav", extensible_fmt(plain, 0, kGuidTail), "Extensible WAVE header too small"},
      {"extensible_26.wav", extensible_fmt(plain, 22, kGuidTail).substr(0, 26), "Extensible WAVE header too small"},
      {"extensible_guid.wav", extensible_fmt(plain, 22, wrong_guid.data()),
       "Unknown WAVE format GUID: 00000001-0000-0010-800000aa00389b00"},
  };
  TempDir dir;
  for (const auto &c : cases) dir.write(c.name, wav_of(c.fmt, body, (uint32_t)body.size()));
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  uint32_t refused = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    AudioSource request = file_request(c.name);
    AudioSource *s = audio_play_source(&request);
    const std::string log = logged();
    if (c.why) {
      const std::string why = std::string("the WAV reader refuses it (") + c.why + ")";
      EXPECT_EQ(s, nullptr) << "a source started";
      if (s) audio_stop_source(s);
      EXPECT_EQ(audio_cache_find(c.name), nullptr);
      AudioDecoded decoded;
      const char *told = nullptr;
      EXPECT_EQ(audio_decode_file(c.name, 1, &decoded, &told), 0);
      EXPECT_EQ(std::string(told ? told : ""), why);
      // Lines past the log's limit on repeats are left out.
      if (refused++ < AUDIO_LOG_BURST) {
        EXPECT_NE(log.find(std::string("Unsupported or corrupted audio file. (") + c.name + ": " + why + ")\n"),
                  std::string::npos)
            << log;
      }
      continue;
    }
    ASSERT_NE(s, nullptr) << log;
    EXPECT_EQ(s->waiting, 1u) << "not decoded on a thread of its own";
    wait_for_file(s);
    EXPECT_EQ(s->finished, 0u);
    EXPECT_NEAR(s->duration, 6.0, 0.001);
    audio_stop_source(s);
  }
  PHYSFS_unmount(dir.path().c_str());
}

// A WAV file whose data chunk claims more than the file holds (up to 4 GiB in a
// file of 17 KB) plays what it holds, the log saying once that it is damaged;
// nothing near what it claims is allocated. A song cut short decodes on its
// thread to what it holds, as its probe told.
TEST_F(AudioEngine, AWavFileWhoseDataChunkClaimsMoreThanItHoldsPlaysWhatItHoldsAndIsToldDamaged) {
  const std::string tone = audio_songs::wav_tone(0.1, 44100, 440), song = audio_songs::wav_tone(8.0, 44100, 440);
  const std::string fmt = tone.substr(20, 16), body = tone.substr(44);
  ASSERT_EQ(body.size(), 4410u * 4);
  const size_t song_cut = song.size() * 3 / 4;
  const struct {
    const char *name;
    std::string bytes;
    size_t frames;  // what it holds
    bool damaged;
  } cases[] = {
      {"claims_2g.wav", wav_of(fmt, body, 0x80000000u), 4410, true},
      {"claims_4g.wav", wav_of(fmt, body, 0xFFFFFFFFu), 4410, true},
      {"claims_a_byte_more.wav", wav_of(fmt, body, (uint32_t)body.size() + 1), 4410, true},
      {"whole.wav", wav_of(fmt, body, (uint32_t)body.size()), 4410, false},
      {"song_cut.wav", song.substr(0, song_cut), (song_cut - 44) / 4, true},
  };
  TempDir dir;
  for (const auto &c : cases) dir.write(c.name, c.bytes);
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    AudioDecoded decoded;
    SDL_zero(decoded);
    {
      AllocationWatch watch;
      ASSERT_EQ(audio_decode_file(c.name, 1, &decoded, nullptr), 1);
    }
    EXPECT_LE(largest_allocation, c.bytes.size()) << "allocated what the data chunk claims";
    EXPECT_EQ(decoded.size, c.frames * 4);
    EXPECT_EQ(decoded.damaged, c.damaged ? 1u : 0u);
    audio_decoded_free(&decoded);

    logged();
    AudioSource request = file_request(c.name);
    AudioSource *s = nullptr;
    float told = 0.0f;
    {
      AllocationWatch watch;
      s = audio_play_source(&request);
      ASSERT_NE(s, nullptr);
      told = s->duration;
      wait_for_file(s);
    }
    EXPECT_LE(largest_allocation, c.bytes.size()) << "allocated what the data chunk claims";
    EXPECT_EQ(s->finished, 0u);
    EXPECT_EQ(s->duration, told) << "the probe told another length";
    EXPECT_NEAR(s->duration, c.frames / 44100.0, 1e-4);
    EXPECT_GT(goertzel(render(0.05), 0, 440, 0, 2400), 0.1) << "silent";
    audio_stop_source(s);
    const std::string log = logged();
    EXPECT_EQ(occurrences(log, std::string(kDamagedLine) + c.name + ")\n"), c.damaged ? 1u : 0u) << log;
  }
  PHYSFS_unmount(dir.path().c_str());
}

namespace {

// Plays a song's request until it sounds; NULL (with the failure recorded) when it does not.
AudioSource *play_song(const AudioSource &request) {
  AudioSource *s = audio_play_source(&request);
  EXPECT_NE(s, nullptr) << request.input.path;
  if (!s) return nullptr;
  wait_for_file(s);
  EXPECT_EQ(s->finished, 0u) << request.input.path;
  return s;
}

}  // namespace

// Songs nobody plays are kept within a budget: past it, the one played longest
// ago goes (buffers deleted, entry freed) and decodes again at its next play. A
// song held by a source, playing or paused, stays; short sounds always stay.
TEST_F(AudioEngine, SongsNoSourcePlaysAreLetGoPastTheBudgetPlayedLongestAgoFirst) {
  TempDir dir;
  for (int i = 0; i < 4; i++) dir.write("song" + std::to_string(i) + ".ogg", read_fixture("tone_1s_stereo.ogg"));
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  audio_cache_set_background_bytes(1);
  AudioSource effect = file_request("tone_s16_mono.wav");
  audio_stop_source(audio_play_source(&effect));
  AudioBufferCacheEntry *short_sound = audio_cache_find("tone_s16_mono.wav");
  ASSERT_NE(short_sound, nullptr);
  const ALuint short_buffer = short_sound->buffers[0];

  audio_stop_source(play_song(file_request("song0.ogg")));
  const size_t one = audio_cache_find("song0.ogg")->size;
  ASSERT_GT(one, 0u);
  audio_cache_set_song_budget(2 * one);
  audio_stop_source(play_song(file_request("song1.ogg")));
  audio_stop_source(play_song(file_request("song2.ogg")));
  // Three now, over the budget of two; the first song is played again, so the second
  // is the one played longest ago when the fourth comes.
  for (const char *kept : {"song0.ogg", "song1.ogg", "song2.ogg"}) EXPECT_NE(audio_cache_find(kept), nullptr) << kept;
  AudioBufferCacheEntry *second = audio_cache_find("song1.ogg");
  const std::vector<ALuint> second_buffers(second->buffers, second->buffers + second->buffer_count);
  AudioSource again = file_request("song0.ogg");
  AudioSource *replayed = audio_play_source(&again);
  ASSERT_NE(replayed, nullptr);
  EXPECT_EQ(replayed->waiting, 0u) << "a song within the budget decoded again";
  audio_stop_source(replayed);
  AudioSource *held = play_song(file_request("song3.ogg"));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(audio_cache_find("song1.ogg"), nullptr) << "the song played longest ago was kept";
  // Its buffers are gone, their names free for the song that came after it.
  const AudioBufferCacheEntry *fourth = held->source_data.entry;
  for (ALuint buffer : second_buffers) {
    const bool reused = std::find(fourth->buffers, fourth->buffers + fourth->buffer_count, buffer) !=
                        fourth->buffers + fourth->buffer_count;
    EXPECT_TRUE(reused || !alIsBuffer(buffer)) << "a let-go song's buffer was kept";
  }
  for (const char *kept : {"song0.ogg", "song2.ogg"}) EXPECT_NE(audio_cache_find(kept), nullptr) << kept;

  // The fourth song is held paused, the budget is lowered past every song: only the
  // held one stays. A song let go plays again, decoded anew.
  held->paused = 1;
  audio_update_source(held);
  audio_cache_set_song_budget(1);
  AudioSource first = file_request("song1.ogg");
  AudioSource *back = audio_play_source(&first);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->waiting, 1u) << "the let-go song did not decode again";
  wait_for_file(back);
  ASSERT_EQ(back->finished, 0u);
  EXPECT_GT(goertzel(render(0.2), 0, 440, 2400, 3000), 0.2) << "the song played again is silent";
  audio_stop_source(back);
  for (const char *gone : {"song0.ogg", "song2.ogg"}) EXPECT_EQ(audio_cache_find(gone), nullptr) << gone;
  AudioBufferCacheEntry *paused = audio_cache_find("song3.ogg");
  ASSERT_NE(paused, nullptr) << "a paused song was let go";
  ASSERT_EQ(held->source_data.entry, paused);
  held->paused = 0;
  held->requested_offset = 0.0f;
  audio_update_source(held);
  EXPECT_GT(goertzel(render(0.2), 0, 440, 2400, 3000), 0.2) << "the paused song is silent once resumed";
  audio_stop_source(held);
  // However far past the budget, the short sound keeps its buffer.
  audio_stop_source(play_song(file_request("song2.ogg")));
  EXPECT_EQ(audio_cache_find("tone_s16_mono.wav"), short_sound);
  EXPECT_TRUE(alIsBuffer(short_buffer));
  audio_cache_set_song_budget(0);
  audio_cache_set_background_bytes(0);
  PHYSFS_unmount(dir.path().c_str());
}

// The close counts the decodes it stopped: not one that failed or ended before it,
// one the steps were still putting into buffers, nor one that waited for a thread.
TEST_F(AudioEngine, ClosingTheEngineCountsOnlyTheDecodesItStopped) {
  TempDir dir;
  dir.write("silent.ogg", ogg_headers_only(read_fixture("tone_mono.ogg")));
  dir.write("song.wav", audio_songs::wav_tone(7.0, 44100, 440.0));
  // The same ten-minute song under as many names as decodes run, and one more.
  dir.write("long0.mp3", audio_songs::mp3_song(read_fixture("tone_1s_stereo.mp3"), 600));
  std::vector<std::string> longs = {"long0.mp3"};
  for (int i = 1; i <= AUDIO_CACHE_MAX_DECODES; i++) {
    longs.push_back("long" + std::to_string(i) + ".mp3");
    ASSERT_EQ(link(dir.file("long0.mp3").c_str(), dir.file(longs.back()).c_str()), 0);
  }
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "/", 1), 0);
  audio_cache_set_background_bytes(1);
  audio_cache_set_thread_fill(0);
  AudioSource failing = file_request("silent.ogg"), stepped = file_request("song.wav");
  ASSERT_NE(audio_play_source(&failing), nullptr);
  AudioSource *filling = audio_play_source(&stepped);
  ASSERT_NE(filling, nullptr);
  while (audio_cache_decodes_under_way() > 0) SDL_Delay(1);
  const uint64_t before = audio_al_bytes_handed_here();
  while (audio_al_bytes_handed_here() == before) audio_update_source(filling);
  ASSERT_EQ(filling->waiting, 1u) << "one step filled the whole song";
  audio_cache_set_thread_fill(1);
  for (const std::string &path : longs) {
    AudioSource request = file_request(path.c_str());
    ASSERT_NE(audio_play_source(&request), nullptr) << path;
  }
  ASSERT_EQ(audio_cache_decodes_under_way(), AUDIO_CACHE_MAX_DECODES);
  logged();
  audio_quit();
  const std::string log = logged();
  EXPECT_NE(log.find("Stopped " + std::to_string(AUDIO_CACHE_MAX_DECODES) + " audio decode(s) under way"),
            std::string::npos)
      << log;
  audio_cache_set_background_bytes(0);
  PHYSFS_unmount(dir.path().c_str());
}

// A line the log's limit left out is told once its window has ended (the steps
// flush) or at the close: the last one left out, with how many more there were.
TEST_F(AudioEngine, LinesLeftOutByTheLogsLimitAreToldWhenTheirWindowEndsAndAtTheClose) {
  const std::string line = "Unsupported or corrupted audio file. (text.wav: no decoder reads it)";
  AudioSource request = file_request("text.wav");
  for (int i = 0; i < 8; i++) EXPECT_EQ(audio_play_source(&request), nullptr);
  std::string log = logged();
  EXPECT_EQ(occurrences(log, line + "\n"), (size_t)AUDIO_LOG_BURST) << log;
  const uint64_t now = SDL_GetTicks64();
  audio_log_flush(now);
  EXPECT_EQ(occurrences(logged(), line), 0u) << "told before the window ended";
  audio_log_flush(now + AUDIO_LOG_WINDOW_MS);
  log = logged();
  EXPECT_EQ(occurrences(log, line + " (2 like it left out)\n"), 1u) << log;
  audio_log_flush(UINT64_MAX);
  EXPECT_EQ(logged(), "") << "told twice";
  // Within the same window, more are left out; the close tells them.
  for (int i = 0; i < 2; i++) EXPECT_EQ(audio_play_source(&request), nullptr);
  EXPECT_EQ(occurrences(logged(), line), 0u);
  audio_quit();
  log = logged();
  EXPECT_EQ(occurrences(log, line + " (1 like it left out)\n"), 1u) << log;
}
