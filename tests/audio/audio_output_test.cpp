// The engine with an SDL device whose callback renders the loopback device:
// SDL's dummy driver runs the callback in real time, so sounds advance and
// end while nobody listens; no device falls back to the dummy driver; a start
// that waits opens the output at the first sound, and only then;
// sources come and go by the ten thousand while the callback renders; and
// the engine stops cleanly while a callback is running, in order or by exit.
#include <SDL.h>
#include <physfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_output.h"
#include "services/log.h"
#include "tests/audio/audio_fixture.h"

using namespace audio_test;

namespace {

class AudioDevice : public AudioFilesTest {
 protected:
  void SetUp() override {
    AudioFilesTest::SetUp();
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // Waits (a guard, not a measure) until the callback has run n more times.
  static bool callbacks_pass(uint64_t n) {
    const uint64_t start = audio_output_callbacks();
    for (int waited = 0; waited < 5000; waited++) {
      if (audio_output_callbacks() >= start + n) return true;
      SDL_Delay(1);
    }
    return false;
  }
  static AudioSource looping_tone(std::vector<float> &samples) { return static_request(samples, 1, 48000, 1); }
};

}  // namespace

TEST_F(AudioDevice, TheDummyDriverRunsTheCallbackSoSoundsEndOnTime) {
  ASSERT_EQ(audio_init(), 1);
  EXPECT_STREQ(audio_output_sdl_driver(), "dummy");
  EXPECT_EQ(audio_output_limiter(), 1);
  float block[16];
  EXPECT_EQ(audio_output_render(block, 8), 0) << "the device renders, nobody else";
  AudioSource request = file_request("tone_s16_mono.wav");
  AudioSource *s = audio_play_source(&request);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(callbacks_pass(2));
  audio_update_source(s);
  EXPECT_EQ(s->finished, 0u);
  // 0.25 s of sound: over after 20 blocks of 1024 frames (0.43 s).
  ASSERT_TRUE(callbacks_pass(20));
  audio_update_source(s);
  EXPECT_EQ(s->finished, 1u);
}

TEST_F(AudioDevice, NoDeviceFallsBackToTheDummyDriver) {
  SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(audio_init(), 1);
  EXPECT_STREQ(SDL_getenv("SDL_AUDIODRIVER"), "dummy");
  EXPECT_STREQ(audio_output_sdl_driver(), "dummy");
  EXPECT_TRUE(callbacks_pass(2));
}

// A start that waits for the first sound: nothing opens until a source is asked for, then
// the output is what audio_init makes (generated sound needs the float formats it reads).
TEST_F(AudioDevice, AWaitingOutputOpensAtTheFirstSound) {
  ASSERT_EQ(audio_init_at_first_sound(), 1);
  EXPECT_EQ(audio_output_waiting(), 1);
  EXPECT_EQ(audio_output_sdl_driver(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no SDL audio before the first sound";
  std::vector<float> tone = sine(440, 0.01, 0.5);
  AudioSource request = looping_tone(tone);
  AudioSource *s = audio_play_source(&request);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(audio_output_waiting(), 0);
  EXPECT_STREQ(audio_output_sdl_driver(), "dummy");
  EXPECT_TRUE(callbacks_pass(2));
  AudioSource file = file_request("tone_s16_mono.wav");
  EXPECT_NE(audio_play_source(&file), nullptr) << "later sounds use the same output";
  audio_quit();
  EXPECT_EQ(audio_output_sdl_driver(), nullptr);
  EXPECT_EQ(audio_live_count(), 0u);
}

TEST_F(AudioDevice, AWaitingOutputThatNeverSoundsOpensNothing) {
  ASSERT_EQ(audio_init_at_first_sound(), 1);
  audio_stop_unkept_sources();
  audio_quit();
  EXPECT_EQ(audio_output_waiting(), 0);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  AudioSource file = file_request("tone_s16_mono.wav");
  EXPECT_EQ(audio_play_source(&file), nullptr) << "after audio_quit nothing opens again";
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// Opened from the simulation thread, the fallback leaves the environment alone (the main
// thread reads it meanwhile) and chooses the dummy driver by SDL's hint instead.
TEST_F(AudioDevice, AWaitingOutputWithoutADeviceFallsBackToTheDummyDriver) {
  SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(audio_init_at_first_sound(), 1);
  AudioSource file = file_request("tone_s16_mono.wav");
  ASSERT_NE(audio_play_source(&file), nullptr);
  EXPECT_STREQ(audio_output_sdl_driver(), "dummy");
  EXPECT_STREQ(SDL_getenv("SDL_AUDIODRIVER"), "no-such-driver");
  EXPECT_TRUE(callbacks_pass(2));
  audio_quit();
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

TEST_F(AudioDevice, TenThousandStartsAndStopsWhileTheCallbackRenders) {
  ASSERT_EQ(audio_init(), 1);
  std::vector<float> tone = sine(440, 0.1, 0.05);
  std::vector<AudioSource *> playing;
  const uint64_t before = audio_output_callbacks();
  for (int i = 0; i < 10000; i++) {
    AudioSource request = looping_tone(tone);
    request.x = (float)(i % 7) / 7.0f;
    AudioSource *s = audio_play_source(&request);
    ASSERT_NE(s, nullptr) << i;
    playing.push_back(s);
    if (playing.size() > 40 || i % 3 == 0) {
      audio_stop_source(playing.front());
      playing.erase(playing.begin());
    }
    if (i % 500 == 0) SDL_Delay(2);  // let the callback in between
  }
  while (!playing.empty()) {
    audio_stop_source(playing.back());
    playing.pop_back();
  }
  EXPECT_EQ(audio_live_count(), 0u);
  EXPECT_GT(audio_output_callbacks(), before) << "the callback rendered meanwhile";
  EXPECT_TRUE(callbacks_pass(2));
}

TEST_F(AudioDevice, StoppingWhileACallbackRendersIsClean) {
  std::vector<float> tone = sine(440, 0.01, 0.5);
  for (int round = 0; round < 10; round++) {
    ASSERT_EQ(audio_init(), 1) << round;
    for (int i = 0; i < 200; i++) {
      AudioSource request = looping_tone(tone);
      ASSERT_NE(audio_play_source(&request), nullptr);
    }
    ASSERT_TRUE(callbacks_pass(1));
    // The callback mixes 200 sources now; quitting waits for it, then tears down.
    audio_quit();
    EXPECT_EQ(audio_live_count(), 0u);
  }
}

TEST_F(AudioDevice, AnExitThatSkipsTheShutdownStopsTheDeviceFirst) {
  for (int round = 0; round < 3; round++) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!audio_init()) _exit(3);
      std::vector<float> tone = sine(440, 0.01, 0.5);
      for (int i = 0; i < 200; i++) {
        AudioSource request = looping_tone(tone);
        audio_play_source(&request);
      }
      if (!callbacks_pass(1)) _exit(4);
      std::exit(0);  // no audio_quit: the atexit handler must stop the callback
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}
