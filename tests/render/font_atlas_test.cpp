// The font atlas with DejaVu Sans: loading and refusing fonts (cut and
// damaged files must be turned away before the parser reads past them),
// metrics, glyphs cached per code point and size, skyline packing into
// pages, oversized glyphs, and measuring that never caches.
#include "render/font_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/font_tables.h"
#include "tests/render/resource_fixture.h"

namespace {

class FontAtlasTest : public ResourceTest {
 protected:
  fontatlas *font() { return rc->default_font; }
  // The font is refused on opening, with the message that says why.
  void expect_bogus(const std::string &bytes, const char *name) {
    dir.write("bad.ttf", bytes);
    SDL_ClearError();
    fontatlas *atlas = fontatlas_new(rc->renderer, "bad.ttf");
    EXPECT_EQ(atlas, nullptr) << name;
    fontatlas_delete(atlas);
    EXPECT_STREQ(SDL_GetError(), "Font 'bad.ttf' is bogus or corrupt") << name;
  }
};

const float kDejaVuUnits = 1901.0f + 483.0f;  // hhea ascender - descender

// Reading a TrueType file's tables and glyph outlines, to damage them in place.
struct FontBytes {
  const std::string &bytes;
  explicit FontBytes(const std::string &b) : bytes(b) {}
  uint32_t u16(size_t at) const { return (unsigned char)bytes[at] << 8 | (unsigned char)bytes[at + 1]; }
  uint32_t u32(size_t at) const { return u16(at) << 16 | u16(at + 2); }
  size_t table(const char *tag) const {
    for (uint32_t i = 0; i < u16(4); i++) {
      if (bytes.compare(12 + 16 * i, 4, tag) == 0) return u32(12 + 16 * i + 8);
    }
    ADD_FAILURE() << tag;
    return 0;
  }
  uint32_t glyphs() const { return u16(table("maxp") + 4); }
  size_t glyph_start(uint32_t i) const {
    const size_t glyf = table("glyf"), loca = table("loca");
    return glyf + (u16(table("head") + 50) ? u32(loca + 4 * i) : 2 * u16(loca + 2 * i));
  }
};

TEST_F(FontAtlasTest, MissingFontSaysWhyItCouldNotBeLoaded) {
  EXPECT_EQ(fontatlas_new(rc->renderer, "fonts/none.ttf"), nullptr);
  EXPECT_STREQ(SDL_GetError(), "Couldn't load 'fonts/none.ttf': not found");
}

// Each of these would send the glyph parser past the end of its buffer
// (ASan shows it) if the file were not checked first.
TEST_F(FontAtlasTest, CutOrDamagedFontsAreBogus) {
  const std::string good = read_host_file(TEST_FONT_DIR "DejaVuSans.ttf");
  ASSERT_GT(good.size(), 100000u);
  auto u16_at = [&](size_t at) -> uint32_t { return (unsigned char)good[at] << 8 | (unsigned char)good[at + 1]; };
  auto u32_at = [&](size_t at) -> uint32_t { return u16_at(at) << 16 | u16_at(at + 2); };
  const uint32_t table_count = u16_at(4);
  auto table_record = [&](const char *tag) -> size_t {
    for (uint32_t i = 0; i < table_count; i++) {
      if (good.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
    }
    ADD_FAILURE() << tag;
    return 0;
  };
  auto with_u32 = [&](size_t at, uint32_t value) {
    std::string bad = good;
    for (int i = 0; i < 4; i++) bad[at + i] = (char)(value >> (24 - 8 * i));
    return bad;
  };
  auto with_u16 = [&](size_t at, uint16_t value) {
    std::string bad = good;
    bad[at] = (char)(value >> 8);
    bad[at + 1] = (char)value;
    return bad;
  };
  const uint32_t hhea_at = u32_at(table_record("hhea") + 8);
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "this is not a font, just some words long enough to have a header"},
      {"directory only", good.substr(0, 12 + 16 * 20)},
      {"first tenth", good.substr(0, good.size() / 10)},
      {"cut inside the outlines", good.substr(0, u32_at(table_record("glyf") + 8) + u32_at(table_record("glyf") + 12) / 2)},
      {"table beyond the file", with_u32(table_record("glyf") + 8, (uint32_t)good.size())},
      {"loca too short", with_u32(table_record("loca") + 12, 8)},
      {"no long metrics", with_u16(hhea_at + 34, 0)},
      {"no character map", with_u16(table_record("cmap"), 0)},
      {"zero height", with_u16(hhea_at + 4, (uint16_t)-483)},
  };
  for (const auto &c : cases) expect_bogus(c.bytes, c.name);
}

