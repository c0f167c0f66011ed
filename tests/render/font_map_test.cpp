// The font map: the default font for no path, one atlas per path, and a
// font that fails to load answered by the default font without reading its
// file again.
#include "render/font_map.h"

#include <gtest/gtest.h>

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

TEST_F(FontMapTest, WithoutAMapEverythingIsTheDefaultFont) {
  font_map_delete(rc->fonts);
  rc->fonts = nullptr;
  EXPECT_EQ(lookup_font(rc, "fonts/any.ttf"), rc->default_font);
  EXPECT_EQ(lookup_font(nullptr, "fonts/any.ttf"), nullptr);
  EXPECT_EQ(font_map_find(nullptr, "x"), nullptr);
}

}  // namespace
