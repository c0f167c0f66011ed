#include "render/jpeg_tables.h"

#include <cstdint>

namespace {

// How many bytes the decoder reads from a file at first (its buffer's size).
const int64_t JPEG_FIRST_READ = 128;

// Bytes of the file in order through a small buffer: the entropy-coded data
// between markers is read byte by byte.
struct JpegReader {
  PHYSFS_File *file = nullptr;
  uint8_t buffer[4096];
  int64_t have = 0, at = 0;
  bool end = false;

  // The next byte, or -1 at the end of the file.
  int next() {
    if (at == have) {
      if (end) return -1;
      have = PHYSFS_readBytes(file, buffer, sizeof buffer);
      at = 0;
      if (have <= 0) {
        have = 0;
        end = true;
        return -1;
      }
    }
    return buffer[at++];
  }
  int u16() {
    const int high = next(), low = next();
    return high < 0 || low < 0 ? -1 : high << 8 | low;
  }
};

// Bit of a Huffman table slot in a set of defined ones: DC slots 0 to 3, then AC.
unsigned huffman_slot_bit(int table_class, int slot) { return 1u << (table_class * 4 + slot); }

// One table definition segment of length bytes (after its length field); the
// slots it defines are added to *defined.
bool huffman_segment_fits(JpegReader &in, int length, unsigned *defined) {
  while (length > 0) {
    const int slot = in.next();
    if (slot < 0) return true;  // a cut file: the decoder stops there too
    // Classes 0 and 1, slots 0 to 3: anything else the decoder refuses itself.
    if ((slot >> 4) > 1 || (slot & 15) > 3) return true;
    *defined |= huffman_slot_bit(slot >> 4, slot & 15);
    // Past the end of a cut file the decoder reads zeros and goes on: the
    // counts it has read by then still count.
    int symbols = 0;
    for (int i = 0; i < 16; i++) {
      const int count = in.next();
      if (count > 0) symbols += count;
    }
    if (symbols > 256) return false;
    for (int i = 0; i < symbols; i++) {
      if (in.next() < 0) return true;
    }
    length -= 17 + symbols;
  }
  return true;
}

// One start-of-scan segment of length bytes (after its length field): whether
// every Huffman table the scan decodes with has been defined before it. The
// decoder keeps its tables in memory it never clears, so a scan naming a slot
// no segment filled decodes with whatever that memory held (and a build with
// assertions stops in the decoder). Which tables a scan uses: both for every
// component of a sequential frame; in a progressive one, the DC table in a
// first DC scan, none in a DC refinement scan, the AC table in an AC scan.
bool scan_tables_defined(JpegReader &in, int length, bool progressive, unsigned defined) {
  const int components = in.next();
  if (components < 1 || components > 4 || length != 4 + 2 * components) return true;  // the decoder refuses these
  // Past the end of a cut file the decoder reads zeros, and decodes zeros as the scan's data.
  const auto next = [&in] {
    const int byte = in.next();
    return byte < 0 ? 0 : byte;
  };
  unsigned used = 0;
  int selectors[4];
  for (int i = 0; i < components; i++) {
    next();  // the component's id
    selectors[i] = next();
  }
  const int spectrum_start = next();
  next();  // the spectrum's end
  const int approximation = next();
  const bool first_dc = spectrum_start == 0 && (approximation >> 4) == 0;
  for (int i = 0; i < components; i++) {
    const int dc = selectors[i] >> 4, ac = selectors[i] & 15;
    if (dc > 3 || ac > 3) return true;  // the decoder refuses these
    if (!progressive || first_dc) used |= huffman_slot_bit(0, dc);
    if (!progressive || spectrum_start > 0) used |= huffman_slot_bit(1, ac);
  }
  return (used & ~defined) == 0;
}

}  // namespace

int jpeg_tables_check(PHYSFS_File *file, int header_only) {
  if (!file) return 1;
  JpegReader in;
  in.file = file;
  int fits = 1;
  // Taken for a JPEG as the decoder takes it: 0xFF, any number of fill bytes, the start-of-image code.
  int first = in.next(), code = first == 0xFF ? in.next() : -1;
  int64_t code_at = 1;
  while (code == 0xFF) code = in.next(), code_at++;
  // The decoder looks for that code in its first read of the file and goes
  // back to the start of that read to decode; a code past it would have the
  // decoder read the file's first bytes followed by later ones, not what is
  // checked here.
  if (first == 0xFF && code == 0xD8 && code_at >= JPEG_FIRST_READ) fits = 0;
  if (first == 0xFF && code == 0xD8 && fits) {
    int marker = 0;
    unsigned defined = 0;
    bool progressive = false;
    for (;;) {
      // A marker is 0xFF (any number of them) and a code; between the scans'
      // entropy-coded bytes 0xFF 0x00 and the restart markers are data.
      int byte = in.next();
      while (byte >= 0 && byte != 0xFF) byte = in.next();
      while (byte == 0xFF) byte = in.next();
      if (byte < 0 || byte == 0xD9) break;
      marker = byte;
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (header_only && (frame || marker == 0xDA)) break;
      if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
      const int length = in.u16();
      if (length < 2) break;
      if (marker == 0xC4 || marker == 0xDA) {
        const bool sound = marker == 0xC4 ? huffman_segment_fits(in, length - 2, &defined)
                                          : scan_tables_defined(in, length - 2, progressive, defined);
        if (!sound) {
          fits = 0;
          break;
        }
        continue;
      }
      if (frame) progressive = marker == 0xC2;
      for (int i = 0; i < length - 2; i++) {
        if (in.next() < 0) break;
      }
    }
  }
  PHYSFS_seek(file, 0);
  return fits;
}
