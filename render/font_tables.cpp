#include "render/font_tables.h"

#include <SDL.h>

#include <cmath>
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
    // The parser's search steps by the header's search range and range shift
    // (in a sound map they add up to the segment count): more would step past
    // the segments. It ends on the segment the range shift and the halved
    // ranges lead to, which must be one of them (so there must be one).
    const uint64_t range = read_u16(sub + 8) / 2, shift = read_u16(sub + 12) / 2, selector = read_u16(sub + 10);
    if (range + shift > segments || selector > 16) return 0;
    uint64_t furthest = shift;
    for (uint64_t step = 1; step <= selector; step++) furthest += range >> step;
    if (furthest >= segments) return 0;
    // A segment with a range offset has its glyphs read from that far past the
    // offset's own place, one per code point of the segment.
    for (uint64_t i = 0; i < segments; i++) {
      const uint64_t end = read_u16(sub + 14 + 2 * i), start = read_u16(sub + 16 + 2 * segments + 2 * i);
      const uint64_t place = 16 + 6 * segments + 2 * i, range_offset = read_u16(sub + place);
      if (range_offset != 0 && end >= start && place + range_offset + 2 * (end - start) + 2 > length) return 0;
    }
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

// What the glyph parser does with glyf data, bounded: a simple glyph's
// contour ends, instructions, flags and coordinates, and a composite's
// component records, must lie inside the glyph's own bytes; components that
// nest deeper than this, refer back to a glyph being built, or expand to more
// outlines than this in all are refused, since the parser builds them by
// recursion without limit.
enum { GLYPH_MAX_NESTING = 16, GLYPH_MAX_EXPANDED = 1 << 16 };