// Outlines the glyph parser would follow out of the glyph (or, for
// components, round in circles), and pair adjustments the kerning lookup
// would follow out of GPOS: damaged in one place of DejaVu Sans each.
TEST_F(FontAtlasTest, DamagedGlyphOutlinesAndPairAdjustmentsAreBogus) {
  const std::string good = read_host_file(TEST_FONT_DIR "DejaVuSans.ttf");
  const FontBytes font(good);
  auto u16_at = [&](size_t at) { return font.u16(at); };
  auto u32_at = [&](size_t at) { return font.u32(at); };
  auto table = [&](const char *tag) { return font.table(tag); };
  auto glyph_start = [&](uint32_t i) { return font.glyph_start(i); };
  const uint32_t glyphs = font.glyphs();
  // The first glyph of two or more contours, and the first composite.
  uint32_t simple = 0, composite = 0;
  for (uint32_t i = 0; i < glyphs && (!simple || !composite); i++) {
    if (glyph_start(i) == glyph_start(i + 1)) continue;
    const int16_t contours = (int16_t)u16_at(glyph_start(i));
    if (!simple && contours >= 2) simple = i;
    if (!composite && contours < 0) composite = i;
  }
  ASSERT_TRUE(simple && composite);
  const size_t s = glyph_start(simple), c = glyph_start(composite);
  const uint32_t contours = u16_at(s);
  // The composite's last component record, whose flags say no more follow.
  size_t last = c + 10;
  for (uint32_t flags = u16_at(last); flags & 32; flags = u16_at(last)) {
    last += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0);
  }
  auto with_u16 = [&](size_t at, uint32_t value) {
    std::string bad = good;
    bad[at] = (char)(value >> 8);
    bad[at + 1] = (char)value;
    return bad;
  };
  // GPOS's lookup list and its first pair adjustment subtable.
  const size_t gpos = table("GPOS"), list = gpos + u16_at(gpos + 8);
  size_t pair_subtable = 0;
  for (uint32_t i = 0; i < u16_at(list) && !pair_subtable; i++) {
    const size_t lookup = list + u16_at(list + 2 + 2 * i);
    if (u16_at(lookup) == 2) pair_subtable = lookup + u16_at(lookup + 6);
  }
  ASSERT_NE(pair_subtable, 0u);
  // The Windows Unicode character map (format 4) and its first segment's range offset.
  const size_t cmap = table("cmap");
  size_t unicode_map = 0;
  for (uint32_t i = 0; i < u16_at(cmap + 2) && !unicode_map; i++) {
    const size_t record = cmap + 4 + 8 * i;
    if (u16_at(record) == 3 && u16_at(record + 2) == 1) unicode_map = cmap + u32_at(record + 4);
  }
  ASSERT_TRUE(unicode_map && u16_at(unicode_map) == 4);
  const size_t first_range_offset = unicode_map + 16 + 6 * (u16_at(unicode_map + 6) / 2);
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"glyph indices read from past the character map", with_u16(first_range_offset, 0xFFFE)},
      {"a search range past the segments", with_u16(unicode_map + 8, 0xFFFE)},
      {"a character map without segments", with_u16(unicode_map + 6, 0)},
      // No search range, a range shift of every segment: the search ends one past the last.
      {"a search that ends past the segments", [&] {
         std::string bad = with_u16(unicode_map + 8, 0);             // search range
         bad[unicode_map + 10] = bad[unicode_map + 11] = 0;           // entry selector
         bad.replace(unicode_map + 12, 2, good, unicode_map + 6, 2);  // range shift: as the segment count
         return bad;
       }()},
      {"lookup list beyond GPOS", with_u16(gpos + 8, 0xFFF0)},
      {"more lookups than GPOS holds", with_u16(list, 0xFFFF)},
      {"pair coverage beyond GPOS", with_u16(pair_subtable + 2, 0xFFFF)},
      {"instructions longer than the glyph", with_u16(s + 10 + 2 * contours, 0xFFFF)},
      {"more points than the glyph holds", with_u16(s + 10 + 2 * contours - 2, 0xFFF0)},
      {"contour ends that fall", with_u16(s + 10, u16_at(s + 12))},
      {"composite made of itself", with_u16(c + 12, composite)},
      {"component placed by matching points", with_u16(c + 10, u16_at(c + 10) & ~2u)},
      {"more components than the glyph holds", with_u16(last, u16_at(last) | 32u)},
  };
  for (const auto &bad : cases) {
    EXPECT_EQ(font_tables_check((const unsigned char *)bad.bytes.data(), bad.bytes.size(), nullptr), 0) << bad.name;
  }
}

