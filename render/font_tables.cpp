#include "render/font_tables.h"

#include <cstring>

namespace {

struct Table {
  uint64_t offset, length;  // length 0: absent
};

uint32_t read_u16(const unsigned char *p) { return (uint32_t)p[0] << 8 | p[1]; }
uint32_t read_u32(const unsigned char *p) { return read_u16(p) << 16 | read_u16(p + 2); }
int16_t read_s16(const unsigned char *p) { return (int16_t)(uint16_t)read_u16(p); }

// The first table with the tag, as the parser finds it; 0 when it lies outside the file.
int find_table(const unsigned char *data, size_t size, const char *tag, Table *table) {
  table->offset = table->length = 0;
  const uint32_t count = read_u16(data + 4);
  for (uint32_t i = 0; i < count; i++) {
    const unsigned char *record = data + 12 + 16 * (size_t)i;
    if (std::memcmp(record, tag, 4) != 0) continue;
    table->offset = read_u32(record + 8);
    table->length = read_u32(record + 12);
    // A present table is never empty here: the parser treats offset 0 as absent
    // and would otherwise read its first bytes anyway.
    if (table->length == 0) table->length = 1;
    return table->offset + table->length <= size;
  }
  return 1;
}

int cmap_subtable_fits(const unsigned char *cmap, uint64_t cmap_length, uint64_t offset) {
  if (offset + 4 > cmap_length) return 0;
  const unsigned char *sub = cmap + offset;
  uint64_t length;
  switch (read_u16(sub)) {
    case 0:
      length = 262;
      break;
    case 2:
    case 4:
    case 6:
      length = read_u16(sub + 2);
      break;
    case 12:
    case 13:
      if (offset + 8 > cmap_length) return 0;
      length = read_u32(sub + 4);
      break;
    default:
      return 1;  // a format the parser does not read: it finds no glyphs there
  }
  if (offset + length > cmap_length) return 0;
  if (read_u16(sub) == 4) {
    if (length < 14) return 0;
    const uint64_t segments = read_u16(sub + 6) / 2;
    if (16 + 8 * segments > length) return 0;
  }
  if ((read_u16(sub) == 12 || read_u16(sub) == 13)) {
    if (length < 16 || 16 + 12 * (uint64_t)read_u32(sub + 12) > length) return 0;
  }
  return 1;
}

int cmap_fits(const unsigned char *data, const Table &cmap) {
  const unsigned char *base = data + cmap.offset;
  if (cmap.length < 4) return 0;
  const uint64_t count = read_u16(base + 2);
  if (4 + 8 * count > cmap.length) return 0;
  for (uint64_t i = 0; i < count; i++) {
    const unsigned char *record = base + 4 + 8 * i;
    const uint32_t platform = read_u16(record), encoding = read_u16(record + 2);
    const int unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (unicode && !cmap_subtable_fits(base, cmap.length, read_u32(record + 4))) return 0;
  }
  return 1;
}

int kern_fits(const unsigned char *data, const Table &kern) {
  if (kern.length == 0) return 1;
  const unsigned char *base = data + kern.offset;
  if (kern.length < 4) return 0;
  if (read_u16(base + 2) < 1) return 1;
  if (kern.length < 10) return 0;
  if (read_u16(base + 8) != 1) return 1;
  if (kern.length < 18) return 0;
  return 18 + 6 * (uint64_t)read_u16(base + 10) <= kern.length;
}

}  // namespace

int font_tables_check(const unsigned char *data, size_t size, FontTableSummary *summary) {
  if (!data || size < 12) return 0;
  if (12 + 16 * (uint64_t)read_u16(data + 4) > size) return 0;
  Table cmap, loca, head, glyf, hhea, hmtx, kern, gpos, maxp, cff;
  if (!find_table(data, size, "cmap", &cmap) || !find_table(data, size, "loca", &loca) ||
      !find_table(data, size, "head", &head) || !find_table(data, size, "glyf", &glyf) ||
      !find_table(data, size, "hhea", &hhea) || !find_table(data, size, "hmtx", &hmtx) ||
      !find_table(data, size, "kern", &kern) || !find_table(data, size, "GPOS", &gpos) ||
      !find_table(data, size, "maxp", &maxp) || !find_table(data, size, "CFF ", &cff)) {
    return 0;
  }
  if (!cmap.length || head.length < 54 || hhea.length < 36 || maxp.length < 6) return 0;
  if (!cmap_fits(data, cmap) || !kern_fits(data, kern)) return 0;

  const uint64_t glyphs = read_u16(data + maxp.offset + 4);
  const uint64_t long_metrics = read_u16(data + hhea.offset + 34);
  if (long_metrics == 0 || hmtx.length < 4 * long_metrics) return 0;
  if (glyphs > long_metrics && hmtx.length < 4 * long_metrics + 2 * (glyphs - long_metrics)) return 0;

  if (glyf.length) {
    const int long_offsets = read_s16(data + head.offset + 50) != 0;
    const uint64_t entry = long_offsets ? 4 : 2;
    if (loca.length < entry * (glyphs + 1)) return 0;
    const unsigned char *offsets = data + loca.offset;
    for (uint64_t i = 0; i <= glyphs; i++) {
      const uint64_t at = long_offsets ? read_u32(offsets + 4 * i) : 2 * (uint64_t)read_u16(offsets + 2 * i);
      if (at > glyf.length) return 0;
    }
  } else if (!cff.length) {
    return 0;
  }
  if (summary) {
    summary->ascender = read_s16(data + hhea.offset + 4);
    summary->descender = read_s16(data + hhea.offset + 6);
    summary->line_gap = read_s16(data + hhea.offset + 8);
  }
  return 1;
}
