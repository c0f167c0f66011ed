#pragma once
// Shared by the audio tests: the engine opened on openal-soft's loopback
// device without an SDL device, the decoder fixtures mounted as the virtual
// file system's root, and the mix rendered on request and measured with a
// Goertzel filter (the amplitude of one frequency in one channel).
#include <gtest/gtest.h>
#include <physfs.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_output.h"
#include "services/log.h"

namespace audio_test {

inline std::string fixtures_dir() {
  const char *source = std::getenv("HV_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/audio/fixtures";
}

// The bytes of a fixture; "" when it cannot be read.
inline std::string read_fixture(const char *name) {
  std::ifstream in(fixtures_dir() + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Interleaved stereo frames of the mix.
struct Mix {
  std::vector<float> samples;
  size_t frames() const { return samples.size() / 2; }
};

// Renders seconds of the mix in blocks as the SDL callback would.
inline Mix render(double seconds) {
  Mix mix;
  const size_t frames = (size_t)(seconds * AUDIO_OUTPUT_RATE);
  mix.samples.resize(frames * 2);
  size_t done = 0;
  while (done < frames) {
    const size_t block = std::min<size_t>(AUDIO_OUTPUT_FRAMES, frames - done);
    EXPECT_EQ(audio_output_render(mix.samples.data() + done * 2, (int)block), 1);
    done += block;
  }
  return mix;
}

// The amplitude of a sine at freq in channel (0 left, 1 right) over frames [from, from+count).
inline double goertzel(const Mix &mix, int channel, double freq, size_t from = 0, size_t count = 0) {
  if (count == 0 || from + count > mix.frames()) count = mix.frames() > from ? mix.frames() - from : 0;
  if (count == 0) return 0.0;
  const double w = 2.0 * M_PI * freq / AUDIO_OUTPUT_RATE;
  const double coeff = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < count; i++) {
    const double s = mix.samples[(from + i) * 2 + channel] + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return 2.0 * std::sqrt(power > 0 ? power : 0) / (double)count;
}

inline bool all_finite(const Mix &mix) {
  for (float s : mix.samples) {
    if (!std::isfinite(s)) return false;
  }
  return true;
}

inline float peak(const Mix &mix) {
  float p = 0.0f;
  for (float s : mix.samples) p = std::max(p, std::fabs(s));
  return p;
}

// A sine of amplitude at freq, channels interleaved (the same in each), rate per second.
inline std::vector<float> sine(double freq, double amplitude, double seconds, int channels = 1, int rate = 48000) {
  const size_t frames = (size_t)(seconds * rate);
  std::vector<float> s(frames * channels);
  for (size_t i = 0; i < frames; i++) {
    for (int c = 0; c < channels; c++) s[i * channels + c] = (float)(amplitude * std::sin(2 * M_PI * freq * i / rate));
  }
  return s;
}

// The fixtures mounted and the log started; the engine stopped and everything let go after.
class AudioFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(log_init());
    ASSERT_NE(PHYSFS_init(nullptr), 0);
    ASSERT_NE(PHYSFS_mount(fixtures_dir().c_str(), "/", 1), 0);
  }
  void TearDown() override {
    audio_quit();
    PHYSFS_deinit();
    log_free_entries(log_get_entries());
    FILE *sink = std::fopen("/dev/null", "w");
    log_set_output(sink);
    log_quit();
    log_set_output(nullptr);
    if (sink) std::fclose(sink);
  }
  // The log lines queued since the last call, joined.
  std::string logged() {
    std::string text;
    LogEntry *entries = log_get_entries();
    for (LogEntry *e = entries; e; e = e->next) text += std::string(e->text) + "\n";
    log_free_entries(entries);
    return text;
  }
  // A static request for samples (kept alive by the caller until played).
  static AudioSource static_request(std::vector<float> &samples, uint32_t channels = 1, uint32_t rate = 48000,
                                    uint32_t looping = 0) {
    AudioSource request;
    SDL_zero(request);
    request.kind = AUDIO_KIND_STATIC;
    request.input.samples = samples.data();
    request.source_data.samples.count = samples.size();
    request.channels = channels;
    request.rate = rate;
    request.looping = looping;
    request.gain = 1.0f;
    request.pitch = 1.0f;
    return request;
  }
  static AudioSource file_request(const char *path) {
    AudioSource request;
    SDL_zero(request);
    request.kind = AUDIO_KIND_FILE;
    request.input.path = path;
    request.gain = 1.0f;
    request.pitch = 1.0f;
    return request;
  }
};

// The engine on the loopback device, rendered only by render().
class AudioTest : public AudioFilesTest {
 protected:
  void SetUp() override {
    AudioFilesTest::SetUp();
    ASSERT_EQ(audio_init_without_device(), 1);
  }
};

}  // namespace audio_test
