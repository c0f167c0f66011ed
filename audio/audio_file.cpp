/*
 * Opens a sound file once through PhysicsFS, tells its kind from up to its first 12 bytes, and
 * keeps the open handle and size so later reads reuse it. Refusals come back as short reasons.
 * Some reasons carry the file system's words and are formatted into a per-thread buffer.
 */
#include "audio/audio_file.h"

#include <SDL.h>
#include <physfs.h>

#include <cstdint>

// Reasons that carry the file system's words are made here, one per thread.
static thread_local char reason_text[160];

// The result points into the thread's buffer, so the same thread's next reason overwrites it. A
// code with no words reads "unknown error".
static const char *audio_file_reason(const char *what, PHYSFS_ErrorCode code) {
  const char *words = PHYSFS_getErrorByCode(code);
  SDL_snprintf(reason_text, sizeof(reason_text), "%s (%s)", what, words ? words : "unknown error");
  return reason_text;
}

static int audio_file_refuse(const char **why, const char *reason) {
  if (why) *why = reason;
  return 0;
}

// Tests run Ogg, RIFF…WAVE, ID3, then an 11-bit frame sync, and each needs enough bytes. Example:
// FF FB gives MP3, since FB & E0 is E0.
AudioFileKind audio_file_kind_of(const unsigned char *head, size_t size) {
  if (size >= 4 && SDL_memcmp(head, "OggS", 4) == 0) return AUDIO_FILE_OGG;
  if (size >= 12 && SDL_memcmp(head, "RIFF", 4) == 0 && SDL_memcmp(head + 8, "WAVE", 4) == 0) return AUDIO_FILE_WAV;
  if (size >= 3 && SDL_memcmp(head, "ID3", 3) == 0) return AUDIO_FILE_MP3;
  return size >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 ? AUDIO_FILE_MP3 : AUDIO_FILE_NONE;
}

int audio_file_open(const char *path, AudioFile *file, const char **why) {
  // Reset first so a refused file has a NULL handle and closing it does nothing.
  file->handle = NULL;
  file->kind = AUDIO_FILE_NONE;
  file->size = 0;
  PHYSFS_Stat st;
  if (!path) return audio_file_refuse(why, "no such file");
  if (!PHYSFS_stat(path, &st)) {
    const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    if (code == PHYSFS_ERR_NOT_FOUND) return audio_file_refuse(why, "no such file");
    if (code == PHYSFS_ERR_BAD_FILENAME) return audio_file_refuse(why, "an invalid name");
    return audio_file_refuse(why, audio_file_reason("cannot be looked up", code));
  }
  if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) return audio_file_refuse(why, "a directory");
  if (st.filesize == 0) return audio_file_refuse(why, "an empty file");
  PHYSFS_File *handle = PHYSFS_openRead(path);
  if (!handle) return audio_file_refuse(why, audio_file_reason("cannot be opened", PHYSFS_getLastErrorCode()));
  const PHYSFS_sint64 length = PHYSFS_fileLength(handle);
  unsigned char head[12];
  // A file shorter than 12 bytes still opens; its kind is judged from the bytes got.
  const PHYSFS_sint64 got = PHYSFS_readBytes(handle, head, sizeof(head));
  // A length that cannot fit size_t, or a head read that got nothing, closes the handle before
  // refusing.
  if (length <= 0 || (PHYSFS_uint64)length >= (PHYSFS_uint64)SIZE_MAX || got <= 0) {
    const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    PHYSFS_close(handle);
    return audio_file_refuse(why, audio_file_reason("cannot be read", code));
  }
  file->handle = handle;
  file->kind = audio_file_kind_of(head, (size_t)got);
  file->size = (size_t)length;
  return 1;
}

void audio_file_close(AudioFile *file) {
  if (file->handle) PHYSFS_close(file->handle);
  file->handle = NULL;
}

unsigned char *audio_file_read_all(AudioFile *file, const char **why) {
  // Rewinds because opening already read the head; anything short of file->size bytes frees the
  // buffer.
  if (!file->handle || !PHYSFS_seek(file->handle, 0)) {
    if (why) *why = audio_file_reason("cannot be read", PHYSFS_getLastErrorCode());
    return NULL;
  }
  unsigned char *bytes = (unsigned char *)SDL_malloc(file->size);
  if (!bytes) {
    if (why) *why = "too large to hold";
    return NULL;
  }
  const PHYSFS_sint64 got = PHYSFS_readBytes(file->handle, bytes, (PHYSFS_uint64)file->size);
  if (got < 0 || (PHYSFS_uint64)got != (PHYSFS_uint64)file->size) {
    if (why) *why = audio_file_reason("cannot be read", PHYSFS_getLastErrorCode());
    SDL_free(bytes);
    return NULL;
  }
  return bytes;
}
