// The first play of a long MP3 and a long Ogg: what decoding each whole
// costs the thread that does it, what the probe costs the simulation thread
// (finding the format and length, reading the file as far as that needs:
// the step that plays it pays this), and what the steps pay in all: the play
// request, the longest per-step update and how many steps the song waits
// before it sounds.
//
// Then what a game feels: steps that play a short effect every fourth step
// while a song is started (one, then six at once), with a thread rendering
// the mix as SDL's audio thread does; the longest step with the effects alone
// and once the song was asked for. A three-minute WAV is played the same way,
// and the engine is shut down while six songs decode.
//
// The songs are made from the one-second test tones (44.1 kHz stereo, MP3 at
// 128 kbit/s) put back to back until they last three minutes: for MP3 the
// files themselves (so each copy's header tells one second and the probe has
// to count the frames), for Ogg the audio pages with their positions, numbers
// and checksums made anew. Files named on the command line are measured too.
#include <SDL.h>
#include <physfs.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_al.h"
#include "audio/audio_cache.h"
#include "audio/audio_decode.h"
#include "audio/audio_file.h"
#include "audio/audio_output.h"
#include "bench/audio_bench.h"
#include "services/log.h"
#include "tests/audio/songs.h"

using namespace audio_bench;
using namespace audio_songs;

namespace {

const int kSongSeconds = 180;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Probe and whole decode, five times each, then a first play stepped every 1/60 s of sound.
bool measure(const char *name) {
  std::vector<double> whole, probe;
  double seconds = 0.0;
  for (int i = 0; i < 5; i++) {
    const double a = now_ms();
    AudioProbe found;
    unsigned char *bytes = nullptr;
    // What the step pays: one open that reads the first bytes telling the
    // kind, then the probe on that handle.
    AudioFile file;
    const int opened = audio_file_open(name, &file, nullptr) && audio_probe_opened(&file, 1, &found, &bytes);
    audio_file_close(&file);
    probe.push_back(now_ms() - a);
    SDL_free(bytes);
    if (!opened) return false;
  }
  for (int i = 0; i < 5; i++) {
    AudioDecoded decoded;
    const double a = now_ms();
    if (!audio_decode_file(name, 1, &decoded, nullptr)) return false;
    whole.push_back(now_ms() - a);
    seconds = (double)(decoded.size / ((decoded.bits / 8) * decoded.channels)) / decoded.frequency;
    audio_decoded_free(&decoded);
  }
  PHYSFS_Stat st;
  const double mib = PHYSFS_stat(name, &st) ? st.filesize / 1048576.0 : 0.0;
  std::printf("%s: %.1f s, %.2f MiB\n", name, seconds, mib);
  std::printf("  decoding it whole: median %.1f ms; probing it: median %.2f ms (of 5)\n", median(whole),
              median(probe));

  double a = now_ms();
  AudioSource *song = play(name);
  const double play_ms = now_ms() - a;
  if (!song) return false;
  const float length = song->duration;
  double longest = 0.0;
  int steps = 0;
  std::vector<float> block(AUDIO_OUTPUT_FRAMES * 2);
  while (song->waiting) {
    SDL_Delay(16);
    a = now_ms();
    audio_update_source(song);
    longest = std::max(longest, now_ms() - a);
    audio_output_render(block.data(), AUDIO_OUTPUT_FRAMES);
    steps++;
  }
  if (song->finished) return false;
  std::printf("  first play: the request %.2f ms (length %.3f s at once, %.3f s decoded), the longest step "
              "after it %.2f ms; it sounded after %d steps\n",
              play_ms, length, song->duration, longest, steps);
  audio_stop_source(song);
  return true;
}


// Renders the mix in real time on a thread of its own, as SDL's audio thread does.
struct MixThread {
  std::atomic<bool> stop{false};
  std::thread thread;
  MixThread() {
    thread = std::thread([this] {
      std::vector<float> block(AUDIO_OUTPUT_FRAMES * 2);
      while (!stop) {
        audio_output_render(block.data(), AUDIO_OUTPUT_FRAMES);
        SDL_Delay(1000 * AUDIO_OUTPUT_FRAMES / AUDIO_OUTPUT_RATE);
      }
    });
  }
  ~MixThread() {
    stop = true;
    thread.join();
  }
};

// Steps every 1/60 s: an effect every fourth step, every live source updated
// and the finished ones stopped. The songs are asked for at step 30 and the
// steps go on until each sounds, then 30 more. Prints the longest step before
// the songs, the step that asked for them and the longest after it.
bool steps_with_effects(const char *what, const std::vector<std::string> &songs) {
  MixThread mixing;
  std::vector<AudioSource *> live;
  double before = 0.0, request = 0.0, after = 0.0;
  int sounding_at = -1;
  for (int step = 0; step < 30 + 30 || sounding_at < 0; step++) {
    SDL_Delay(16);
    const double a = now_ms();
    if (step % 4 == 0) {
      AudioSource *effect = play("effect.wav");
      if (effect) live.push_back(effect);
    }
    if (step == 30) {
      for (const std::string &song : songs) {
        AudioSource *s = play(song.c_str());
        if (!s) return false;
        live.push_back(s);
      }
    }
    const double asked = now_ms();
    bool waiting = false;
    for (size_t i = 0; i < live.size();) {
      audio_update_source(live[i]);
      waiting = waiting || live[i]->waiting;
      if (live[i]->finished) {
        audio_stop_source(live[i]);
        live.erase(live.begin() + (long)i);
      } else {
        i++;
      }
    }
    const double took = now_ms() - a;
    if (step < 30) {
      before = std::max(before, took);
    } else if (step == 30) {
      request = asked - a;
      after = std::max(after, now_ms() - asked);
    } else {
      after = std::max(after, took);
    }
    if (step >= 30 && !waiting && sounding_at < 0) sounding_at = step;
    if (step > 5000) return false;
  }
  for (AudioSource *s : live) audio_stop_source(s);
  std::printf("  %s: longest step with effects alone %.2f ms; the step asking %.2f ms; the longest step after "
              "it %.2f ms; sounding after %d steps\n",
              what, before, request, after, sounding_at - 30);
  return true;
}

// Shutting down while six songs decode: how long the engine takes to close.
void quit_while_decoding(const std::vector<std::string> &songs) {
  for (const std::string &song : songs) play(song.c_str());
  const double a = now_ms();
  audio_quit();
  std::printf("  shutting down while %zu songs decode: %.1f ms\n", songs.size(), now_ms() - a);
}

}  // namespace

