// The first play of a long MP3 and a long Ogg: what decoding each whole
// costs the thread that does it, what the probe costs the simulation thread
// (finding the format and length, reading the file as far as that needs:
// the step that plays it pays this), and what the steps pay in all: the play
// request, the longest per-step update and how many steps the song waits
// before it sounds.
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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_decode.h"
#include "audio/audio_file.h"
#include "audio/audio_output.h"
#include "services/log.h"

namespace {

const double kSongSeconds = 180.0;

double now_ms() { return 1000.0 * (double)SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency(); }

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool write_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return (bool)out;
}

// The fixture's frames back to back; MP3 frames need no container.
std::string mp3_song(const std::string &tone) {
  std::string song;
  for (double played = 0.0; played < kSongSeconds; played += 1.0) song += tone;
  return song;
}

uint32_t ogg_crc(const std::string &page) {
  uint32_t crc = 0;
  for (unsigned char byte : page) {
    crc ^= (uint32_t)byte << 24;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

void put32(std::string &page, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) page[at + i] = (char)(value >> (8 * i));
}

// The tone's header pages, then its audio pages again and again, each with
// the position it has in the song, the next sequence number and its checksum.
std::string ogg_song(const std::string &tone) {
  std::vector<std::string> pages;
  for (size_t at = 0; at + 27 <= tone.size() && tone.compare(at, 4, "OggS") == 0;) {
    const size_t segments = (unsigned char)tone[at + 26];
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; i++) size += (unsigned char)tone[at + 27 + i];
    pages.push_back(tone.substr(at, size));
    at += size;
  }
  auto granule = [](const std::string &page) {
    uint64_t g = 0;
    for (int i = 7; i >= 0; i--) g = (g << 8) | (unsigned char)page[6 + i];
    return g;
  };
  size_t first_audio = 0;
  while (first_audio < pages.size() && granule(pages[first_audio]) == 0) first_audio++;
  if (first_audio == 0 || first_audio == pages.size()) return "";
  const uint64_t tone_frames = granule(pages.back());
  std::string song;
  for (size_t i = 0; i < first_audio; i++) song += pages[i];
  uint32_t sequence = (uint32_t)first_audio;
  const int copies = (int)kSongSeconds;
  for (int copy = 0; copy < copies; copy++) {
    for (size_t i = first_audio; i < pages.size(); i++) {
      std::string page = pages[i];
      const uint64_t g = granule(page) + (uint64_t)copy * tone_frames;
      for (int b = 0; b < 8; b++) page[6 + b] = (char)(g >> (8 * b));
      const bool last = copy == copies - 1 && i == pages.size() - 1;
      page[5] = (char)(last ? (page[5] | 0x04) : (page[5] & ~0x04));
      put32(page, 18, sequence++);
      put32(page, 22, 0);
      put32(page, 22, ogg_crc(page));
      song += page;
    }
  }
  return song;
}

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

  AudioSource request;
  SDL_zero(request);
  request.kind = AUDIO_KIND_FILE;
  request.input.path = name;
  request.gain = 1.0f;
  request.pitch = 1.0f;
  double a = now_ms();
  AudioSource *song = audio_play_source(&request);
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

}  // namespace

int main(int argc, char **argv) {
  const char *source = SDL_getenv("HV_SOURCE_DIR");
  const std::string fixtures = std::string(source ? source : HV_DEFAULT_SOURCE_DIR) + "/tests/audio/fixtures";
  char dir[] = "/tmp/hvsongXXXXXX";
  if (!mkdtemp(dir) || !write_file(std::string(dir) + "/song.mp3", mp3_song(read_file(fixtures + "/tone_1s_stereo.mp3"))) ||
      !write_file(std::string(dir) + "/song.ogg", ogg_song(read_file(fixtures + "/tone_1s_stereo.ogg")))) {
    std::fprintf(stderr, "cannot make the songs\n");
    return 1;
  }
  log_init();
  PHYSFS_init(nullptr);
  if (!PHYSFS_mount(dir, "/", 1) || !audio_init_without_device()) {
    std::fprintf(stderr, "no songs or no loopback device\n");
    return 1;
  }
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
  audio_quit();
  PHYSFS_deinit();
  std::remove((std::string(dir) + "/song.mp3").c_str());
  std::remove((std::string(dir) + "/song.ogg").c_str());
  rmdir(dir);
  return status;
}
