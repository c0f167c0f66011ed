// The font map: the default font for no path, one atlas per path, and a
// font that fails to load answered by the default font without reading its
// file again.
#include "render/font_map.h"

#include <gtest/gtest.h>

#include <string>

#include "services/log.h"
#include "tests/render/resource_fixture.h"

namespace {

class FontMapTest : public ResourceTest {};

TEST_F(FontMapTest, EachPathLoadsOnceAndNoPathIsTheDefault) {
  EXPECT_EQ(lookup_font(rc, nullptr), rc->default_font);
  dir.write("fonts/mono.ttf", read_host_file(TEST_FONT_DIR "DejaVuSansMono.ttf"));
  fontatlas *mono = lookup_font(rc, "fonts/mono.ttf");
  ASSERT_NE(mono, nullptr);
  EXPECT_NE(mono, rc->default_font);
  EXPECT_EQ(lookup_font(rc, "fonts/mono.ttf"), mono);
  // "font.ttf" by name is an entry of its own, not the context's default font.
  fontatlas *named = lookup_font(rc, "font.ttf");
  EXPECT_NE(named, nullptr);
  EXPECT_EQ(lookup_font(rc, "font.ttf"), named);

  font_map_entry *entry = font_map_find(rc->fonts, "fonts/mono.ttf");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->atlas, mono);
  EXPECT_EQ(rc->fonts->buckets[resource_key_hash("fonts/mono.ttf") % FONT_MAP_BUCKETS], entry);
}

TEST_F(FontMapTest, AFontThatFailsIsNeverReadAgain) {
  EXPECT_EQ(lookup_font(rc, "fonts/later.ttf"), rc->default_font);
  font_map_entry *entry = font_map_find(rc->fonts, "fonts/later.ttf");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->atlas, nullptr);
  // The file appears, but the failed entry stands: still the default font.
  dir.write("fonts/later.ttf", read_host_file(TEST_FONT_DIR "DejaVuSansMono.ttf"));
  EXPECT_EQ(lookup_font(rc, "fonts/later.ttf"), rc->default_font);
  EXPECT_EQ(font_map_find(rc->fonts, "fonts/later.ttf")->atlas, nullptr);

  dir.write("fonts/broken.ttf", "definitely not a font");
  EXPECT_EQ(lookup_font(rc, "fonts/broken.ttf"), rc->default_font);
  EXPECT_STREQ(SDL_GetError(), "Font 'fonts/broken.ttf' is bogus or corrupt");
}

// DejaVu Sans with one table's tag in the directory renamed.
std::string with_table_renamed(const char *tag, const char *to) {
  std::string bytes = read_host_file(TEST_FONT_DIR "DejaVuSans.ttf");
  const size_t tables = (unsigned char)bytes[4] << 8 | (unsigned char)bytes[5];
  for (size_t i = 0; i < tables; i++) {
    if (bytes.compare(12 + 16 * i, 4, tag) == 0) bytes.replace(12 + 16 * i, 4, to);
  }
  return bytes;
}

// DejaVu Sans with the last byte of its name strings changed: the same size
// and glyphs, other bytes.
std::string with_name_edited() {
  std::string bytes = read_host_file(TEST_FONT_DIR "DejaVuSans.ttf");
  const size_t tables = (unsigned char)bytes[4] << 8 | (unsigned char)bytes[5];
  for (size_t i = 0; i < tables; i++) {
    const size_t record = 12 + 16 * i;
    if (bytes.compare(record, 4, "name") != 0) continue;
    auto u32 = [&](size_t at) {
      return (size_t)(unsigned char)bytes[at] << 24 | (size_t)(unsigned char)bytes[at + 1] << 16 |
             (size_t)(unsigned char)bytes[at + 2] << 8 | (size_t)(unsigned char)bytes[at + 3];
    };
    bytes[u32(record + 8) + u32(record + 12) - 1] ^= 1;
  }
  return bytes;
}

