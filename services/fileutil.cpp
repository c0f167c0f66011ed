/*
 * Reads, compares and writes whole files through PhysicsFS virtual paths, writes, lists and
 * deletes real files below a base directory, and answers small queries about files and the local
 * time. The real-file functions share one gate: path_escapes_base rejects absolute paths and ".."
 * components before base + "/" + path is used, so the joined path cannot climb above base by its
 * spelling alone. Writes then go through file_resolve_below before file_replace or file_append,
 * and the store and append wrappers only fix the append and sync flags. No state is kept between
 * calls.
 */
#include "services/fileutil.h"

#include <SDL.h>
#include <physfs.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "services/file_replace.h"

char *loadfile(const char *path, size_t *out_len) {
  // Cleared first, so every failure return below leaves the length at 0.
  if (out_len) *out_len = 0;

  PHYSFS_Stat st;
  // A negative size means PhysicsFS does not know it, and without a known size the buffer cannot
  // be allocated up front.
  if (!PHYSFS_stat(path, &st) || st.filesize < 0) return nullptr;
  // A directory opens and reads as empty on some mounts; it is not a file.
  if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) return nullptr;
  // The buffer is size + 1 bytes, so that sum must not wrap: a size of SIZE_MAX would ask for 0
  // bytes.
  if ((PHYSFS_uint64)st.filesize >= (PHYSFS_uint64)SIZE_MAX) return nullptr;
  const size_t size = (size_t)st.filesize;

  char *buffer = (char *)SDL_malloc(size + 1);
  if (!buffer) return nullptr;

  PHYSFS_File *file = PHYSFS_openRead(path);
  if (!file) {
    SDL_free(buffer);
    return nullptr;
  }
  const PHYSFS_sint64 got = PHYSFS_readBytes(file, buffer, (PHYSFS_uint64)size);
  PHYSFS_close(file);
  // A short read, such as a file that shrank after the stat, fails the whole load. got < 0 is
  // tested first so that the cast cannot turn -1 into a huge count.
  if (got < 0 || (PHYSFS_uint64)got != (PHYSFS_uint64)size) {
    SDL_free(buffer);
    return nullptr;
  }

  // The NUL lies past the data, so text callers can use the buffer as a C string while binary
  // callers use *out_len.
  buffer[size] = '\0';
  if (out_len) *out_len = size;
  return buffer;
}

int file_holds_physfs(const char *path, const void *data, size_t len) {
  PHYSFS_Stat st;
  // A size mismatch answers 0 without opening the file, and a directory or other non-regular entry
  // never matches.
  if (!PHYSFS_stat(path, &st) || st.filetype != PHYSFS_FILETYPE_REGULAR || st.filesize < 0 ||
      (PHYSFS_uint64)st.filesize != (PHYSFS_uint64)len) {
    return 0;
  }
  PHYSFS_File *file = PHYSFS_openRead(path);
  if (!file) return 0;
  char slice[16384];
  const char *expected = (const char *)data;
  size_t done = 0;
  int same = 1;
  // For example, len 40000 compares 16384, 16384, then 7232 bytes, stopping at the first short
  // read or difference. With len 0 and an empty file the loop is skipped and the result is 1.
  while (same && done < len) {
    const size_t want = SDL_min(sizeof(slice), len - done);
    const PHYSFS_sint64 got = PHYSFS_readBytes(file, slice, (PHYSFS_uint64)want);
    same = got == (PHYSFS_sint64)want && SDL_memcmp(slice, expected + done, want) == 0;
    done += want;
  }
  PHYSFS_close(file);
  return same;
}

int writefile_physfs(int append, const char *path, const void *data, size_t len) {
  // The parent directory must exist in the write directory before the open.
  const char *slash = SDL_strrchr(path, '/');
  // A path without a slash sits at the top of the write directory and needs no parent.
  if (slash) {
    char *dir = SDL_strdup(path);
    if (!dir) return 0;
    // Cutting at the last slash turns "saves/a/b.dat" into "saves/a".
    dir[slash - path] = '\0';
    PHYSFS_mkdir(dir);  // a failure shows in the open below
    SDL_free(dir);
  }

  PHYSFS_File *file = append ? PHYSFS_openAppend(path) : PHYSFS_openWrite(path);
  if (!file) return 0;

  PHYSFS_sint64 written = 0;
  // A zero-length write is skipped; opening for writing has already created or truncated the file.
  if (len != 0) written = PHYSFS_writeBytes(file, data, (PHYSFS_uint64)len);
  const int closed = PHYSFS_close(file);
  // The close result counts because buffered bytes can still fail when they are flushed on close.
  return closed && written >= 0 && (PHYSFS_uint64)written == (PHYSFS_uint64)len;
}

