#include "render/tga_data.h"

#include <cstdint>

namespace {

uint32_t read_u16le(const uint8_t *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

bool bits_known(uint32_t bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

int tga_data_check(PHYSFS_File *file) {
  uint8_t header[18];
  const PHYSFS_sint64 got = PHYSFS_readBytes(file, header, sizeof header);
  const PHYSFS_sint64 length = PHYSFS_fileLength(file);
  PHYSFS_seek(file, 0);
  if (got != (PHYSFS_sint64)sizeof header || length < 0) return 1;
  // What the decoder takes for a TGA (other formats are tried first, and none
  // of them has a 0 or 1 in its second byte).
  const uint32_t colour_map = header[1], type = header[2], index_bits = header[7];
  const uint32_t width = read_u16le(header + 12), height = read_u16le(header + 14), bits = header[16];
  if (colour_map > 1 || width < 1 || height < 1 || !bits_known(bits)) return 1;
  if (colour_map == 1 && ((type != 1 && type != 9) || !bits_known(index_bits) || (bits != 8 && bits != 16))) return 1;
  if (colour_map == 0 && type != 2 && type != 3 && type != 10 && type != 11) return 1;

  // The image id, then a colour map: the decoder skips as many bytes as the
  // map's first index says before reading the map's entries.
  uint64_t data_at = sizeof header + header[0];
  if (colour_map == 1) data_at += read_u16le(header + 3) + (uint64_t)read_u16le(header + 5) * ((index_bits + 7) / 8);
  const uint64_t pixels = (uint64_t)width * height, value_bytes = (bits + 7) / 8;
  const uint64_t needed = type >= 9 ? (pixels + 127) / 128 * (1 + value_bytes) : pixels * value_bytes;
  return (uint64_t)length >= data_at && (uint64_t)length - data_at >= needed;
}
