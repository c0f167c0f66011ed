// Probing a WAV file by its RIFF chunk headers: the format chunk and the
// length of the data chunk, without reading the samples. Only the formats
// SDL's reader hands over unchanged are probed (8-bit unsigned, 16-bit signed
// and, with float32, 32-bit float integers, 1 or 2 channels), and only where
// the format chunk passes the checks that reader makes; any other WAV is read
// whole by the caller as before, where the reader says what it refuses.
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