// True when the relative path could reach outside its base directory: it
// is absolute or one of its components is "..".
static bool path_escapes_base(const char *path) {
  if (path[0] == '/') return true;
  const char *component = path;
  for (;;) {
    const char *end = SDL_strchr(component, '/');
    const size_t n = end ? (size_t)(end - component) : SDL_strlen(component);
    // Only a whole component of exactly two dots counts. "a..b" and "..x" pass, "a/../b" is
    // refused, and the empty components of "a//b" have length 0 and pass.
    if (n == 2 && component[0] == '.' && component[1] == '.') return true;
    if (!end) return false;
    component = end + 1;
  }
}

// writefile_override, and with sync an append that waits for the disk.
static int writefile_below(int append, int sync, const char *base, const char *path, const void *data, size_t len) {
  if (!base || !path) {
    SDL_InvalidParamError(!base ? "base" : "path");
    return 0;
  }
  // The check runs before the resolver, so the resolver only sees paths that stay inside base by
  // their spelling.
  if (path_escapes_base(path)) {
    SDL_SetError("Refusing to write outside the base directory: '%s'", path);
    return 0;
  }
  // Where the bytes really land: a link on the way may lead out of base.
  char *target = file_resolve_below(base, path, 1);
  if (!target) return 0;
  // A replace takes no sync flag; only appends choose whether to wait for the disk.
  const int written = append ? file_append(target, data, len, sync) : file_replace(target, data, len);
  SDL_free(target);
  return written;
}

int writefile_override(int append, const char *base, const char *path, const void *data, size_t len) {
  return writefile_below(append, 0, base, path, data, len);
}

// base + "/" + path for a path that stays inside base; NULL with SDL's error set otherwise.
static char *path_below_base(const char *base, const char *path) {
  if (!base || !path) {
    SDL_InvalidParamError(!base ? "base" : "path");
    return nullptr;
  }
  if (path_escapes_base(path)) {
    SDL_SetError("Refusing a path outside the base directory: '%s'", path);
    return nullptr;
  }
  char *full = sprintf_alloc("%s/%s", base, path);
  if (!full) SDL_OutOfMemory();
  return full;
}

int listdir_override(const char *base, const char *path, void (*fn)(void *userdata, const char *name), void *userdata) {
  char *full = path_below_base(base, path);
  if (!full) return 0;
  DIR *dir = opendir(full);
  // full is freed before the error text is built, so messages name the relative path and not base.
  SDL_free(full);
  if (!dir) {
    SDL_SetError("Cannot read the directory '%s': %s", path, strerror(errno));
    return 0;
  }
  while (struct dirent *entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    // Names come in readdir's order, and fn must copy any name it keeps, because the next readdir
    // may reuse the entry.
    fn(userdata, entry->d_name);
  }
  closedir(dir);
  return 1;
}

int removefile_override(const char *base, const char *path) {
  char *full = path_below_base(base, path);
  if (!full) return 0;
  // unlink fails on a directory, and that is how directories are refused here.
  const int removed = unlink(full) == 0;
  if (!removed) SDL_SetError("Cannot delete '%s': %s", path, strerror(errno));
  SDL_free(full);
  return removed;
}

int storefile_write_override(const char *base, const char *path, const void *data, size_t len) {
  return writefile_override(0, base, path, data, len);
}

int appendfile_write_override(const char *base, const char *path, const void *data, size_t len) {
  return writefile_override(1, base, path, data, len);
}

int appendfile_sync_override(const char *base, const char *path, const void *data, size_t len) {
  // This calls writefile_below directly, because writefile_override has no sync parameter.
  return writefile_below(1, 1, base, path, data, len);
}

int64_t lastmodtime(const char *path) {
  PHYSFS_Stat st;
  if (!PHYSFS_stat(path, &st)) return -1;
  return (int64_t)st.modtime;
}

int path_exists(const char *path) { return PHYSFS_exists(path) ? 1 : 0; }

int64_t filesize(const char *path) {
  PHYSFS_Stat st;
  // A directory reports -1 even where PhysicsFS gives it a size.
  if (!PHYSFS_stat(path, &st) || st.filetype == PHYSFS_FILETYPE_DIRECTORY || st.filesize < 0) return -1;
  return (int64_t)st.filesize;
}

void current_datetime(int *year, int *month, int *day, int *hour, int *minute, int *second) {
  const time_t now = time(nullptr);
  struct tm local;
  // The reentrant form: the log banner and the game's threads may ask at once.
  if (!localtime_r(&now, &local)) SDL_zero(local);
  if (year) *year = local.tm_year + 1900;
  if (month) *month = local.tm_mon + 1;
  if (day) *day = local.tm_mday;
  if (hour) *hour = local.tm_hour;
  if (minute) *minute = local.tm_min;
  // tm_sec can be 60 only at a leap second; the clamp keeps the result within 0 to 59.
  if (second) *second = local.tm_sec > 59 ? 59 : local.tm_sec;
}
