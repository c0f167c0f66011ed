// A game that plays forty three-minute songs in turn, one at a time, each
// its own file: the resident memory of the program as the songs go by and
// at the end, and what it costs to play the first song again once thirty-nine
// others came after it (the steps and milliseconds until it sounds), next to
// the last song played again.
//
// The songs are MP3 (float samples: about 60 MiB of sound each once decoded)
// made from the one-second test tone put back to back. Steps come every
// 1/60 s; each song sounds for half a second before the next is asked for.
#include <SDL.h>
#include <physfs.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_cache.h"
#include "audio/audio_output.h"
#include "bench/audio_bench.h"
#include "services/log.h"
#include "tests/audio/songs.h"

using namespace audio_bench;

namespace {

const int kSongs = 40;
const int kSongSeconds = 180;
const int kStepsSounding = 30;

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM"); -1 when not there.
double status_mib(const char *field) {
  FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return -1.0;
  char line[256];
  double mib = -1.0;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof(line), f)) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      mib = std::atof(line + length + 1) / 1024.0;
      break;
    }
  }
  std::fclose(f);
  return mib;
}

// One step: the song updated and a block of the mix rendered.
void step(AudioSource *song, std::vector<float> &block) {
  SDL_Delay(16);
  audio_update_source(song);
  audio_output_render(block.data(), AUDIO_OUTPUT_FRAMES);
}

// Plays a song until it sounds: the steps it waited and the milliseconds from the request;
// NULL (said) when it did not play.
AudioSource *play_until_sounding(const std::string &name, int *steps, double *ms) {
  std::vector<float> block(AUDIO_OUTPUT_FRAMES * 2);
  const double a = now_ms();
  AudioSource *song = play(name.c_str());
  *steps = 0;
  while (song && song->waiting) {
    step(song, block);
    (*steps)++;
  }
  *ms = now_ms() - a;
  if (song && song->finished) {
    audio_stop_source(song);
    song = nullptr;
  }
  if (!song) std::fprintf(stderr, "%s did not play\n", name.c_str());
  return song;
}

}  // namespace

int main() {
  const char *source = SDL_getenv("HV_SOURCE_DIR");
  const std::string fixtures = std::string(source ? source : HV_DEFAULT_SOURCE_DIR) + "/tests/audio/fixtures";
  const std::string song = audio_songs::mp3_song(read_file(fixtures + "/tone_1s_stereo.mp3"), kSongSeconds);
  char dir[] = "/tmp/hvplaylistXXXXXX";
  if (song.empty() || !mkdtemp(dir)) {
    std::fprintf(stderr, "cannot make the songs\n");
    return 1;
  }
  std::vector<std::string> names;
  for (int i = 0; i < kSongs; i++) {
    names.push_back("song" + std::to_string(i) + ".mp3");
    if (!write_file(std::string(dir) + "/" + names.back(), song)) {
      std::fprintf(stderr, "cannot make the songs\n");
      return 1;
    }
  }
  if (!open_engine(dir)) return 1;
#ifdef AUDIO_CACHE_SONG_BUDGET_BYTES
  std::printf("songs no source plays are kept within %.0f MiB\n", AUDIO_CACHE_SONG_BUDGET_BYTES / 1048576.0);
#else
  std::printf("songs are kept until the engine closes\n");
#endif
  std::printf("%d songs of %d s (44.1 kHz stereo MP3) in turn; resident memory at the start %.0f MiB\n", kSongs,
              kSongSeconds, status_mib("VmRSS"));
  std::vector<float> block(AUDIO_OUTPUT_FRAMES * 2);
  double first_ms = 0.0;
  int first_steps = 0;
  for (int i = 0; i < kSongs; i++) {
    int steps = 0;
    double ms = 0.0;
    AudioSource *playing = play_until_sounding(names[i], &steps, &ms);
    if (!playing) return 1;
    if (i == 0) {
      first_steps = steps;
      first_ms = ms;
    }
    for (int s = 0; s < kStepsSounding; s++) step(playing, block);
    audio_stop_source(playing);
    if ((i + 1) % 10 == 0) std::printf("  after %2d songs: resident %.0f MiB\n", i + 1, status_mib("VmRSS"));
  }
  std::printf("at the end: resident %.0f MiB, at most %.0f MiB\n", status_mib("VmRSS"), status_mib("VmHWM"));
  std::printf("the first song's first play: sounding after %d steps, %.1f ms\n", first_steps, first_ms);
  for (int i : {0, kSongs - 1}) {
    int steps = 0;
    double ms = 0.0;
    AudioSource *again = play_until_sounding(names[i], &steps, &ms);
    if (!again) return 1;
    std::printf("%s song played again: sounding after %d steps, %.1f ms\n", i == 0 ? "the first" : "the last", steps,
                ms);
    audio_stop_source(again);
  }
  audio_quit();
  PHYSFS_deinit();
  for (const std::string &name : names) std::remove((std::string(dir) + "/" + name).c_str());
  rmdir(dir);
  return 0;
}
