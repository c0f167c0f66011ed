#pragma once
// The scratch game directory of a fuzz target: a fresh directory under /tmp,
// mounted at the root of the virtual file system and set as its write
// directory, removed with everything in it when the process exits. Targets
// put each input in a file here and read it back through the file system,
// as the engine reads a game's files.
#include <physfs.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_scratch {

inline std::string &directory() {
  static std::string path;
  return path;
}

inline void remove_directory() {
  std::error_code ignored;
  if (!directory().empty()) std::filesystem::remove_all(directory(), ignored);
}

inline void *vfs_malloc(PHYSFS_uint64 n) { return SDL_malloc((size_t)n); }
inline void *vfs_realloc(void *p, PHYSFS_uint64 n) { return SDL_realloc(p, (size_t)n); }

// Starts the file system over a new scratch directory; exits the process when it cannot.
inline void start(const char *argv0) {
  char path[] = "/tmp/hvfuzz.XXXXXX";
  if (!mkdtemp(path)) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  directory() = path;
  std::atexit(remove_directory);
  static const PHYSFS_Allocator allocator = {nullptr, nullptr, vfs_malloc, vfs_realloc, SDL_free};
  if (!PHYSFS_setAllocator(&allocator) || !PHYSFS_init(argv0) || !PHYSFS_mount(path, nullptr, 1) ||
      !PHYSFS_setWriteDir(path)) {
    std::fprintf(stderr, "the virtual file system did not start: %s\n",
                 PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    std::exit(2);
  }
}

// Writes bytes to a file of the scratch directory (relative name, parents exist).
inline void write(const char *name, const void *data, size_t size) {
  std::ofstream out(directory() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write((const char *)data, (std::streamsize)size);
  if (!out) {
    std::fprintf(stderr, "cannot write %s in the scratch directory\n", name);
    std::exit(2);
  }
}

}  // namespace fuzz_scratch
