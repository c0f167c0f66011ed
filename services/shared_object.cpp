/*
 * Loads shared libraries named by virtual-file-system paths. dlopenfile asks which mount holds the
 * file. When that mount is a directory on disk, load_shared_object loads the file in place.
 * Otherwise dlopen_copy writes the bytes under a fresh name in the write directory, then loads and
 * unlinks that copy. Each handle is pushed onto a process-wide list and is never freed.
 */
#include "services/shared_object.h"

#include <SDL.h>
#include <limits.h>
#include <physfs.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "services/fileutil.h"

namespace {
// Deleter that lets loadfile's buffer be released with SDL_free on every return path of
// dlopen_copy.
struct SdlFree {
  void operator()(void *p) const { SDL_free(p); }
};
}  // namespace

static const char *const SHARED_OBJECT_COPY_DIR = "halvane-sharedobjs";
// Every library loaded, newest first; kept for the life of the process.
static SharedObjectHandle *shared_object_loaded = NULL;

SharedObjectHandle *load_shared_object(const char *directory, const char *relative_path, int delete_after) {
  if (!directory || !relative_path) {
    SDL_InvalidParamError("path");
    return NULL;
  }
  std::string full = directory;
  // A slash is added only when one is missing, so "dir" and "dir/" both give "dir/name".
  if (!full.empty() && full.back() != '/') full += "/";
  full += relative_path;
  char resolved[PATH_MAX];
  // realpath fails when the file does not exist, and it gives SDL_LoadObject an absolute path.
  if (!realpath(full.c_str(), resolved)) {
    SDL_SetError("No such library: %s", full.c_str());
    return NULL;
  }
  void *library = SDL_LoadObject(resolved);
  // The unlink runs whether or not the load succeeded.
  if (delete_after) unlink(resolved);
  if (!library) return NULL;
  SharedObjectHandle *handle = (SharedObjectHandle *)SDL_calloc(1, sizeof(SharedObjectHandle));
  if (!handle) {
    SDL_OutOfMemory();
    return NULL;
  }
  handle->library = library;
  // Prepended, so the list stays newest first.
  handle->next = shared_object_loaded;
  shared_object_loaded = handle;
  return handle;
}

// A library inside an archive: copied out under a fresh name, loaded, removed.
static SharedObjectHandle *dlopen_copy(const char *file) {
  size_t length = 0;
  std::unique_ptr<char, SdlFree> bytes(loadfile(file, &length));
  if (!bytes) {
    SDL_SetError("Cannot read %s", file);
    return NULL;
  }
  const char *write_dir = PHYSFS_getWriteDir();
  if (!write_dir) {
    SDL_SetError("No write directory to copy %s to", file);
    return NULL;
  }
  char copy[128];
  int written = 0;
  // Names combine the current second with the attempt number. Names that already exist are
  // skipped, at most 128 tries are made, and the loop stops at the first successful write.
  for (int attempt = 0; attempt < 128 && !written; attempt++) {
    SDL_snprintf(copy, sizeof(copy), "%s/obj-%llu-%d.%s", SHARED_OBJECT_COPY_DIR, (unsigned long long)time(NULL),
                 attempt, SHARED_OBJECT_SUFFIX);
    if (PHYSFS_exists(copy)) continue;
    written = writefile_physfs(0, copy, bytes.get(), length);
  }
  SharedObjectHandle *handle = NULL;
  if (written) {
    handle = load_shared_object(write_dir, copy, 1);
    // Removes the copy when the load fails before load_shared_object's own unlink.
    if (!handle) PHYSFS_delete(copy);
  } else {
    SDL_SetError("Cannot copy %s to the write directory", file);
  }
  // Succeeds only when nothing else is left in it.
  PHYSFS_delete(SHARED_OBJECT_COPY_DIR);
  return handle;
}

SharedObjectHandle *dlopenfile(const char *path) {
  if (!path) {
    SDL_InvalidParamError("path");
    return NULL;
  }
  std::string file = std::string(path) + "." + SHARED_OBJECT_SUFFIX;
  // The mount that supplies the file in search order; NULL when no mount has it.
  const char *where = PHYSFS_getRealDir(file.c_str());
  if (!where) {
    SDL_SetError("%s is not in the game", file.c_str());
    return NULL;
  }
  // A mount that is a real directory holds the file on disk; an archive does not.
  char resolved[PATH_MAX];
  const std::string on_disk = std::string(where) + "/" + file;
  if (realpath(on_disk.c_str(), resolved)) return load_shared_object(where, file.c_str(), 0);
  return dlopen_copy(file.c_str());
}

void *dlsymfile(SharedObjectHandle *handle, const char *name) {
  // A handle or name that is NULL gives NULL rather than reaching SDL_LoadFunction.
  if (!handle || !handle->library || !name) return NULL;
  return SDL_LoadFunction(handle->library, name);
}
