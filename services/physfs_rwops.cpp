/*
 * Adapts a PhysicsFS file handle to SDL_RWops so SDL loaders can read from the virtual file
 * system. PHYSFSRWOPS_openRead opens the file, stores its handle in hidden.unknown.data1 and
 * installs the five callbacks; each recovers the handle through stream_file, and PHYSFSRWOPS_close
 * closes it and frees the SDL_RWops. Failures set SDL's error text and return SDL's failure
 * values.
 */
#include "services/physfs_rwops.h"

#include <physfs.h>

#include <cstdint>

static PHYSFS_File *stream_file(SDL_RWops *rw) { return (PHYSFS_File *)rw->hidden.unknown.data1; }

// SDL's error text from the file system's last error code (which reading
// also clears). A code the library does not know prints as "(null)".
static void set_physfs_error(void) {
  SDL_SetError("PhysicsFS error: %s", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
}

// PHYSFS_fileLength gives -1 when the length cannot be determined, which SDL also reads as
// failure.
Sint64 PHYSFSRWOPS_size(SDL_RWops *rw) { return (Sint64)PHYSFS_fileLength(stream_file(rw)); }

Sint64 PHYSFSRWOPS_seek(SDL_RWops *rw, Sint64 offset, int whence) {
  PHYSFS_File *file = stream_file(rw);
  Sint64 position;

  if (whence == RW_SEEK_SET) {
    position = offset;
  } else if (whence == RW_SEEK_CUR) {
    const PHYSFS_sint64 current = PHYSFS_tell(file);
    if (current == -1) {
      SDL_SetError("Can't find position in file: %s", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
      return -1;
    }
    if (offset == 0) return (Sint64)current;  // a position query: no seek
    // Overflow is refused rather than wrapped; e.g. at 10 with offset -20 the sum is -10 and fails
    // the start check below.
    if (__builtin_add_overflow((Sint64)current, offset, &position)) {
      SDL_SetError("Attempt to seek past end of file.");
      return -1;
    }
  } else if (whence == RW_SEEK_END) {
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length == -1) {
      SDL_SetError("Can't find end of file: %s", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
      return -1;
    }
    // e.g. length 100 and offset -1 seek to 99.
    if (__builtin_add_overflow((Sint64)length, offset, &position)) {
      SDL_SetError("Attempt to seek past end of file.");
      return -1;
    }
  } else {
    SDL_SetError("Invalid 'whence' parameter.");
    return -1;
  }

  if (position < 0) {
    SDL_SetError("Attempt to seek past start of file.");
    return -1;
  }
  if (!PHYSFS_seek(file, (PHYSFS_uint64)position)) {
    set_physfs_error();
    return -1;
  }
  return position;
}

size_t PHYSFSRWOPS_read(SDL_RWops *rw, void *buffer, size_t size, size_t count) {
  if (size == 0 || count == 0) return 0;
  // Checked before multiplying, so size * count cannot overflow size_t.
  if (count > SIZE_MAX / size) {
    SDL_SetError("Read of %zu objects of %zu bytes is too large.", count, size);
    return 0;
  }
  PHYSFS_File *file = stream_file(rw);
  const PHYSFS_uint64 wanted = (PHYSFS_uint64)size * count;
  const PHYSFS_sint64 got = PHYSFS_readBytes(file, buffer, wanted);
  // A short read is an error only when the file is not at its end; e.g. size 4, count 10 with 30
  // bytes left reads 30 bytes and reports 7 objects.
  if (got < 0 || ((PHYSFS_uint64)got < wanted && !PHYSFS_eof(file))) {
    set_physfs_error();
    return 0;
  }
  // A short read at the end of the file is no error.
  return (size_t)got / size;
}

size_t PHYSFSRWOPS_write(SDL_RWops *rw, const void *buffer, size_t size, size_t count) {
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) {
    SDL_SetError("Write of %zu objects of %zu bytes is too large.", count, size);
    return 0;
  }
  const PHYSFS_uint64 wanted = (PHYSFS_uint64)size * count;
  const PHYSFS_sint64 written = PHYSFS_writeBytes(stream_file(rw), buffer, wanted);
  // A short write sets the error text but still reports the whole objects that went out.
  if (written < 0 || (PHYSFS_uint64)written < wanted) set_physfs_error();
  // SDL counts whole objects; the file system's -1 is no object at all.
  if (written <= 0) return 0;
  return (size_t)written / size;
}

int PHYSFSRWOPS_close(SDL_RWops *rw) {
  // On failure the SDL_RWops is not freed.
  if (!PHYSFS_close(stream_file(rw))) {
    set_physfs_error();
    return -1;
  }
  SDL_FreeRW(rw);
  return 0;
}

SDL_RWops *PHYSFSRWOPS_openRead(const char *path) {
  PHYSFS_File *file = PHYSFS_openRead(path);
  if (!file) {
    set_physfs_error();
    return nullptr;
  }
  SDL_RWops *rw = SDL_AllocRW();
  if (!rw) {  // SDL_AllocRW has set the error
    PHYSFS_close(file);
    return nullptr;
  }
  rw->size = PHYSFSRWOPS_size;
  rw->seek = PHYSFSRWOPS_seek;
  rw->read = PHYSFSRWOPS_read;
  rw->write = PHYSFSRWOPS_write;
  rw->close = PHYSFSRWOPS_close;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = file;
  return rw;
}
