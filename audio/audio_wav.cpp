// Probing a WAV file by its RIFF chunk headers: the format chunk and the
// length of the data chunk, without reading the samples. Only the formats
// SDL's reader hands over unchanged are probed (8-bit unsigned, 16-bit signed
// and, with float32, 32-bit float integers, 1 or 2 channels), and only where
// the format chunk passes the checks that reader makes; any other WAV is read
// whole by the caller as before, where the reader says what it refuses.
// A WAV file in memory is handed to that reader with its data chunk's length
// no longer than what the file holds, since the reader allocates what the
// chunk claims.
#include <SDL.h>
#include <physfs.h>

#include <cstdint>

#include "audio/audio_decode.h"

// Chunks read before the data chunk; a file that needs more is not probed.
#define WAV_PROBE_MAX_CHUNKS 64

static uint32_t wav_u32(const unsigned char *p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static uint16_t wav_u16(const unsigned char *p) { return (uint16_t)(p[0] | (p[1] << 8)); }

static int wav_read(PHYSFS_File *file, unsigned char *to, PHYSFS_uint64 count) {
  return PHYSFS_readBytes(file, to, count) == (PHYSFS_sint64)count;
}

// The GUID of WAVE_FORMAT_EXTENSIBLE after its first two bytes, which name the format.
static const unsigned char wav_guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The sample bits of a format chunk SDL hands over as they are; 0 for any other.
static uint32_t wav_bits(const unsigned char *fmt, uint32_t length, int float32) {
  if (length < 16) return 0;
  uint16_t tag = wav_u16(fmt);
  const uint16_t bits = wav_u16(fmt + 14);
  // The reader takes an extensible chunk only whole, its GUID one it knows.
  if (tag == 0xFFFE) {
    const int whole = length >= 40 && wav_u16(fmt + 16) >= 22 && SDL_memcmp(fmt + 26, wav_guid_tail, 14) == 0;
    tag = whole ? wav_u16(fmt + 24) : 0;
  }
  if (tag == 1 && (bits == 8 || bits == 16)) return bits;
  if (tag == 3 && bits == 32 && float32) return 32;
  return 0;
}

// Whether the reader takes the block alignment: frames of whole blocks, none empty.
static int wav_block_align_ok(const unsigned char *fmt, uint32_t bits, uint32_t channels) {
  const uint32_t align = wav_u16(fmt + 12);
  return align != 0 && (channels * bits) % (align * 8) == 0;
}

int audio_probe_wav_handle(PHYSFS_File *file, int float32, AudioProbe *out) {
  unsigned char riff[12];
  if (!file || !PHYSFS_seek(file, 0) || !wav_read(file, riff, sizeof(riff)) || SDL_memcmp(riff, "RIFF", 4) != 0 ||
      SDL_memcmp(riff + 8, "WAVE", 4) != 0) {
    return 0;
  }
  const PHYSFS_sint64 file_size = PHYSFS_fileLength(file);
  uint32_t bits = 0, channels = 0, rate = 0;
  for (int chunk = 0; chunk < WAV_PROBE_MAX_CHUNKS; chunk++) {
    unsigned char header[8];
    if (!wav_read(file, header, sizeof(header))) return 0;
    const uint32_t length = wav_u32(header + 4);
    if (SDL_memcmp(header, "fmt ", 4) == 0) {
      unsigned char fmt[40];
      const uint32_t take = length < sizeof(fmt) ? length : (uint32_t)sizeof(fmt);
      if (!wav_read(file, fmt, take)) return 0;
      bits = wav_bits(fmt, take, float32);
      channels = take >= 4 ? wav_u16(fmt + 2) : 0;
      rate = take >= 8 ? wav_u32(fmt + 4) : 0;
      if (bits == 0 || (channels != 1 && channels != 2) || rate == 0 || rate > (uint32_t)INT32_MAX ||
          !wav_block_align_ok(fmt, bits, channels)) {
        return 0;
      }
      if (!PHYSFS_seek(file, PHYSFS_tell(file) + (length - take) + (length & 1))) return 0;
    } else if (SDL_memcmp(header, "data", 4) == 0) {
      if (bits == 0) return 0;
      // A file cut short holds less than its chunk promises; the reader takes what is there.
      const PHYSFS_sint64 at = PHYSFS_tell(file);
      const uint64_t there = file_size > at ? (uint64_t)(file_size - at) : 0;
      const uint64_t bytes = length < there ? length : there;
      const uint64_t frames = bytes / ((bits / 8) * channels);
      if (frames == 0) return 0;
      *out = {AUDIO_FILE_WAV, bits, channels, rate, frames};
      return 1;
    } else if (!PHYSFS_seek(file, PHYSFS_tell(file) + length + (length & 1))) {
      return 0;
    }
  }
  return 0;
}

// ------------------------------------------------------------------
// A WAV file in memory for SDL's reader

// The bytes, with the four that tell the data chunk's length read as `length`.
struct WavMemory {
  const unsigned char *bytes;
  size_t size, at;
  size_t length_at;  // SIZE_MAX when nothing is read otherwise
  unsigned char length[4];
};

static Sint64 wav_memory_size(SDL_RWops *rw) { return (Sint64)((WavMemory *)rw->hidden.unknown.data1)->size; }

static Sint64 wav_memory_seek(SDL_RWops *rw, Sint64 offset, int whence) {
  WavMemory *memory = (WavMemory *)rw->hidden.unknown.data1;
  const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? (Sint64)memory->at : (Sint64)memory->size;
  const Sint64 to = base + offset;
  if (to < 0) return SDL_SetError("Seek before the start of a WAV file");
  memory->at = to > (Sint64)memory->size ? memory->size : (size_t)to;
  return (Sint64)memory->at;
}

static size_t wav_memory_read(SDL_RWops *rw, void *to, size_t size, size_t count) {
  WavMemory *memory = (WavMemory *)rw->hidden.unknown.data1;
  if (size == 0) return 0;
  const size_t left = memory->size - memory->at;
  const size_t items = count < left / size ? count : left / size;
  const size_t bytes = items * size;
  SDL_memcpy(to, memory->bytes + memory->at, bytes);
  // The length field, where it lies within what was read.
  for (size_t i = 0; memory->length_at != SIZE_MAX && i < 4; i++) {
    const size_t at = memory->length_at + i;
    if (at >= memory->at && at < memory->at + bytes) ((unsigned char *)to)[at - memory->at] = memory->length[i];
  }
  memory->at += bytes;
  return items;
}

static size_t wav_memory_write(SDL_RWops *, const void *, size_t, size_t) { return 0; }

static int wav_memory_close(SDL_RWops *rw) {
  SDL_free(rw->hidden.unknown.data1);
  SDL_FreeRW(rw);
  return 0;
}

// Where the data chunk's length lies in bytes, found as the reader walks the chunks
// (each padded to an even length); 0 when there is no data chunk.
static size_t wav_data_length_at(const unsigned char *bytes, size_t size) {
  if (size < 12 || SDL_memcmp(bytes, "RIFF", 4) != 0 || SDL_memcmp(bytes + 8, "WAVE", 4) != 0) return 0;
  size_t at = 12;
  while (size - at >= 8) {
    if (SDL_memcmp(bytes + at, "data", 4) == 0) return at + 4;
    const uint64_t next = (uint64_t)at + 8 + wav_u32(bytes + at + 4) + (wav_u32(bytes + at + 4) & 1);
    if (next >= size) return 0;
    at = (size_t)next;
  }
  return 0;
}

SDL_RWops *audio_wav_reader(const unsigned char *bytes, size_t size, int *cut) {
  *cut = 0;
  SDL_RWops *rw = bytes ? SDL_AllocRW() : NULL;
  WavMemory *memory = rw ? (WavMemory *)SDL_calloc(1, sizeof(*memory)) : NULL;
  if (!memory) {
    if (rw) SDL_FreeRW(rw);
    return NULL;
  }
  *memory = {bytes, size, 0, SIZE_MAX, {0, 0, 0, 0}};
  const size_t length_at = wav_data_length_at(bytes, size);
  if (length_at) {
    const uint64_t held = size - (length_at + 4);
    if (wav_u32(bytes + length_at) > held) {
      memory->length_at = length_at;
      for (int i = 0; i < 4; i++) memory->length[i] = (unsigned char)(held >> (8 * i));
      *cut = 1;
    }
  }
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = memory;
  rw->size = wav_memory_size;
  rw->seek = wav_memory_seek;
  rw->read = wav_memory_read;
  rw->write = wav_memory_write;
  rw->close = wav_memory_close;
  return rw;
}
