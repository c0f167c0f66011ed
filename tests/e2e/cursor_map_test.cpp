// The cursor map on a real X display (cursors need a video driver that makes
// them): colour cursors from images, made once with the first hot spot, the
// default cursor while an image is missing, and system cursors under their
// reserved keys.
#include "render/cursor_map.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "render/render_context.h"
#include "render/texture_map.h"
#include "tests/render/resource_fixture.h"

namespace {

class CursorMapTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << "no video driver: " << SDL_GetError();
    const char *driver = SDL_GetCurrentVideoDriver();
    ASSERT_NE(SDL_GetDefaultCursor(), nullptr) << "the video driver " << (driver ? driver : "(none)")
                                                << " makes no cursors";
    rc = (RenderContext *)SDL_calloc(1, sizeof(RenderContext));
    ASSERT_NE(rc, nullptr);
  }
  // Runs after a failed SetUp too: only what SetUp got as far as making is undone.
  void TearDown() override {
    if (rc) cursor_map_delete(rc->cursors);
    SDL_free(rc);
    rc = nullptr;
    SDL_Quit();
    VfsTest::TearDown();
  }
  RenderContext *rc = nullptr;
};

TEST_F(CursorMapTest, AnImageCursorIsMadeOnceWithTheFirstHotSpot) {
  dir.write("cursors/hand.png", make_png(coordinate_pixels(16, 16), 16, 16));
  SDL_Cursor *cursor = lookup_cursor(rc, "cursors/hand.png", 3, 4);
  ASSERT_NE(cursor, nullptr);
  EXPECT_NE(cursor, SDL_GetDefaultCursor());
  EXPECT_EQ(lookup_cursor(rc, "cursors/hand.png", 9, 9), cursor);
  cursor_map_entry *entry = lookup_cursor_no_fallback(rc, "cursors/hand.png");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->cursor, cursor);
  SDL_SetCursor(cursor);  // usable as it is
  EXPECT_EQ(SDL_GetCursor(), cursor);
}

TEST_F(CursorMapTest, AMissingImageGivesTheDefaultCursorUntilItExists) {
  EXPECT_EQ(lookup_cursor(rc, "cursors/later.png", 0, 0), SDL_GetDefaultCursor());
  cursor_map_entry *entry = lookup_cursor_no_fallback(rc, "cursors/later.png");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->cursor, nullptr);
  dir.write("cursors/later.png", make_png(coordinate_pixels(8, 8), 8, 8));
  SDL_Cursor *cursor = lookup_cursor(rc, "cursors/later.png", 0, 0);
  EXPECT_NE(cursor, SDL_GetDefaultCursor());
  EXPECT_EQ(entry->cursor, cursor);
  EXPECT_EQ(lookup_cursor(rc, nullptr, 0, 0), SDL_GetDefaultCursor());
}

TEST_F(CursorMapTest, SystemCursorsAreKeptUnderReservedKeys) {
  SDL_Cursor *hand = lookup_system_cursor(rc, SDL_SYSTEM_CURSOR_HAND);  // 11
  ASSERT_NE(hand, nullptr);
  EXPECT_NE(hand, SDL_GetDefaultCursor());
  EXPECT_EQ(lookup_system_cursor(rc, 11), hand);
  const uint32_t bucket = resource_key_hash("$HVTARVIK$11") % CURSOR_MAP_BUCKETS;
  EXPECT_EQ(bucket, 8u);
  ASSERT_NE(rc->cursors->buckets[bucket], nullptr);
  EXPECT_STREQ(rc->cursors->buckets[bucket]->key, "$HVTARVIK$11");
  EXPECT_EQ(rc->cursors->buckets[bucket]->cursor, hand);

  // Ids SDL does not know are never handed to the video driver.
  for (int id : {-1, (int)SDL_NUM_SYSTEM_CURSORS, 1000}) {
    EXPECT_EQ(lookup_system_cursor(rc, id), SDL_GetDefaultCursor()) << id;
  }
}

TEST_F(CursorMapTest, KeysShareBucketsAndStayApart) {
  cursor_map *map = cursor_map_allocate();
  ASSERT_NE(map, nullptr);
  // Another one-letter key in the bucket of "a", so the chain walk has to compare keys.
  std::string first = "a", second;
  for (char c = 'b'; c <= 'z'; c++) {
    if (resource_key_hash(std::string(1, c).c_str()) % CURSOR_MAP_BUCKETS == resource_key_hash("a") % CURSOR_MAP_BUCKETS) {
      second = std::string(1, c);
      break;
    }
  }
  ASSERT_FALSE(second.empty());
  cursor_map_entry *a = cursor_map_get(map, first.c_str());
  cursor_map_entry *b = cursor_map_get(map, second.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(cursor_map_get(map, first.c_str()), a);
  EXPECT_EQ(cursor_map_get(map, second.c_str()), b);
  EXPECT_EQ(cursor_map_get(map, nullptr), nullptr);
  cursor_map_delete(map);
}

}  // namespace
