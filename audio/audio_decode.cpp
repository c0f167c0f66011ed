#include "audio/audio_decode.h"

#include <SDL.h>
#include <physfs.h>

#include <climits>

#include "audio/audio_samples.h"
#include "services/fileutil.h"
#include "services/physfs_rwops.h"

void audio_decoded_free(AudioDecoded *decoded) {
  if (!decoded) return;
  SDL_free(decoded->data);
  decoded->data = NULL;
  decoded->size = 0;
}

int audio_decoded_finish(AudioDecoded *decoded) {
  if (decoded->channels != 1 && decoded->channels != 2) return 0;
  if (decoded->bits != 8 && decoded->bits != 16 && decoded->bits != 32) return 0;
  if (decoded->frequency == 0 || decoded->frequency > (uint32_t)INT32_MAX) return 0;
  if (decoded->size > (size_t)INT32_MAX) return 0;
  decoded->size = audio_bytes_whole_frames(decoded->size, (size_t)(decoded->bits / 8) * decoded->channels);
  if (decoded->bits == 32) audio_samples_clean((float *)decoded->data, decoded->size / sizeof(float));
  return 1;
}

int audio_decode_wav(const char *path, int float32, AudioDecoded *out) {
  SDL_RWops *rw = PHYSFSRWOPS_openRead(path);
  if (!rw) return 0;
  SDL_AudioSpec spec;
  Uint8 *data = NULL;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &data, &length)) return 0;
  uint32_t bits = 0;
  if (spec.format == AUDIO_U8) {
    bits = 8;
  } else if (spec.format == AUDIO_S16LSB) {
    bits = 16;
  } else if (spec.format == AUDIO_F32LSB && float32) {
    bits = 32;
  }
  AudioDecoded decoded = {data, (size_t)length, bits, (uint32_t)spec.channels, (uint32_t)(spec.freq > 0 ? spec.freq : 0),
                          AUDIO_FILE_WAV};
  if (bits == 0 || !audio_decoded_finish(&decoded)) {
    SDL_FreeWAV(data);
    return 0;
  }
  *out = decoded;
  return 1;
}

AudioFileKind audio_file_compressed_kind(const char *path) {
  PHYSFS_File *file = PHYSFS_openRead(path);
  if (!file) return AUDIO_FILE_NONE;
  unsigned char magic[4] = {0, 0, 0, 0};
  const PHYSFS_sint64 got = PHYSFS_readBytes(file, magic, sizeof(magic));
  PHYSFS_close(file);
  if (got >= 4 && SDL_memcmp(magic, "OggS", 4) == 0) return AUDIO_FILE_OGG;
  if (got >= 3 && SDL_memcmp(magic, "ID3", 3) == 0) return AUDIO_FILE_MP3;
  return got >= 2 && magic[0] == 0xFF && (magic[1] & 0xE0) == 0xE0 ? AUDIO_FILE_MP3 : AUDIO_FILE_NONE;
}

int audio_decode_compressed(const unsigned char *bytes, size_t size, int float32, AudioDecoded *out) {
  if (!bytes) return 0;
  return audio_decode_ogg(bytes, size, out) || (float32 && audio_decode_mp3(bytes, size, out));
}

int audio_decode_file(const char *path, int float32, AudioDecoded *out, const char **why) {
  const char *reason = AUDIO_DECODE_NO_DECODER;
  int decoded = 0;
  PHYSFS_Stat st;
  if (!path || !PHYSFS_stat(path, &st)) {
    reason = "no such file";
  } else if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) {
    reason = "a directory";
  } else if (st.filesize == 0) {
    reason = "an empty file";
  } else if (audio_decode_wav(path, float32, out)) {
    decoded = 1;
  } else if (audio_file_compressed_kind(path) != AUDIO_FILE_NONE) {
    // Only then is the whole file worth reading.
    size_t size = 0;
    unsigned char *bytes = (unsigned char *)loadfile(path, &size);
    if (!bytes) reason = "cannot be read";
    decoded = bytes && audio_decode_compressed(bytes, size, float32, out);
    SDL_free(bytes);
  }
  if (!decoded && why) *why = reason;
  return decoded;
}

int audio_probe_file(const char *path, AudioFileKind kind, int float32, AudioProbe *out, unsigned char **bytes,
                     size_t *size) {
  *bytes = NULL;
  *size = 0;
  switch (kind) {
    case AUDIO_FILE_OGG:
      *bytes = (unsigned char *)loadfile(path, size);
      if (*bytes && audio_probe_ogg(*bytes, *size, out)) return 1;
      SDL_free(*bytes);
      *bytes = NULL;
      *size = 0;
      return 0;
    case AUDIO_FILE_MP3: return float32 && audio_probe_mp3_file(path, out);
    default: return 0;
  }
}