// CFF outlines are read by a parser that takes their table to run on for
// 512 MiB; a damaged one (here an index whose offset size the parser cannot
// read) must not have it read outside the font (the sanitizer build shows
// such a read), and a sound one measures and draws.
TEST_F(FontAtlasTest, CffOutlinesLoadAndDamagedOnesReadNothingOutsideTheFont) {
  const char *source = std::getenv("HV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string corpus = std::string(source) + "/tests/fuzz/corpus/font_tables/";
  dir.write("cff.otf", read_host_file(corpus + "cff_outlines.otf"));
  dir.write("damaged.otf", read_host_file(corpus + "cff_index_of_bad_offset_size"));

  fontatlas *atlas = fontatlas_new(rc->renderer, "cff.otf");
  ASSERT_NE(atlas, nullptr) << SDL_GetError();
  float width = 0, height = 0;
  fontatlas_calcstringrect(atlas, "AV", 100, &width, &height);
  EXPECT_EQ(width, 2 * std::trunc(600 * fontatlas_get_scale(atlas, 100)));
  const fontatlas_glyph *a = fontatlas_getglyph(atlas, 'A', 40);
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->width, 10u);
  EXPECT_GT(a->height, 10u);
  fontatlas_delete(atlas);

  atlas = fontatlas_new(rc->renderer, "damaged.otf");
  if (atlas) {
    fontatlas_calcstringrect(atlas, "AV", 100, &width, &height);
    fontatlas_getglyph(atlas, 'A', 40);
  }
  fontatlas_delete(atlas);
}

