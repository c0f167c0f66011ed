// MP3 through libmpg123, fed the whole file from memory, decoded into
// interleaved float samples. libmpg123 searches for frames anywhere in what
// it is fed and finds false ones in damaged Ogg files and in some WAV files,
// which would then play as noise; so a file counts as MP3 only when a frame
// header opens it (after an ID3v2 tag), its format never changes, and at
// least one frame decodes.
//
// A probe reads the same bytes through a seekable reader, so that libmpg123
// scans their frame headers (the count it then gives is the count its decoder
// gives, encoder delay and padding taken off as a LAME or Xing header says).
#include <SDL.h>
#include <mpg123.h>

#include <climits>

#include "audio/audio_decode.h"

// A header: 11 sync bits, a version and layer that exist, a bitrate index
// that is not 15 ("bad") and a sampling-rate index that is not 3 (reserved).
static int mp3_frame_header(const unsigned char *p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
  if (((p[1] >> 3) & 3) == 1) return 0;  // reserved version
  if (((p[1] >> 1) & 3) == 0) return 0;  // reserved layer
  if ((p[2] >> 4) == 15) return 0;
  if (((p[2] >> 2) & 3) == 3) return 0;
  return 1;
}

int audio_mp3_starts_with_frame(const unsigned char *bytes, size_t size) {
  size_t at = 0;
  if (size >= 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
    if ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) return 0;  // not a syncsafe size
    const size_t tag = ((size_t)bytes[6] << 21) | ((size_t)bytes[7] << 14) | ((size_t)bytes[8] << 7) | bytes[9];
    at = 10 + tag + ((bytes[5] & 0x10) ? 10 : 0);
  }
  return at <= size && size - at >= 4 && mp3_frame_header(bytes + at);
}

// A handle that gives only float samples, the way a buffer takes them; NULL when none.
static mpg123_handle *mp3_new(void) {
  int error = MPG123_OK;
  mpg123_handle *mh = mpg123_new(NULL, &error);
  if (!mh) return NULL;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(mh);
  const long *rates = NULL;
  size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (size_t i = 0; i < rate_count; i++) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  return mh;
}

// The probe's reader over bytes in memory.
struct Mp3Memory {
  const unsigned char *bytes;
  size_t size, at;
};

static mpg123_ssize_t mp3_memory_read(void *handle, void *buffer, size_t count) {
  Mp3Memory *memory = (Mp3Memory *)handle;
  const size_t left = memory->size - memory->at;
  if (count > left) count = left;
  SDL_memcpy(buffer, memory->bytes + memory->at, count);
  memory->at += count;
  return (mpg123_ssize_t)count;
}

static off_t mp3_memory_seek(void *handle, off_t offset, int whence) {
  Mp3Memory *memory = (Mp3Memory *)handle;
  const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (off_t)memory->at : (off_t)memory->size;
  if ((offset < 0 && -offset > base) || (offset > 0 && offset > (off_t)memory->size - base)) return -1;
  memory->at = (size_t)(base + offset);
  return (off_t)memory->at;
}

int audio_probe_mp3(const unsigned char *bytes, size_t size, AudioProbe *out) {
  if (!bytes || !audio_mp3_starts_with_frame(bytes, size) || size > (size_t)LONG_MAX) return 0;
  mpg123_handle *mh = mp3_new();
  if (!mh) return 0;
  Mp3Memory memory = {bytes, size, 0};
  long rate = 0;
  int channels = 0, encoding = 0;
  const int opened = mpg123_replace_reader_handle(mh, mp3_memory_read, mp3_memory_seek, NULL) == MPG123_OK &&
                     mpg123_open_handle(mh, &memory) == MPG123_OK &&
                     mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK &&
                     encoding == MPG123_ENC_FLOAT_32 && (channels == 1 || channels == 2) && rate > 0 &&
                     rate <= INT32_MAX;
  // Without a header that tells the length, the scan counts the frames.
  const off_t frames = opened && mpg123_scan(mh) == MPG123_OK ? mpg123_length(mh) : 0;
  mpg123_delete(mh);
  if (!opened) return 0;
  *out = {AUDIO_FILE_MP3, 32, (uint32_t)channels, (uint32_t)rate, frames > 0 ? (uint64_t)frames : 0};
  return 1;
}

int audio_decode_mp3(const unsigned char *bytes, size_t size, AudioDecoded *out) {
  if (!bytes || !audio_mp3_starts_with_frame(bytes, size) || size > (size_t)LONG_MAX) return 0;
  mpg123_handle *mh = mp3_new();
  if (!mh) return 0;

  unsigned char *samples = NULL;
  size_t used = 0, capacity = 0;
  long rate = 0;
  int channels = 0, encoding = 0, formats = 0, failed = 0;
  if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, bytes, size) != MPG123_OK) failed = 1;
  while (!failed) {
    off_t frame = 0;
    unsigned char *audio = NULL;
    size_t length = 0;
    const int result = mpg123_decode_frame(mh, &frame, &audio, &length);
    if (result == MPG123_NEW_FORMAT) {
      if (formats++ > 0) failed = 1;  // a second format: not one stream
      mpg123_getformat(mh, &rate, &channels, &encoding);
      continue;
    }
    if (result != MPG123_OK) break;  // the end, or data that no longer decodes
    if (formats != 1 || length == 0) continue;
    if (length > capacity - used) {
      size_t grown_capacity = capacity ? capacity * 2 : 65536;
      while (grown_capacity - used < length) grown_capacity *= 2;
      if (grown_capacity > (size_t)INT32_MAX + 65536) break;  // past what one buffer may hold
      unsigned char *grown = (unsigned char *)SDL_realloc(samples, grown_capacity);
      if (!grown) break;
      samples = grown;
      capacity = grown_capacity;
    }
    SDL_memcpy(samples + used, audio, length);
    used += length;
  }
  mpg123_delete(mh);
  AudioDecoded decoded = {samples, used, 32, (uint32_t)(channels > 0 ? channels : 0),
                          (uint32_t)(rate > 0 && rate <= INT32_MAX ? rate : 0), AUDIO_FILE_MP3};
  if (failed || encoding != MPG123_ENC_FLOAT_32 || used == 0 || !audio_decoded_finish(&decoded)) {
    SDL_free(samples);
    return 0;
  }
  *out = decoded;
  return 1;
}
