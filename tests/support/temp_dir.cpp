/*
 * Implements the scratch directory and the PhysicsFS fixture. TempDir makes a unique folder with
 * mkdtemp and deletes its tree on destruction; its helpers resolve paths under it. VfsTest starts
 * PhysicsFS with SDL's allocator, mounts the folder and makes it the write directory, then
 * deinitialises after each test.
 */
#include "tests/support/temp_dir.h"

#include <SDL.h>
#include <physfs.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempDir::TempDir() {
  char pattern[] = "/tmp/hvtest.XXXXXX";
  const char *made = mkdtemp(pattern);
  if (!made) {
    ADD_FAILURE() << "mkdtemp failed";
    // path_ stays empty, so the destructor then removes nothing.
    return;
  }
  path_ = made;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

void TempDir::write(const std::string &relative, const std::string &content) const {
  fs::path p = file(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
}

std::string TempDir::read(const std::string &relative) const {
  std::ifstream in(file(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string &relative) const { return fs::exists(file(relative)); }

static void *vfs_malloc(PHYSFS_uint64 n) { return SDL_malloc((size_t)n); }
static void *vfs_realloc(void *p, PHYSFS_uint64 n) { return SDL_realloc(p, (size_t)n); }
static const PHYSFS_Allocator sdl_physfs_allocator = {nullptr, nullptr, vfs_malloc, vfs_realloc, SDL_free};

void VfsTest::SetUp() {
  // The allocator has to be set before PHYSFS_init for PhysicsFS to use it.
  ASSERT_NE(PHYSFS_setAllocator(&sdl_physfs_allocator), 0);
  ASSERT_NE(PHYSFS_init(nullptr), 0) << PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
  ASSERT_NE(PHYSFS_mount(dir.path().c_str(), nullptr, 1), 0);
  ASSERT_NE(PHYSFS_setWriteDir(dir.path().c_str()), 0);
}

void VfsTest::TearDown() { PHYSFS_deinit(); }