// The parser takes a CFF table to run on for 512 MiB and scans its DICTs to
// their end: a header, INDEX or DICT offset past the table's own length
// would have it scan through the zeros after the font for seconds (the
// corpus input did, on opening), so such fonts are refused. The small CFF
// font of the corpus is damaged in one place each; its Top DICT holds
// FullName, FontBBox, charset, an empty Private and CharStrings.
TEST_F(FontAtlasTest, CffStructuresPastTheirTableAreBogus) {
  const char *source = std::getenv("HV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string corpus = std::string(source) + "/tests/fuzz/corpus/font_tables/";
  const std::string good = read_host_file(corpus + "cff_outlines.otf");
  const size_t cff = 540, top_dict = cff + 20;  // where the table and its Top DICT data start
  ASSERT_EQ(good.compare(cff, 4, "\x01\x00\x04\x01", 4), 0);
  ASSERT_EQ(good.compare(top_dict + 10, 7, "\xbd\x0f\x8b\xf2\x12\xc2\x11", 7), 0);
  auto put = [](std::string bytes, size_t at, const std::string &part) { return bytes.replace(at, part.size(), part); };
  auto with = [&](size_t at, const std::string &part) { return put(good, at, part); };
  auto check = [](const std::string &bytes) {
    return font_tables_check((const unsigned char *)bytes.data(), bytes.size(), nullptr);
  };
  ASSERT_EQ(check(good), 1);
  // A CID-keyed variant: in place of FontBBox, FDArray on the Name INDEX,
  // which now holds a font DICT whose Private DICT is the charset's first
  // two bytes, and FDSelect of format 0 on the charset too.
  const std::string cid = put(with(cff + 4, std::string("\x00\x01\x01\x01\x07\x8d\xbd\x12\x8b\x8b\x8b", 11)),
                              top_dict + 3, std::string("\x8f\x0c\x24\xbd\x0c\x25\x8b", 7));
  EXPECT_EQ(check(cid), 1);

  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"the input the parser scanned for seconds", read_host_file(corpus + "cff_dicts_scanned_past_the_table")},
      // Its CFF record points at other tables' bytes: the parser took the
      // Top DICT to run to the mapping's end and scanned it once per key.
      {"a CFF table that is no CFF", read_host_file(corpus + "cff_table_that_is_no_cff")},
      {"another version", with(cff, "\x02")},
      {"a header past the table", with(cff + 2, "\xff")},
      {"Name INDEX past the table", with(cff + 8, "\xff")},
      {"Top DICT INDEX without a DICT", with(cff + 15, std::string("\0\0", 2))},
      {"Top DICT past the table", with(cff + 19, "\xff")},
      {"String INDEX of offset size 5", with(cff + 39, "\x05")},
      {"Global Subrs offsets past the table", with(cff + 48, std::string("\x7f\x00\x01", 3))},
      {"CharStrings past the table", with(top_dict + 15, "\xf6")},
      {"CharStrings at 0", with(top_dict + 15, "\x8b")},
      {"Private DICT past the table", with(top_dict + 12, "\xa0")},
      // Private DICT of 2 bytes at 50 (the charset's) naming Subrs 107 bytes on.
      {"Subrs past the table", put(with(top_dict + 12, "\x8d\xbd"), cff + 50, "\xf6\x13")},
      {"Subrs of a font DICT's Private DICT past the table", put(cid, cff + 50, "\xf6\x13")},
      {"FDArray past the table", with(top_dict + 3, std::string("\xf6\x0c\x24\xbd\x0c\x25\x8b", 7))},
      {"FDSelect past the table", with(top_dict + 3, std::string("\xbb\x0c\x24\xf6\x0c\x25\x8b", 7))},
      {"FDArray without FDSelect", with(top_dict + 3, std::string("\xbb\x0c\x24\x8b\x8b\x8b\x8b", 7))},
      {"CFF table cut short", with(12 + 12, std::string("\0\0\0\x30", 4))},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(check(c.bytes), 0) << c.name;
    expect_bogus(c.bytes, c.name);
  }
}

// DejaVu Sans cut down to its first glyph in maxp and hhea while its
// character map still names the rest: those glyphs are missing, not read
// from past the end of the metrics.
TEST_F(FontAtlasTest, ACharacterMapNamingGlyphsTheFontLacksMeasuresThemAsMissing) {
  std::string bytes = read_host_file(TEST_FONT_DIR "DejaVuSans.ttf");
  auto u16_at = [&](size_t at) -> uint32_t { return (unsigned char)bytes[at] << 8 | (unsigned char)bytes[at + 1]; };
  auto table = [&](const char *tag) -> size_t {
    for (uint32_t i = 0; i < u16_at(4); i++) {
      if (bytes.compare(12 + 16 * i, 4, tag) == 0) return u16_at(12 + 16 * i + 8) << 16 | u16_at(12 + 16 * i + 10);
    }
    ADD_FAILURE() << tag;
    return 0;
  };
  const size_t maxp = table("maxp"), hhea = table("hhea");
  bytes[maxp + 4] = 0, bytes[maxp + 5] = 1;    // one glyph
  bytes[hhea + 34] = 0, bytes[hhea + 35] = 1;  // one long metric
  dir.write("one_glyph.ttf", bytes);
  fontatlas *atlas = fontatlas_new(rc->renderer, "one_glyph.ttf");
  ASSERT_NE(atlas, nullptr) << SDL_GetError();
  float width = -1, height = 0;
  fontatlas_calcstringrect(atlas, "AV", 40, &width, &height);
  EXPECT_EQ(width, 0.0f);
  EXPECT_EQ(fontatlas_getglyph(atlas, 'A', 40), nullptr);
  fontatlas_delete(atlas);
}

