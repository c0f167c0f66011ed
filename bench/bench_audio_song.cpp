// The first play of a long MP3: what decoding it whole costs the thread that
// does it, and what the simulation steps pay now that it decodes on a thread
// of its own: the longest step (the play request and the per-step updates)
// and how many steps the song waits before it sounds. The song is the test
// tone (22050 Hz mono, 32 kbit/s) repeated to 26 seconds; a 44.1 kHz stereo
// song costs its decoder several times as much.
#include <SDL.h>
#include <physfs.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_decode.h"
#include "audio/audio_output.h"
#include "services/log.h"

namespace {

double now_ms() { return 1000.0 * (double)SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency(); }

// The fixture's frames back to back until they last `seconds`; MP3 frames need no container.
bool write_song(const std::string &fixture, const std::string &target, double seconds) {
  std::ifstream in(fixture, std::ios::binary);
  const std::string tone((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (tone.empty()) return false;
  std::ofstream out(target, std::ios::binary);
  for (double played = 0.0; played < seconds; played += 0.366) out << tone;  // 0.366 s a copy
  return (bool)out;
}

}  // namespace

int main() {
  const char *source = SDL_getenv("HV_SOURCE_DIR");
  const std::string fixtures = std::string(source ? source : HV_DEFAULT_SOURCE_DIR) + "/tests/audio/fixtures";
  char dir[] = "/tmp/hvsongXXXXXX";
  if (!mkdtemp(dir) || !write_song(fixtures + "/tone_mono.mp3", std::string(dir) + "/song.mp3", 26.0)) {
    std::fprintf(stderr, "cannot make the song\n");
    return 1;
  }
  log_init();
  PHYSFS_init(nullptr);
  if (!PHYSFS_mount(dir, "/", 1) || !audio_init_without_device()) {
    std::fprintf(stderr, "no song or no loopback device\n");
    return 1;
  }

  // Decoding it whole, as the first play did on the simulation thread.
  std::vector<double> whole;
  float seconds = 0.0f;
  for (int i = 0; i < 5; i++) {
    AudioDecoded decoded;
    const double a = now_ms();
    if (!audio_decode_file("song.mp3", 1, &decoded, nullptr)) return 1;
    whole.push_back(now_ms() - a);
    seconds = (float)(decoded.size / sizeof(float)) / (float)decoded.frequency;
    audio_decoded_free(&decoded);
  }
  std::sort(whole.begin(), whole.end());
  std::printf("decoding a %.1f s MP3 whole: median %.1f ms (of 5)\n", seconds, whole[whole.size() / 2]);

  // The first play now: steps every 1/60 s of sound until it sounds.
  AudioSource request;
  SDL_zero(request);
  request.kind = AUDIO_KIND_FILE;
  request.input.path = "song.mp3";
  request.gain = 1.0f;
  request.pitch = 1.0f;
  double a = now_ms();
  AudioSource *song = audio_play_source(&request);
  double longest = now_ms() - a;
  const double play_ms = longest;
  int steps = 0;
  std::vector<float> block(AUDIO_OUTPUT_FRAMES * 2);
  while (song && song->waiting) {
    SDL_Delay(16);
    a = now_ms();
    audio_update_source(song);
    longest = std::max(longest, now_ms() - a);
    audio_output_render(block.data(), AUDIO_OUTPUT_FRAMES);
    steps++;
  }
  if (!song || song->finished) return 1;
  std::printf("first play: the request %.2f ms, the longest step %.2f ms; it sounded after %d steps "
              "(%.1f s long)\n",
              play_ms, longest, steps, song->duration);
  audio_quit();
  PHYSFS_deinit();
  std::remove((std::string(dir) + "/song.mp3").c_str());
  rmdir(dir);
  return 0;
}
