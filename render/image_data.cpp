#include "render/image_data.h"

#include <cstdint>
#include <cstring>

namespace {

uint32_t read_u16le(const uint8_t *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t read_u32le(const uint8_t *p) { return read_u16le(p) | read_u16le(p + 2) << 16; }
uint32_t read_u16be(const uint8_t *p) { return (uint32_t)p[0] << 8 | p[1]; }
uint32_t read_u32be(const uint8_t *p) { return read_u16be(p) << 16 | read_u16be(p + 2); }

uint64_t round_up_div(uint64_t n, uint64_t d) { return (n + d - 1) / d; }

bool tga_bits_known(uint32_t bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// The bytes after the header of a TGA the decoder would read; 0 when the
// header is none it reads. The decoder tries every other format first, and
// none of them has a 0 or 1 in its second byte.
uint64_t tga_needs(const uint8_t *header, uint64_t pixels, uint64_t *data_at) {
  const uint32_t colour_map = header[1], type = header[2], index_bits = header[7], bits = header[16];
  if (colour_map > 1 || !tga_bits_known(bits)) return 0;
  if (colour_map == 1 && ((type != 1 && type != 9) || !tga_bits_known(index_bits) || (bits != 8 && bits != 16))) {
    return 0;
  }
  if (colour_map == 0 && type != 2 && type != 3 && type != 10 && type != 11) return 0;
  // The image id, then a colour map: the decoder skips as many bytes as the
  // map's first index says before reading the map's entries.
  *data_at = 18 + header[0];
  if (colour_map == 1) *data_at += read_u16le(header + 3) + (uint64_t)read_u16le(header + 5) * ((index_bits + 7) / 8);
  const uint64_t value_bytes = (bits + 7) / 8;
  // A run-length packet is a count byte and one value repeated up to 128 times.
  return type >= 9 ? round_up_div(pixels, 128) * (1 + value_bytes) : pixels * value_bytes;
}

// Uncompressed rows (the decoder reads no run-length coded BMP), padding
// aside, after the file and info headers.
uint64_t bmp_needs(const uint8_t *header, uint64_t width, uint64_t height, uint64_t *data_at) {
  const uint32_t info_size = read_u32le(header + 14);
  const uint64_t bits = info_size == 12 ? read_u16le(header + 24) : read_u16le(header + 28);
  *data_at = 14 + (uint64_t)info_size;
  return height * round_up_div(width * bits, 8);
}

// A PNM's samples start one byte after its maximum value, past white space
// and comments between the header's numbers as the decoder skips them.
uint64_t pnm_data_at(const uint8_t *header, uint64_t size) {
  uint64_t at = 2;
  auto space = [&](uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  for (int number = 0; number < 3; number++) {
    for (;;) {
      while (at < size && space(header[at])) at++;
      if (at >= size || header[at] != '#') break;
      while (at < size && header[at] != '\n' && header[at] != '\r') at++;
    }
    while (at < size && header[at] >= '0' && header[at] <= '9') at++;
  }
  return at < size ? at + 1 : 0;  // past what was read: the check is only more lenient
}

// Up to four channels are read, each a whole image of samples or, run-length
// coded, after a 2-byte count per row and channel, in packets of a count byte
// and one sample repeated up to 128 times.
uint64_t psd_needs(PHYSFS_File *file, const uint8_t *header, uint64_t width, uint64_t height, uint64_t length,
                   uint64_t *data_at) {
  const uint64_t channels = read_u16be(header + 12), depth = read_u16be(header + 22);
  const uint64_t read_channels = channels < 4 ? channels : 4, pixels = width * height;
  // Colour mode data, image resources and layers, each after its length; the
  // decoder reads zeros for what lies past the end, so no compression then.
  uint64_t at = 26;
  for (int section = 0; section < 3 && at + 4 <= length; section++) {
    uint8_t size[4];
    if (!PHYSFS_seek(file, at) || PHYSFS_readBytes(file, size, 4) != 4) return 0;
    at += 4 + (uint64_t)read_u32be(size);
  }
  uint8_t compression[2] = {0, 0};
  if (at + 2 <= length && (!PHYSFS_seek(file, at) || PHYSFS_readBytes(file, compression, 2) != 2)) return 0;
  *data_at = at + 2;
  if (read_u16be(compression) == 1) return 2 * height * channels + read_channels * 2 * round_up_div(pixels, 128);
  return read_channels * pixels * (depth / 8);
}

// A scanline of 8 to 32767 pixels may be run-length coded: a 4-byte header,
// then each of the four components in packets of a count byte and one value
// repeated up to 127 times. Any other is four bytes a pixel.
uint64_t hdr_needs(uint64_t width, uint64_t height) {
  uint64_t line = 4 * width;
  if (width >= 8 && width < 32768 && 4 + 8 * round_up_div(width, 127) < line) line = 4 + 8 * round_up_div(width, 127);
  return height * line;
}

// A Radiance HDR file's scanlines start after the line of its size, which
// follows the empty line that ends its header.
uint64_t hdr_data_at(const uint8_t *header, uint64_t size) {
  for (uint64_t at = 0; at + 1 < size; at++) {
    if (header[at] != '\n' || header[at + 1] != '\n') continue;
    for (uint64_t end = at + 2; end < size; end++) {
      if (header[end] == '\n') return end + 1;
    }
    break;
  }
  return 0;  // past what was read: the check is only more lenient
}

// A PNG's chunks in order, each a length, a type, that many bytes and a
// check sum: the decoder grows its buffer to hold every IDAT chunk's length
// before it reads the chunk, so one declaring more than the file holds is
// refused (the decoder would fail on reading it anyway). 1 when none does.
bool png_chunks_fit(PHYSFS_File *file, uint64_t length) {
  for (uint64_t at = 8; at + 8 <= length;) {
    uint8_t chunk[8];
    if (!PHYSFS_seek(file, at) || PHYSFS_readBytes(file, chunk, 8) != 8) return true;
    const uint64_t size = read_u32be(chunk);
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return true;
    if (std::memcmp(chunk + 4, "IDAT", 4) == 0 && at + 8 + size > length) return false;
    at += 12 + size;
  }
  return true;
}

}  // namespace

int image_data_check(PHYSFS_File *file, int width, int height) {
  uint8_t header[512];
  std::memset(header, 0, sizeof header);
  const PHYSFS_sint64 got = PHYSFS_readBytes(file, header, sizeof header);
  const PHYSFS_sint64 file_length = PHYSFS_fileLength(file);
  if (got < 2 || file_length < 0 || width < 1 || height < 1) {
    PHYSFS_seek(file, 0);
    return 1;
  }
  const uint64_t length = (uint64_t)file_length, w = (uint64_t)width, h = (uint64_t)height;
  // Where the pixel data starts, as far as the format says.
  uint64_t data_at = 0, needs = 0;
  if (std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) == 0) {
    const bool fits = png_chunks_fit(file, length);
    PHYSFS_seek(file, 0);
    return fits;
  }
  if (std::memcmp(header, "BM", 2) == 0) {
    needs = bmp_needs(header, w, h, &data_at);
  } else if (std::memcmp(header, "8BPS", 4) == 0) {
    needs = psd_needs(file, header, w, h, length, &data_at);
  } else if (header[0] == 'P' && (header[1] == '5' || header[1] == '6')) {
    needs = w * h * (header[1] == '5' ? 1 : 3);
    data_at = pnm_data_at(header, (uint64_t)got);
  } else if (std::memcmp(header, "#?RADIANCE\n", 11) == 0 || std::memcmp(header, "#?RGBE\n", 7) == 0) {
    needs = hdr_needs(w, h);
    data_at = hdr_data_at(header, (uint64_t)got);
  } else {
    // A TGA header cut short reads as zeros, as the decoder reads it.
    needs = tga_needs(header, w * h, &data_at);
  }
  PHYSFS_seek(file, 0);
  return data_at <= length && length - data_at >= needs;
}