// The parser places a component's points by the composite's scale and
// offset in float and stores them in 16 bits: a point placed outside that
// range is undefined behaviour (the sanitizer build stops on it) and in
// practice a wrapped outline. The corpus input scales a component that far;
// here a composite of DejaVu Sans moves its first component by word offsets.
TEST_F(FontAtlasTest, ComponentsPlacedPastSixteenBitsAreBogus) {
  const char *source = std::getenv("HV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string good = read_host_file(TEST_FONT_DIR "DejaVuSans.ttf");
  const FontBytes font(good);
  // A composite whose first component is moved by 16-bit offsets and not scaled.
  size_t component = 0;
  for (uint32_t i = 0; i < font.glyphs() && !component; i++) {
    const size_t g = font.glyph_start(i);
    if (g == font.glyph_start(i + 1) || (int16_t)font.u16(g) >= 0) continue;
    const uint32_t flags = font.u16(g + 10);
    if ((flags & 3) == 3 && !(flags & (8 | 64 | 128))) component = g + 10;
  }
  ASSERT_NE(component, 0u);
  // How far right the component glyph reaches, from its header's box.
  const int32_t reach = (int16_t)font.u16(font.glyph_start(font.u16(component + 2)) + 6);
  ASSERT_GT(reach, 0);
  auto moved = [&](int16_t dx, int16_t dy) {
    std::string bad = good;
    bad[component + 4] = (char)(dx >> 8), bad[component + 5] = (char)dx;
    bad[component + 6] = (char)(dy >> 8), bad[component + 7] = (char)dy;
    return bad;
  };
  auto check = [](const std::string &bytes) {
    return font_tables_check((const unsigned char *)bytes.data(), bytes.size(), nullptr);
  };
  const struct {
    const char *name;
    std::string bytes;
    int accepted;
  } cases[] = {
      {"moved a little", moved(600, -300), 1},
      {"moved right to the last place that fits", moved((int16_t)(32767 - reach), 0), 1},
      {"moved one further", moved((int16_t)(32768 - reach), 0), 0},
      {"moved right as far as offsets go", moved(32767, 0), 0},
      {"moved up as far as offsets go", moved(0, 32767), 0},
      {"the fuzzer's composite scaled far out",
       read_host_file(std::string(source) + "/tests/fuzz/corpus/font_tables/composite_placed_past_16_bits"), 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(check(c.bytes), c.accepted) << c.name;
    if (!c.accepted) expect_bogus(c.bytes, c.name);
  }
}

TEST_F(FontAtlasTest, EveryDejaVuFontPassesTheTableCheck) {
  for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"}) {
    const std::string bytes = read_host_file(std::string(TEST_FONT_DIR) + name);
    FontTableSummary summary = {};
    EXPECT_EQ(font_tables_check((const unsigned char *)bytes.data(), bytes.size(), &summary), 1) << name;
    EXPECT_GT(summary.ascender, 0) << name;
    EXPECT_LT(summary.descender, 0) << name;
  }
}

TEST_F(FontAtlasTest, MetricsComeFromTheHheaTable) {
  EXPECT_FLOAT_EQ(fontatlas_get_scale(font(), 22), 22.0f / kDejaVuUnits);
  EXPECT_FLOAT_EQ(fontatlas_get_scale(font(), 102), 102.0f / kDejaVuUnits);
  EXPECT_FLOAT_EQ(fontatlas_get_ascent(font(), 0.5f), 950.5f);
  int w = 0, h = 0;
  fontatlas_page_size(font(), &w, &h);
  EXPECT_EQ(w, 1024);  // the software renderer reports no maximum: 2048, held to 1024
  EXPECT_EQ(h, 1024);
  EXPECT_EQ(fontatlas_page_count(font()), 0);  // no page before the first glyph
}

TEST_F(FontAtlasTest, KerningPullsAvTogether) {
  ASSERT_EQ(fontatlas_has_kerning(font()), 1);
  const float scale = fontatlas_get_scale(font(), 102);
  EXPECT_LT(fontatlas_get_kerningadvance(font(), 'A', 'V', scale), -1.0f);
  EXPECT_EQ(fontatlas_get_kerningadvance(font(), 'A', 0, scale), 0.0f);
  EXPECT_EQ(fontatlas_get_kerningadvance(font(), 0, 'V', scale), 0.0f);
}

TEST_F(FontAtlasTest, GlyphsAreCachedOncePerCodePointAndSize) {
  const fontatlas_glyph *small = fontatlas_getglyph(font(), 'A', 22);
  const fontatlas_glyph *large = fontatlas_getglyph(font(), 'A', 40);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(small, large);
  EXPECT_LT(small->height, large->height);
  EXPECT_LT(small->advance, large->advance);
  EXPECT_EQ(fontatlas_getglyph(font(), 'A', 22), small);
  EXPECT_EQ(fontatlas_findglyph(font(), 'A', 40), large);
  EXPECT_EQ(fontatlas_page_count(font()), 1);
  EXPECT_NE(small->texture, nullptr);
  EXPECT_EQ(small->texture, large->texture);

  // 'A' sits on the baseline: its bitmap starts above the pen (negative y offset)
  // and ends on it; the advance is the font's width at that scale.
  EXPECT_LT(small->yoff, 0.0f);
  EXPECT_NEAR(small->yoff + (float)small->height, 0.0f, 1.0f);
  EXPECT_NEAR(small->advance, 1401.0f * fontatlas_get_scale(font(), 22), 0.01f);
}

TEST_F(FontAtlasTest, GlyphPixelsAreWhiteCoverageInsideAOnePixelGap) {
  const fontatlas_glyph *glyph = fontatlas_getglyph(font(), 'H', 60);
  ASSERT_NE(glyph, nullptr);
  ASSERT_NE(glyph->texture, nullptr);
  const SDL_Rect around = {(int)glyph->x - 1, (int)glyph->y - 1, (int)glyph->width + 2, (int)glyph->height + 2};
  draw(glyph->texture, &around);
  int white = 0;
  for (int y = 0; y < around.h; y++) {
    for (int x = 0; x < around.w; x++) {
      const std::vector<int> p = pixel(x, y);
      const bool edge = x == 0 || y == 0 || x == around.w - 1 || y == around.h - 1;
      if (edge) {
        EXPECT_EQ(p, (std::vector<int>{0, 0, 0, 255})) << x << "," << y;
      }
      EXPECT_EQ(p[0], p[1]);  // grey levels only: white blended over black
      EXPECT_EQ(p[1], p[2]);
      if (p[0] == 255) white++;
    }
  }
  // The two stems of an H at 60 pixels are solid.
  EXPECT_GT(white, 100);
}

TEST_F(FontAtlasTest, ABatchPacksWithoutOverlapAndDedupesRepeats) {
  std::vector<uint32_t> text;
  for (uint32_t c = 33; c < 127; c++) text.push_back(c);
  text.push_back('a');  // already in the batch
  text.push_back(0);    // never a glyph
  for (int px : {22, 31, 64}) fontatlas_cacheglyphs(font(), px, text.data(), (int)text.size());
  EXPECT_EQ(fontatlas_page_count(font()), 1);
  struct Placed {
    SDL_Rect cell;
    uint32_t c;
    int px;
  };
  std::vector<Placed> placed;
  int pw = 0, ph = 0;
  fontatlas_page_size(font(), &pw, &ph);
  for (int px : {22, 31, 64}) {
    for (uint32_t c = 33; c < 127; c++) {
      const fontatlas_glyph *g = fontatlas_findglyph(font(), c, px);
      ASSERT_NE(g, nullptr) << c << " at " << px;
      const SDL_Rect cell = {(int)g->x - 1, (int)g->y - 1, (int)g->width + 2, (int)g->height + 2};
      EXPECT_GE(cell.x, 0);
      EXPECT_GE(cell.y, 0);
      EXPECT_LE(cell.x + cell.w, pw);
      EXPECT_LE(cell.y + cell.h, ph);
      placed.push_back({cell, c, px});
    }
  }
  for (size_t i = 0; i < placed.size(); i++) {
    for (size_t j = i + 1; j < placed.size(); j++) {
      EXPECT_FALSE(SDL_HasIntersection(&placed[i].cell, &placed[j].cell))
          << placed[i].c << "@" << placed[i].px << " and " << placed[j].c << "@" << placed[j].px;
    }
  }
  EXPECT_EQ(fontatlas_findglyph(font(), 0, 22), nullptr);
}

TEST_F(FontAtlasTest, AFullPageIsFollowedByANewPageSearchedFirst) {
  std::vector<uint32_t> letters;
  for (uint32_t c = 'A'; c <= 'Z'; c++) letters.push_back(c);
  // At 400 pixels a capital is about 250 x 250: a 1024 page holds about sixteen.
  fontatlas_cacheglyphs(font(), 400, letters.data(), (int)letters.size());
  ASSERT_EQ(fontatlas_page_count(font()), 2);
  std::map<SDL_Texture *, int> per_page;
  for (uint32_t c : letters) {
    const fontatlas_glyph *g = fontatlas_findglyph(font(), c, 400);
    ASSERT_NE(g, nullptr) << (char)c;
    per_page[g->texture]++;
  }
  ASSERT_EQ(per_page.size(), 2u);
  // The page filled first holds more; the newer one is searched first and has room.
  SDL_Texture *newest = per_page.begin()->second < per_page.rbegin()->second ? per_page.begin()->first
                                                                             : per_page.rbegin()->first;
  EXPECT_EQ(fontatlas_getglyph(font(), 'x', 22)->texture, newest);
  EXPECT_EQ(fontatlas_page_count(font()), 2);
}

TEST_F(FontAtlasTest, AGlyphBiggerThanAPageMeasuresButHasNoTexture) {
  const fontatlas_glyph *huge = fontatlas_getglyph(font(), 'W', 2000);
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->texture, nullptr);
  EXPECT_GT(huge->width, 1022u);
  EXPECT_GT(huge->advance, 1000.0f);
  EXPECT_EQ(fontatlas_page_count(font()), 0);
  float width = 0;
  fontatlas_calcstringrect(font(), "WW", 2000, &width, nullptr);
  const float kerning = fontatlas_get_kerningadvance(font(), 'W', 'W', fontatlas_get_scale(font(), 2000));
  EXPECT_FLOAT_EQ(width, 2 * std::trunc(huge->advance) + kerning);
}

