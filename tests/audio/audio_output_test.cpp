// The engine with an SDL device whose callback renders the loopback device:
// SDL's dummy driver runs the callback in real time, so sounds advance and
// end while nobody listens; no device falls back to the dummy driver; an
// output left for the first sound opens on a thread of its own, keeps the
// sounds asked for meanwhile waiting, and a quit during that open waits for it;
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

// The first sound starts opening the output on a thread of its own (held
// here); it and the sounds asked for meanwhile are made at once, with copies
// of what the caller lets go of, and wait. Once the output is open, the next
// update of each starts it as a request made then would, from where it was
// asked to.
TEST_F(AudioDevice, SoundsAskedForWhileTheOutputOpensWaitAndThenPlay) {
  audio_hold_background_open(1);
  ASSERT_EQ(audio_init_at_first_sound(), 1);
  EXPECT_EQ(audio_output_opening(), 0) << "opening before the first sound";
  std::vector<float> *tone = new std::vector<float>(sine(440, 0.1, 0.5));
  AudioSource tone_request = looping_tone(*tone);
  AudioSource *looping = audio_play_source(&tone_request);
  delete tone;  // the caller's samples are gone after the call, as the reconciliation's are
  std::string *path = new std::string("tone_s16_mono.wav");
  AudioSource file_req = file_request(path->c_str());
  file_req.requested_offset = 0.1f;
  AudioSource *file = audio_play_source(&file_req);
  delete path;
  ASSERT_NE(looping, nullptr);
  ASSERT_NE(file, nullptr);
  for (int update = 0; update < 3; update++) {
    audio_update_source(looping);
    audio_update_source(file);
  }
  EXPECT_EQ(audio_output_opening(), 1);
  EXPECT_EQ(audio_output_sdl_driver(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "opened while held";
  EXPECT_EQ(looping->waiting, (uint32_t)AUDIO_WAIT_OUTPUT);
  EXPECT_EQ(file->waiting, (uint32_t)AUDIO_WAIT_OUTPUT);
  EXPECT_NEAR(looping->duration, 0.5, 0.001) << "a static sound's length is known before the output";
  EXPECT_NEAR(file->duration, 0.25, 0.001) << "the probe tells a file's length before the output";
  EXPECT_FLOAT_EQ(file->applied_offset, 0.1f) << "the offset asked for reads back while waiting";

  audio_hold_background_open(0);
  for (int waited = 0; waited < 5000 && file->waiting; waited++) {
    SDL_Delay(1);
    audio_update_source(looping);
    audio_update_source(file);
  }
  ASSERT_EQ(file->waiting, 0u) << "the output never arrived";
  EXPECT_EQ(looping->waiting, 0u);
  EXPECT_EQ(audio_output_opening(), 0);
  EXPECT_STREQ(audio_output_sdl_driver(), "dummy");
  EXPECT_EQ(file->length_changed, 0u);
  EXPECT_NEAR(file->duration, 0.25, 0.001);
  EXPECT_GE(file->applied_offset, 0.099f) << "started from the offset asked for";
  ALint state = 0;
  alGetSourcei(looping->al_source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  // What is left of the file, 0.15 s, is over after 20 blocks of 1024 frames (0.43 s).
  ASSERT_TRUE(callbacks_pass(20));
  audio_update_source(file);
  audio_update_source(looping);
  EXPECT_EQ(file->finished, 1u);
  EXPECT_EQ(looping->finished, 0u);
  AudioSource later = file_request("tone_s16_mono.wav");
  AudioSource *s = audio_play_source(&later);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->waiting, 0u) << "later sounds start at once";
}

// A game ends while the output still opens for its first sounds: the quit
// waits for the open, then lets every sound go and closes what the open made.
// A game that played no sound opened nothing. Nothing opens after the quit.
TEST_F(AudioDevice, AQuitWhileTheOutputOpensWaitsForItAndClosesIt) {
  static int released;
  for (int sounds : {3, 0}) {
    SCOPED_TRACE(std::to_string(sounds) + " sounds");
    released = 0;
    audio_hold_background_open(1);
    ASSERT_EQ(audio_init_at_first_sound(), 1);
    std::vector<float> tone = sine(440, 0.1, 0.5);
    for (int i = 0; i < sounds; i++) {
      AudioSource request = i == 0 ? file_request("tone_s16_mono.wav") : looping_tone(tone);
      request.release = [](AudioSource *) { released++; };
      ASSERT_NE(audio_play_source(&request), nullptr);
    }
    EXPECT_EQ(audio_output_opening(), sounds > 0 ? 1 : 0);
    audio_quit();
    EXPECT_EQ(released, sounds);
    EXPECT_EQ(audio_live_count(), 0u);
    EXPECT_EQ(audio_output_opening(), 0) << "the quit left the opening thread behind";
    EXPECT_EQ(audio_output_sdl_driver(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "what the open made is still open";
    AudioSource file = file_request("tone_s16_mono.wav");
    EXPECT_EQ(audio_play_source(&file), nullptr) << "after audio_quit nothing opens again";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
}

// Opened on its own thread, the fallback leaves the environment alone (the main
// thread reads it meanwhile) and chooses the dummy driver by SDL's hint instead.
TEST_F(AudioDevice, AnOutputOpenedInTheBackgroundWithoutADeviceFallsBackToTheDummyDriver) {
  SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(audio_init_at_first_sound(), 1);
  AudioSource file = file_request("tone_s16_mono.wav");
  ASSERT_NE(audio_play_source(&file), nullptr);
  for (int waited = 0; waited < 5000 && !audio_output_ready(); waited++) SDL_Delay(1);
  ASSERT_EQ(audio_output_ready(), 1);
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