// A file holding exactly the default font's bytes (the console names
// "font.ttf" itself) is an entry of its own that reads the default font's
// bytes instead of a second copy; any other file reads its own.
TEST_F(FontMapTest, AFileHoldingTheDefaultFontsBytesReadsThemInsteadOfACopy) {
  const std::string dejavu = read_host_file(TEST_FONT_DIR "DejaVuSans.ttf");
  const std::string edited = with_name_edited();
  ASSERT_EQ(edited.size(), dejavu.size());
  ASSERT_NE(edited, dejavu);
  const struct {
    const char *path;
    const std::string *bytes;  // NULL: the default font's own file
    bool shares;
  } cases[] = {
      {"font.ttf", nullptr, true},
      {"fonts/copy.ttf", &dejavu, true},
      {"fonts/edited.ttf", &edited, false},
  };
  float default_w = 0, default_h = 0;
  fontatlas_calcstringrect(rc->default_font, "Halvane 123", 20, &default_w, &default_h);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    if (c.bytes) dir.write(c.path, *c.bytes);
    fontatlas *atlas = lookup_font(rc, c.path);
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(atlas, rc->default_font);
    EXPECT_EQ(fontatlas_bytes(atlas) == fontatlas_bytes(rc->default_font), c.shares);
    float w = 0, h = 0;
    fontatlas_calcstringrect(atlas, "Halvane 123", 20, &w, &h);
    EXPECT_EQ(w, default_w);
    EXPECT_EQ(h, default_h);
    // Its glyphs are its own.
    ASSERT_NE(fontatlas_getglyph(atlas, 'H', 20), nullptr);
    EXPECT_EQ(fontatlas_page_count(atlas), 1);
  }
  EXPECT_EQ(fontatlas_page_count(rc->default_font), 0);
  dir.write("fonts/mono.ttf", read_host_file(TEST_FONT_DIR "DejaVuSansMono.ttf"));
  EXPECT_NE(fontatlas_bytes(lookup_font(rc, "fonts/mono.ttf")), fontatlas_bytes(rc->default_font));
}

// A font that cannot be used is logged once, with the reason, before the default stands in.
TEST_F(FontMapTest, AnUnusableFontIsLoggedOnceWithTheReason) {
  ASSERT_TRUE(log_init());
  log_free_entries(log_get_entries());
  const std::string dejavu = read_host_file(TEST_FONT_DIR "DejaVuSans.ttf");
  const struct {
    const char *path;
    std::string bytes;
    const char *reason;
  } cases[] = {
      {"fonts/family.ttc", "ttcf" + dejavu, "it is a font collection (.ttc); only a single .ttf or .otf font can be used"},
      {"fonts/web.woff", "wOFF" + dejavu.substr(4), "it is a WOFF web font; convert it to .ttf or .otf"},
      {"fonts/web2.woff2", "wOF2" + dejavu.substr(4), "it is a WOFF web font; convert it to .ttf or .otf"},
      {"fonts/bitmaps.ttf", with_table_renamed("glyf", "gxyf"), "it has no glyph outlines (no glyf or CFF table)"},
      {"fonts/variable.otf", with_table_renamed("glyf", "CFF2"), "its outlines are CFF2, which are not supported"},
      {"fonts/cut.ttf", dejavu.substr(0, dejavu.size() / 2), "it is damaged: its tables do not fit the file"},
      {"fonts/notes.ttf", "definitely not a font", "it is no TrueType or OpenType font"},
      {"fonts/empty.ttf", "", "the file is empty or too short to be a font"},
  };
  for (const auto &c : cases) {
    dir.write(c.path, c.bytes);
    EXPECT_EQ(lookup_font(rc, c.path), rc->default_font) << c.path;
    EXPECT_EQ(lookup_font(rc, c.path), rc->default_font) << c.path;
  }
  EXPECT_EQ(lookup_font(rc, "fonts/none.ttf"), rc->default_font);

  std::vector<std::string> lines;
  LogEntry *entries = log_get_entries();
  for (LogEntry *e = entries; e; e = e->next) {
    EXPECT_EQ(e->level, (uint32_t)LOG_WARN);
    EXPECT_STREQ(e->subsystem, "Render");
    lines.push_back(e->text);
  }
  log_free_entries(entries);
  ASSERT_EQ(lines.size(), std::size(cases) + 1) << "once per path";
  for (size_t i = 0; i < std::size(cases); i++) {
    EXPECT_EQ(lines[i], std::string("Font '") + cases[i].path + "' can't be used: " + cases[i].reason +
                            ". The default font stands in.");
  }
  EXPECT_EQ(lines.back(), "Font 'fonts/none.ttf' can't be used: Couldn't load 'fonts/none.ttf': not found. "
                          "The default font stands in.");
  log_quit();
}

TEST_F(FontMapTest, WithoutAMapEverythingIsTheDefaultFont) {
  font_map_delete(rc->fonts);
  rc->fonts = nullptr;
  EXPECT_EQ(lookup_font(rc, "fonts/any.ttf"), rc->default_font);
  EXPECT_EQ(lookup_font(nullptr, "fonts/any.ttf"), nullptr);
  EXPECT_EQ(font_map_find(nullptr, "x"), nullptr);
}

}  // namespace