TEST_F(FontAtlasTest, ACodePointTheFontLacksMeasuresZeroAndDrawsNothing) {
  const uint32_t missing = 0x4E00;  // a CJK ideograph: not in DejaVu Sans
  EXPECT_EQ(fontatlas_getglyph(font(), missing, 22), nullptr);
  EXPECT_EQ(fontatlas_getglyph(font(), 0x110000, 22), nullptr);  // beyond Unicode
  float with = 0, without = 0;
  fontatlas_calcstringrect(font(), "a\xE4\xB8\x80", 22, &with, nullptr);
  fontatlas_calcstringrect(font(), "a", 22, &without, nullptr);
  EXPECT_GT(without, 0.0f);
  EXPECT_EQ(with, without);
  EXPECT_EQ(fontatlas_page_count(font()), 0);
}

TEST_F(FontAtlasTest, MeasuringAddsTruncatedAdvancesAndKerningWithoutCaching) {
  float width = -1, height = -1;
  fontatlas_calcstringrect(font(), "", 22, &width, &height);
  EXPECT_EQ(width, 0.0f);
  EXPECT_FLOAT_EQ(height, 22.0f);  // no line gap in DejaVu Sans

  // A and V are 1401 units wide in DejaVu Sans.
  const float scale = fontatlas_get_scale(font(), 102);
  const float kerning = fontatlas_get_kerningadvance(font(), 'A', 'V', scale);
  fontatlas_calcstringrect(font(), "AV", 102, &width, nullptr);
  EXPECT_FLOAT_EQ(width, 2 * std::trunc(1401.0f * scale) + kerning);
  EXPECT_EQ(fontatlas_findglyph(font(), 'A', 102), nullptr);  // measuring caches nothing
  EXPECT_EQ(fontatlas_page_count(font()), 0);

  // A cached glyph's advance measures the same as the font's.
  const char *text = "Hello, World! 0123";
  float uncached = 0, cached = 0;
  fontatlas_calcstringrect(font(), text, 40, &uncached, nullptr);
  for (const char *p = text; *p; p++) fontatlas_getglyph(font(), (unsigned char)*p, 40);
  fontatlas_calcstringrect(font(), text, 40, &cached, nullptr);
  EXPECT_EQ(cached, uncached);
  EXPECT_GT(cached, 200.0f);

  fontatlas_calcstringrect(font(), "abc", 22, nullptr, nullptr);  // both outputs optional
}

}  // namespace