int main(int argc, char **argv) {
  const char *source = SDL_getenv("HV_SOURCE_DIR");
  const std::string fixtures = std::string(source ? source : HV_DEFAULT_SOURCE_DIR) + "/tests/audio/fixtures";
  char dir[] = "/tmp/hvsongXXXXXX";
  if (!mkdtemp(dir) || !write_file(std::string(dir) + "/song.mp3", mp3_song(read_file(fixtures + "/tone_1s_stereo.mp3"), kSongSeconds)) ||
      !write_file(std::string(dir) + "/song.ogg", ogg_song(read_file(fixtures + "/tone_1s_stereo.ogg"), kSongSeconds)) ||
      !write_file(std::string(dir) + "/effect.wav", wav_tone(0.2, 44100, 660.0)) ||
      !write_file(std::string(dir) + "/song.wav", wav_tone(kSongSeconds, 44100, 440.0))) {
    std::fprintf(stderr, "cannot make the songs\n");
    return 1;
  }
  if (!open_engine(dir)) return 1;
  std::vector<std::string> names = {"song.mp3", "song.ogg"};
  for (int i = 1; i < argc; i++) {
    // A file of the caller's, mounted by its folder.
    std::string path = argv[i];
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!PHYSFS_mount(folder.c_str(), "/given", 1)) continue;
    names.push_back("/given/" + path.substr(slash == std::string::npos ? 0 : slash + 1));
  }
  int status = 0;
  for (const std::string &name : names) {
    if (!measure(name.c_str())) {
      std::fprintf(stderr, "%s did not decode\n", name.c_str());
      status = 1;
    }
  }
  // Six copies of each song, each its own file (the cache goes by path).
  std::vector<std::string> made = {"song.mp3", "song.ogg", "effect.wav", "song.wav", "one.mp3", "one.ogg"};
  std::vector<std::string> six_mp3, six_ogg, quitting;
  const std::string mp3 = read_file(std::string(dir) + "/song.mp3"), ogg = read_file(std::string(dir) + "/song.ogg");
  write_file(std::string(dir) + "/one.mp3", mp3);
  write_file(std::string(dir) + "/one.ogg", ogg);
  for (int i = 0; i < 6; i++) {
    for (const char *kind : {"mp3", "ogg"}) {
      for (const char *set : {"six", "quit"}) {
        const std::string name = std::string(set) + std::to_string(i) + "." + kind;
        write_file(std::string(dir) + "/" + name, kind[0] == 'm' ? mp3 : ogg);
        made.push_back(name);
        (set[0] == 'q' ? quitting : kind[0] == 'm' ? six_mp3 : six_ogg).push_back(name);
      }
    }
  }
  // Twice: songs' buffers filled by their decoding threads, then by the steps, as where
  // the library has no thread-local contexts. The engine starts afresh for the second.
  for (int thread_fill = 1; thread_fill >= 0; thread_fill--) {
    audio_cache_set_thread_fill(thread_fill);
    std::printf("steps of a game playing a 0.2 s effect every fourth step, songs' buffers filled %s "
                "(buffer sub-data extension %s, not used):\n",
                // What runs, not what was asked: without thread-local contexts the steps fill.
                thread_fill && audio_output_has_worker() ? "by their decoding threads" : "by the steps",
                alIsExtensionPresent("AL_SOFT_buffer_sub_data") ? "present" : "absent");
    const bool stepped = steps_with_effects("an MP3 song", {"one.mp3"}) &&
                         steps_with_effects("an Ogg song", {"one.ogg"}) &&
                         steps_with_effects("a WAV song (30 MiB)", {"song.wav"}) &&
                         steps_with_effects("six MP3 songs at once", six_mp3) &&
                         steps_with_effects("six Ogg songs at once", six_ogg);
    if (!stepped) {
      std::fprintf(stderr, "a song did not play\n");
      status = 1;
    }
    audio_quit();
    if (!audio_init_without_device()) return 1;
  }
  audio_cache_set_thread_fill(1);
  quit_while_decoding(quitting);
  PHYSFS_deinit();
  for (const std::string &name : made) std::remove((std::string(dir) + "/" + name).c_str());
  rmdir(dir);
  return status;
}
