#pragma once
// Shared by the audio benchmarks: a millisecond clock, whole files read and
// written on the host, and a file played through the engine as a game would.
#include <SDL.h>
#include <physfs.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "audio/audio.h"
#include "services/log.h"

namespace audio_bench {

inline double now_ms() {
  return 1000.0 * (double)SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency();
}

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool write_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return (bool)out;
}

// A new source playing the file at the virtual path; NULL when refused.
inline AudioSource *play(const char *path) {
  AudioSource request;
  SDL_zero(request);
  request.kind = AUDIO_KIND_FILE;
  request.input.path = path;
  request.gain = 1.0f;
  request.pitch = 1.0f;
  return audio_play_source(&request);
}

// The log, the virtual file system with dir as its root, and the engine on the loopback
// device; false (said) when any of them fails.
inline bool open_engine(const char *dir) {
  log_init();
  PHYSFS_init(nullptr);
  if (!PHYSFS_mount(dir, "/", 1) || !audio_init_without_device()) {
    std::fprintf(stderr, "no songs or no loopback device\n");
    return false;
  }
  return true;
}

}  // namespace audio_bench