// The corners of what a glyph's outline holds, as the parser stores its
// points and control points: 16-bit numbers (a simple glyph's lines have
// their unused control point at (0, 0), so it counts too). Empty (x0 > x1)
// for a glyph without outline.
struct GlyphBox {
  int32_t x0, y0, x1, y1;
  bool empty() const { return x0 > x1; }
  void add(int32_t x, int32_t y) {
    if (empty()) {
      *this = {x, y, x, y};
      return;
    }
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
};
const GlyphBox kNoOutline = {1, 1, 0, 0};

struct GlyphWalk {
  const unsigned char *glyf, *loca;
  uint64_t glyf_length, glyphs;
  int long_offsets;
  // Per glyph: 0 not walked yet, GLYPH_WALKING while its components are,
  // else 1 + the outlines it expands to; how deep its components nest; and
  // the box its outline spans once walked.
  uint32_t *expanded;
  uint8_t *nesting;
  GlyphBox *box;
};
#define GLYPH_WALKING UINT32_MAX

// The glyph's bytes [start, end) inside glyf; 0 when the glyph has none.
int glyph_extent(const GlyphWalk &walk, uint64_t glyph, uint64_t *start, uint64_t *end) {
  if (walk.long_offsets) {
    *start = read_u32(walk.loca + 4 * glyph);
    *end = read_u32(walk.loca + 4 * glyph + 4);
  } else {
    *start = 2 * (uint64_t)read_u16(walk.loca + 2 * glyph);
    *end = 2 * (uint64_t)read_u16(walk.loca + 2 * glyph + 2);
  }
  return *start != *end;
}

// One coordinate's change from the point before: a byte whose sign the flags
// give, none, or a 16-bit number.
int32_t coordinate_delta(const unsigned char *g, uint64_t *at, bool one_byte, bool positive_or_same) {
  if (one_byte) {
    const int32_t delta = g[(*at)++];
    return positive_or_same ? delta : -delta;
  }
  if (positive_or_same) return 0;
  *at += 2;
  return read_s16(g + *at - 2);
}

// The points of a simple glyph that fits, decoded as the parser decodes them:
// deltas summed in 32 bits, each point kept as its low 16 bits.
GlyphBox simple_glyph_box(const unsigned char *g, uint64_t flags_at, uint64_t x_at, uint64_t y_at, uint64_t points) {
  GlyphBox box = kNoOutline;
  box.add(0, 0);
  int32_t x = 0, y = 0;
  uint8_t flags = 0;
  uint32_t repeat = 0;
  for (uint64_t i = 0; i < points; i++) {
    if (repeat == 0) {
      flags = g[flags_at++];
      if (flags & 8) repeat = g[flags_at++];
    } else {
      repeat--;
    }
    x += coordinate_delta(g, &x_at, flags & 2, flags & 16);
    y += coordinate_delta(g, &y_at, flags & 4, flags & 32);
    box.add((int16_t)x, (int16_t)y);
  }
  return box;
}

int simple_glyph_fits(const unsigned char *g, uint64_t length, uint64_t contours, GlyphBox *box) {
  uint64_t at = 10 + 2 * contours;
  if (at + 2 > length) return 0;
  // Contour ends rise strictly, so that the parser starts contours where they are.
  for (uint64_t i = 1; i < contours; i++) {
    if (read_u16(g + 10 + 2 * i) <= read_u16(g + 8 + 2 * i)) return 0;
  }
  at += 2 + read_u16(g + at);
  const uint64_t flags_at = at;
  const uint64_t points = 1 + (uint64_t)read_u16(g + 10 + 2 * contours - 2);
  const int last_contour_one_point = contours == 1 ? points == 1 : read_u16(g + 6 + 2 * contours) + 2 == points;
  // Flags, with their repeat counts, then the bytes each coordinate takes.
  uint64_t x_bytes = 0, y_bytes = 0, read = 0;
  uint8_t flags = 0;
  while (read < points) {
    if (at >= length) return 0;
    flags = g[at++];
    uint64_t repeat = 1;
    if (flags & 8) {
      if (at >= length) return 0;
      repeat += g[at++];
    }
    if (repeat > points - read) repeat = points - read;
    x_bytes += repeat * ((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
    y_bytes += repeat * ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
    read += repeat;
  }
  // A last contour of one point off the curve makes the parser read the point after it.
  if (last_contour_one_point && !(flags & 1)) return 0;
  if (at + x_bytes + y_bytes > length) return 0;
  *box = simple_glyph_box(g, flags_at, at, at + x_bytes, points);
  return 1;
}

// A component's 2 x 2 transform and offset, and how the parser places a point
// with them: in float, scaled once more by the length of each column, and
// stored in 16 bits. The float arithmetic is the parser's, so that the check
// refuses exactly the points whose stored value would not fit.
struct ComponentTransform {
  float a, b, c, d, e, f;  // x' = m (a x + c y + e), y' = n (b x + d y + f)
  float place_x(int32_t x, int32_t y, float m) const { return m * (a * (float)x + c * (float)y + e); }
  float place_y(int32_t x, int32_t y, float n) const { return n * (b * (float)x + d * (float)y + f); }
};

bool fits_16_bits(float v) { return v > -32768.5f && v < 32767.5f; }

// The component's box placed by the transform into the composite's box; false
// when a placed point would not fit in 16 bits. Rounding keeps the order of
// the numbers, so the placed points reach furthest at the box's corners.
bool place_component(const ComponentTransform &t, const GlyphBox &component, GlyphBox *box) {
  if (component.empty()) return true;
  const float m = (float)std::sqrt(t.a * t.a + t.b * t.b), n = (float)std::sqrt(t.c * t.c + t.d * t.d);
  const int32_t xs[2] = {component.x0, component.x1}, ys[2] = {component.y0, component.y1};
  for (int32_t x : xs) {
    for (int32_t y : ys) {
      const float px = t.place_x(x, y, m), py = t.place_y(x, y, n);
      if (!fits_16_bits(px) || !fits_16_bits(py)) return false;
      box->add((int16_t)px, (int16_t)py);
    }
  }
  return true;
}

int glyph_fits(GlyphWalk &walk, uint64_t glyph, uint32_t depth);

int composite_glyph_fits(GlyphWalk &walk, const unsigned char *g, uint64_t length, uint32_t depth,
                         uint64_t *outlines, uint32_t *nesting, GlyphBox *box) {
  uint64_t at = 10;
  *outlines = 0;
  *nesting = 1;
  for (;;) {
    if (at + 4 > length) return 0;
    const uint32_t flags = read_u16(g + at), component = read_u16(g + at + 2);
    // Components placed by matching points are not understood by the parser.
    if (!(flags & 2)) return 0;
    const uint64_t offsets_at = at + 4;
    at += 4 + ((flags & 1) ? 4 : 2);
    const uint64_t scale_at = at;
    if (flags & 8) {
      at += 2;
    } else if (flags & 64) {
      at += 4;
    } else if (flags & 128) {
      at += 8;
    }
    if (at > length) return 0;
    if (component < walk.glyphs) {
      if (!glyph_fits(walk, component, depth + 1)) return 0;
      *outlines += walk.expanded[component] - 1;
      if (walk.nesting[component] + 1u > *nesting) *nesting = walk.nesting[component] + 1u;
      if (*outlines > GLYPH_MAX_EXPANDED || *nesting > GLYPH_MAX_NESTING) return 0;
      ComponentTransform t = {1, 0, 0, 1, 0, 0};
      if (flags & 1) {
        t.e = read_s16(g + offsets_at);
        t.f = read_s16(g + offsets_at + 2);
      } else {
        t.e = (int8_t)g[offsets_at];
        t.f = (int8_t)g[offsets_at + 1];
      }
      // Scales are 2.14 fixed-point numbers.
      auto scale = [&](int i) { return read_s16(g + scale_at + 2 * i) / 16384.0f; };
      if (flags & 8) {
        t.a = t.d = scale(0);
      } else if (flags & 64) {
        t.a = scale(0);
        t.d = scale(1);
      } else if (flags & 128) {
        t = {scale(0), scale(1), scale(2), scale(3), t.e, t.f};
      }
      if (!place_component(t, walk.box[component], box)) return 0;
    }
    if (!(flags & 32)) return 1;
  }
}

// depth: how far below the glyph being checked this one is used as a component.
int glyph_fits(GlyphWalk &walk, uint64_t glyph, uint32_t depth) {
  if (walk.expanded[glyph] == GLYPH_WALKING || depth > GLYPH_MAX_NESTING) return 0;
  if (walk.expanded[glyph] != 0) return 1;
  uint64_t start, end;
  walk.box[glyph] = kNoOutline;
  if (!glyph_extent(walk, glyph, &start, &end)) {
    walk.expanded[glyph] = 1;
    return 1;
  }
  if (end < start || end - start < 10) return 0;
  const unsigned char *g = walk.glyf + start;
  const int contours = read_s16(g);
  uint64_t outlines = 1;
  uint32_t nesting = 0;
  walk.expanded[glyph] = GLYPH_WALKING;
  // The walk recurses no deeper than the nesting allowed.
  GlyphBox box = kNoOutline;
  const int fits = contours > 0   ? simple_glyph_fits(g, end - start, (uint64_t)contours, &box)
                   : contours < 0 ? composite_glyph_fits(walk, g, end - start, depth, &outlines, &nesting, &box)
                                  : 1;
  if (!fits) return 0;
  walk.expanded[glyph] = (uint32_t)outlines + 1;
  walk.nesting[glyph] = (uint8_t)nesting;
  walk.box[glyph] = box;
  return 1;
}

int glyphs_fit(const unsigned char *glyf, uint64_t glyf_length, const unsigned char *loca, int long_offsets,
               uint64_t glyphs) {
  GlyphWalk walk = {glyf, loca, glyf_length, glyphs, long_offsets, nullptr, nullptr, nullptr};
  const size_t count = glyphs ? (size_t)glyphs : 1;
  walk.expanded = (uint32_t *)SDL_calloc(count, sizeof(uint32_t));
  walk.nesting = (uint8_t *)SDL_calloc(count, 1);
  walk.box = (GlyphBox *)SDL_calloc(count, sizeof(GlyphBox));
  int fits = walk.expanded && walk.nesting && walk.box;
  for (uint64_t i = 0; i < glyphs && fits; i++) fits = glyph_fits(walk, i, 0);
  SDL_free(walk.expanded);
  SDL_free(walk.nesting);
  SDL_free(walk.box);
  return fits;
}

// What the kerning lookup reads of GPOS, bounded: the lookup list, every
// lookup's header, and for pair adjustment lookups each subtable's coverage,
// pair sets (format 1) or class definitions and class matrix (format 2). The
// parser reads a pair set's offset for any index the coverage can give before
// it compares the index with the count, so every such offset must fit too.
struct Span {
  const unsigned char *base;
  uint64_t length;
  // Whether n bytes from offset at lie inside.
  bool has(uint64_t at, uint64_t n) const { return at + n <= length; }
};

// The largest index the coverage table at offset gives plus one; -1 when it does not fit.
int64_t coverage_extent(const Span &gpos, uint64_t at) {
  if (!gpos.has(at, 2)) return -1;
  const uint32_t format = read_u16(gpos.base + at);
  if (format != 1 && format != 2) return 0;
  if (!gpos.has(at, 4)) return -1;
  const uint64_t count = read_u16(gpos.base + at + 2);
  if (format == 1) return gpos.has(at + 4, 2 * count) ? (int64_t)count : -1;
  if (!gpos.has(at + 4, 6 * count)) return -1;
  int64_t extent = 0;
  for (uint64_t i = 0; i < count; i++) {
    const unsigned char *range = gpos.base + at + 4 + 6 * i;
    const int64_t start = read_u16(range), end = read_u16(range + 2), first = read_u16(range + 4);
    if (end >= start && first + end - start + 1 > extent) extent = first + end - start + 1;
  }
  return extent;
}

bool class_def_fits(const Span &gpos, uint64_t at) {
  if (!gpos.has(at, 2)) return false;
  switch (read_u16(gpos.base + at)) {
    case 1: return gpos.has(at, 6) && gpos.has(at + 6, 2 * (uint64_t)read_u16(gpos.base + at + 4));
    case 2: return gpos.has(at, 4) && gpos.has(at + 4, 6 * (uint64_t)read_u16(gpos.base + at + 2));
    default: return true;
  }
}

bool pair_subtable_fits(const Span &gpos, uint64_t at) {
  if (!gpos.has(at, 4)) return false;
  const int64_t covered = coverage_extent(gpos, at + read_u16(gpos.base + at + 2));
  if (covered < 0) return false;
  const uint32_t format = read_u16(gpos.base + at);
  if (format != 1 && format != 2) return true;
  if (!gpos.has(at, 8)) return false;
  // Only value formats 4 (x advance) and 0 are read further.
  if (read_u16(gpos.base + at + 4) != 4 || read_u16(gpos.base + at + 6) != 0) return true;
  if (format == 1) {
    if (!gpos.has(at, 10) || !gpos.has(at + 10, 2 * (uint64_t)covered)) return false;
    const uint64_t sets = read_u16(gpos.base + at + 8);
    for (int64_t i = 0; i < covered; i++) {
      const uint64_t set = at + read_u16(gpos.base + at + 10 + 2 * i);
      if (!gpos.has(set, 2)) return false;
      if ((uint64_t)i < sets && !gpos.has(set + 2, 4 * (uint64_t)read_u16(gpos.base + set))) return false;
    }
    return true;
  }
  if (!gpos.has(at, 16)) return false;
  const uint64_t class1 = read_u16(gpos.base + at + 12), class2 = read_u16(gpos.base + at + 14);
  return class_def_fits(gpos, at + read_u16(gpos.base + at + 8)) &&
         class_def_fits(gpos, at + read_u16(gpos.base + at + 10)) && gpos.has(at + 16, 2 * class1 * class2);
}

int gpos_fits(const unsigned char *data, const Table &table) {
  if (table.length == 0) return 1;
  const Span gpos = {data + table.offset, table.length};
  if (!gpos.has(0, 4)) return 0;
  // Only version 1.0 is read.
  if (read_u16(gpos.base) != 1 || read_u16(gpos.base + 2) != 0) return 1;
  if (!gpos.has(0, 10)) return 0;
  const uint64_t list = read_u16(gpos.base + 8);
  if (!gpos.has(list, 2)) return 0;
  const uint64_t lookups = read_u16(gpos.base + list);
  if (!gpos.has(list + 2, 2 * lookups)) return 0;
  for (uint64_t i = 0; i < lookups; i++) {
    const uint64_t lookup = list + read_u16(gpos.base + list + 2 + 2 * i);
    if (!gpos.has(lookup, 6)) return 0;
    if (read_u16(gpos.base + lookup) != 2) continue;
    const uint64_t subtables = read_u16(gpos.base + lookup + 4);
    if (!gpos.has(lookup + 6, 2 * subtables)) return 0;
    for (uint64_t k = 0; k < subtables; k++) {
      if (!pair_subtable_fits(gpos, lookup + read_u16(gpos.base + lookup + 6 + 2 * k))) return 0;
    }
  }
  return 1;
}

// What the parser reads of CFF data when it opens a font, bounded by the
// table's own length: it takes the table to run on for 512 MiB, so an INDEX
// or DICT whose offsets point past the table would have it scan that far
// (through zeros, which takes seconds per DICT lookup). The header, the Name,
// Top DICT, String and Global Subrs INDEXes, the Top DICT's CharStrings,
// Private, FDArray and FDSelect offsets and every Private DICT's Subrs must
// lie inside the table.
struct CffDict {
  const unsigned char *base;
  uint64_t length, at;
  uint32_t get8() { return at < length ? base[at++] : 0; }
  uint32_t peek8() const { return at < length ? base[at] : 0; }
  uint32_t get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | get8();
    return v;
  }
  // An operand as the parser reads it, its wrap-around included.
  uint32_t integer() {
    const uint32_t b0 = get8();
    if (b0 >= 32 && b0 <= 246) return b0 - 139;
    if (b0 >= 247 && b0 <= 250) return (b0 - 247) * 256 + get8() + 108;
    if (b0 >= 251 && b0 <= 254) return 0u - (b0 - 251) * 256 - get8() - 108;
    if (b0 == 28) return get(2);
    if (b0 == 29) return get(4);
    return 0;
  }
  void skip_operand() {
    if (peek8() != 30) {
      integer();
      return;
    }
    at++;
    while (at < length) {
      const uint32_t v = get8();
      if ((v & 0xF) == 0xF || (v >> 4) == 0xF) break;
    }
  }
  // The first count operands of the first entry with the key, into out (left as they are when absent).
  void ints(uint32_t key, int count, uint32_t *out) {
    at = 0;
    while (at < length) {
      const uint64_t start = at;
      while (peek8() >= 28) skip_operand();
      const uint64_t end = at;
      uint32_t op = get8();
      if (op == 12) op = get8() | 0x100;
      if (op != key) continue;
      CffDict operands = {base + start, end - start, 0};
      for (int i = 0; i < count && operands.at < operands.length; i++) out[i] = operands.integer();
      return;
    }
  }
};

// The INDEX at offset at: its end in *end, its count in *count, and its first
// entry in *first when it has one; false when it does not lie inside the table.
bool cff_index_fits(const Span &cff, uint64_t at, uint64_t *end, uint64_t *count = nullptr,
                    CffDict *first = nullptr) {
  if (!cff.has(at, 2)) return false;
  const uint64_t entries = read_u16(cff.base + at);
  if (count) *count = entries;
  if (entries == 0) {
    *end = at + 2;
    return true;
  }
  if (!cff.has(at, 3)) return false;
  const uint32_t offset_size = cff.base[at + 2];
  if (offset_size < 1 || offset_size > 4 || !cff.has(at + 3, (entries + 1) * offset_size)) return false;
  CffDict offsets = {cff.base + at + 3, (entries + 1) * offset_size, 0};
  const uint64_t data = at + 3 + (entries + 1) * offset_size - 1;
  const uint64_t first_start = offsets.get(offset_size), first_end = offsets.get(offset_size);
  offsets.at = entries * offset_size;
  const uint64_t last = offsets.get(offset_size);
  if (last < 1 || !cff.has(data, last)) return false;
  *end = data + last;
  if (first) {
    if (first_start < 1 || first_end < first_start || first_end > last) return false;
    *first = {cff.base + data + first_start, first_end - first_start, 0};
  }
  return true;
}

// Private DICTs scanned so far: a CID font names one per font DICT, and
// those that differ do not overlap in a sound font, so that 65535 font DICTs
// naming one large Private DICT cannot have the check scan it as often.
struct PrivateScan {
  uint64_t budget;   // bytes left
  uint32_t last[2];  // the one scanned last, skipped when named again
};

// A font DICT's Private DICT and the Subrs INDEX it names.
bool cff_private_fits(const Span &cff, CffDict &font_dict, PrivateScan &scan) {
  uint32_t private_dict[2] = {0, 0};
  font_dict.ints(18, 2, private_dict);
  if (private_dict[0] == 0 || private_dict[1] == 0) return true;
  if (private_dict[0] == scan.last[0] && private_dict[1] == scan.last[1]) return true;
  if (!cff.has(private_dict[1], private_dict[0]) || private_dict[0] > scan.budget) return false;
  scan.budget -= private_dict[0];
  scan.last[0] = private_dict[0];
  scan.last[1] = private_dict[1];
  CffDict dict = {cff.base + private_dict[1], private_dict[0], 0};
  uint32_t subrs = 0;
  dict.ints(19, 1, &subrs);
  uint64_t end;
  return subrs == 0 || cff_index_fits(cff, (uint32_t)(private_dict[1] + subrs), &end);
}

int cff_fits(const unsigned char *data, const Table &table, uint64_t glyphs) {
  const Span cff = {data + table.offset, table.length};
  // Version 1 with a header of at least its own four bytes.
  if (!cff.has(0, 4) || cff.base[0] != 1 || cff.base[2] < 4) return 0;
  uint64_t at = cff.base[2], top_dicts;
  CffDict top = {nullptr, 0, 0};
  if (!cff_index_fits(cff, at, &at) || !cff_index_fits(cff, at, &at, &top_dicts, &top) || top_dicts == 0 ||
      !cff_index_fits(cff, at, &at) || !cff_index_fits(cff, at, &at)) {
    return 0;
  }
  uint32_t charstrings = 0, fd_array = 0, fd_select = 0;
  top.ints(17, 1, &charstrings);
  top.ints(0x100 | 36, 1, &fd_array);
  top.ints(0x100 | 37, 1, &fd_select);
  uint64_t end, fonts;
  PrivateScan scan = {cff.length, {0, 0}};
  if (charstrings == 0 || !cff_index_fits(cff, charstrings, &end) || !cff_private_fits(cff, top, scan)) return 0;
  if (fd_array == 0) return 1;
  if (fd_select == 0 || !cff.has(fd_select, 1) || !cff_index_fits(cff, fd_array, &end, &fonts)) return 0;
  // FDSelect format 0 has a font number per glyph, format 3 ranges and a sentinel.
  const uint32_t format = cff.base[fd_select];
  if (format == 0 && !cff.has(fd_select + 1, glyphs)) return 0;
  if (format == 3) {
    if (!cff.has(fd_select, 3) || !cff.has(fd_select + 5, 3 * (uint64_t)read_u16(cff.base + fd_select + 1))) return 0;
  }
  // Every font DICT of a CID font has its own Private DICT. The font DICTs
  // follow each other (each ends where the next starts), so they are read once.
  const Span fd_index = {cff.base + fd_array, end - fd_array};
  for (uint64_t i = 0; i < fonts; i++) {
    const uint32_t offset_size = fd_index.base[2];
    CffDict offsets = {fd_index.base + 3 + i * offset_size, 2 * (uint64_t)offset_size, 0};
    const uint64_t data_at = 3 + (fonts + 1) * offset_size - 1;
    const uint64_t start = offsets.get(offset_size), stop = offsets.get(offset_size);
    if (start < 1 || stop < start || !fd_index.has(data_at + start, stop - start)) return 0;
    CffDict font_dict = {fd_index.base + data_at + start, stop - start, 0};
    if (!cff_private_fits(cff, font_dict, scan)) return 0;
  }
  return 1;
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
  if (!cmap_fits(data, cmap) || !kern_fits(data, kern) || !gpos_fits(data, gpos)) return 0;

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
    if (!glyphs_fit(data + glyf.offset, glyf.length, offsets, long_offsets, glyphs)) return 0;
  } else if (!cff.length || !cff_fits(data, cff, glyphs)) {
    return 0;
  }
  if (summary) {
    summary->ascender = read_s16(data + hhea.offset + 4);
    summary->descender = read_s16(data + hhea.offset + 6);
    summary->line_gap = read_s16(data + hhea.offset + 8);
    summary->cff_outlines = glyf.length == 0;
  }
  return 1;
}

const char *font_tables_problem(const unsigned char *data, size_t size) {
  if (!data || size < 4) return "the file is empty or too short to be a font";
  if (std::memcmp(data, "ttcf", 4) == 0) {
    return "it is a font collection (.ttc); only a single .ttf or .otf font can be used";
  }
  if (std::memcmp(data, "wOFF", 4) == 0 || std::memcmp(data, "wOF2", 4) == 0) {
    return "it is a WOFF web font; convert it to .ttf or .otf";
  }
  // The tags the glyph parser itself takes for a single font.
  static const char *const versions[] = {"\x00\x01\x00\x00", "OTTO", "true", "typ1", "1\x00\x00\x00"};
  int known = 0;
  for (const char *version : versions) known |= std::memcmp(data, version, 4) == 0;
  if (!known) return "it is no TrueType or OpenType font";
  if (size < 12 || 12 + 16 * (uint64_t)read_u16(data + 4) > size) return "it is damaged: cut short in its table directory";
  Table glyf, cff, cff2;
  find_table(data, size, "glyf", &glyf);
  find_table(data, size, "CFF ", &cff);
  if (!glyf.length && !cff.length) {
    find_table(data, size, "CFF2", &cff2);
    return cff2.length ? "its outlines are CFF2, which are not supported" : "it has no glyph outlines (no glyf or CFF table)";
  }
  return NULL;
}
