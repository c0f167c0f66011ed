// The texture map: the key hash, entries found and made, images loaded once
// into textures whose pixels draw as the file holds them, the fallback
// texture for what cannot be loaded, and a retry once the file appears.
#include "render/texture_map.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/render/resource_fixture.h"

namespace {

class TextureMapTest : public ResourceTest {};

// The hash starts at 5381 and, for each byte, multiplies by 33 and xors the byte in, wrapping at
// 32 bits. For "a": 5381 * 33 = 177573, and 177573 ^ 97 = 177604.
TEST(ResourceKeyHash, IsDjb2WithXorIn32Bits) {
  struct Case {
    const char *key;
    uint32_t hash;
  };
  // For the two bytes 0xC3 0xA9 the steps give 177510 and then 5857935. If 0xC3 were
  // sign-extended, the xor would set the high bits and the result would differ.
  const Case cases[] = {
      {"", 5381u},
      {"a", 177604u},
      {"sprites/dragon.png", 2175652054u},  // wraps around 32 bits
      {"font.ttf", 406252958u},
      {"$HVTARVIK$11", 3589876136u},
      {"\xC3\xA9", 5857935u},  // bytes, not characters: high bytes are not sign-extended
  };
  for (const Case &c : cases) EXPECT_EQ(resource_key_hash(c.key), c.hash) << c.key;
}

TEST_F(TextureMapTest, EntriesAreMadeOnceAndChainedInTheirBucket) {
  texture_map *map = texture_map_allocate();
  ASSERT_NE(map, nullptr);
  // Keys that share a bucket, so the chain walk has to compare keys.
  std::vector<std::string> keys;
  // Tries k0, k1, k2 and so on, keeping each key whose bucket matches k0's. k0 always matches, so
  // the loop runs until two more keys collide with it.
  const uint32_t bucket = resource_key_hash("k0") % TEXTURE_MAP_BUCKETS;
  for (int i = 0; keys.size() < 3; i++) {
    const std::string key = "k" + std::to_string(i);
    if (resource_key_hash(key.c_str()) % TEXTURE_MAP_BUCKETS == bucket) keys.push_back(key);
  }
  std::set<texture_map_entry *> entries;
  for (const std::string &key : keys) {
    EXPECT_EQ(texture_map_find(map, key.c_str()), nullptr);
    texture_map_entry *entry = texture_map_get(map, key.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->texture, nullptr);
    EXPECT_EQ(map->buckets[bucket], entry);  // pushed at the head
    entries.insert(entry);
  }
  // Three distinct entries: a colliding key never reuses another key's entry.
  EXPECT_EQ(entries.size(), keys.size());
  for (const std::string &key : keys) {
    texture_map_entry *entry = texture_map_find(map, key.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->key), key);
    // get on a key that is already there returns the entry find sees, instead of chaining a second
    // one.
    EXPECT_EQ(texture_map_get(map, key.c_str()), entry);
  }
  // A null key or a null map yields null, and deleting a null map is allowed.
  EXPECT_EQ(texture_map_get(map, nullptr), nullptr);
  EXPECT_EQ(texture_map_find(nullptr, "k0"), nullptr);
  texture_map_delete(map);
  texture_map_delete(nullptr);
}

// The empty key hashes to the start value 5381, which this bucket count puts in bucket 5. Its
// entry is made, but it holds no texture and so draws the fallback.
TEST_F(TextureMapTest, TheEmptyPathLandsInBucketFiveAndDrawsTheFallback) {
  EXPECT_EQ(rc->textures, nullptr);  // made by the first lookup
  EXPECT_EQ(lookup_texture_locked(rc, ""), rc->fallback_texture);
  ASSERT_NE(rc->textures, nullptr);
  ASSERT_NE(rc->textures->buckets[5], nullptr);
  EXPECT_STREQ(rc->textures->buckets[5]->key, "");
  EXPECT_EQ(rc->textures->buckets[5]->texture, nullptr);
  // A null path also draws the fallback, while the no-fallback lookup reports it as null.
  EXPECT_EQ(lookup_texture_locked(rc, nullptr), rc->fallback_texture);
  EXPECT_EQ(lookup_texture_no_fallback(rc, nullptr), nullptr);
}

TEST_F(TextureMapTest, AnImageIsLoadedOnceAndDrawsItsPixels) {
  dir.write("sprites/a.png", make_png(coordinate_pixels(4, 3), 4, 3));
  SDL_Texture *texture = lookup_texture_locked(rc, "sprites/a.png");
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(texture, rc->fallback_texture);
  Uint32 format = 0;
  int access = -1, w = 0, h = 0;
  ASSERT_EQ(SDL_QueryTexture(texture, &format, &access, &w, &h), 0);
  // Pixels go up as ABGR8888 into a static texture, with alpha blending on.
  EXPECT_EQ(format, (Uint32)SDL_PIXELFORMAT_ABGR8888);
  EXPECT_EQ(access, (int)SDL_TEXTUREACCESS_STATIC);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  SDL_BlendMode blend;
  SDL_GetTextureBlendMode(texture, &blend);
  EXPECT_EQ(blend, SDL_BLENDMODE_BLEND);

  // The expected colours show each pixel's red as its x and its green as its y, so a flipped or
  // transposed upload would draw the wrong coordinates.
  draw(texture);
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 7, 255}));
  EXPECT_EQ(pixel(3, 0), (std::vector<int>{3, 0, 7, 255}));
  EXPECT_EQ(pixel(1, 2), (std::vector<int>{1, 2, 7, 255}));

  // Decoded once: a changed file does not reach a loaded texture.
  dir.write("sprites/a.png", make_png(coordinate_pixels(8, 8), 8, 8));
  EXPECT_EQ(lookup_texture_locked(rc, "sprites/a.png"), texture);
  // The no-fallback lookup returns the entry, whose texture is still the one first decoded.
  EXPECT_EQ(lookup_texture_no_fallback(rc, "sprites/a.png")->texture, texture);
}

TEST_F(TextureMapTest, AMissingImageIsTriedAgainUntilItLoads) {
  EXPECT_EQ(lookup_texture_locked(rc, "later.png"), rc->fallback_texture);
  EXPECT_EQ(lookup_texture_locked(rc, "later.png"), rc->fallback_texture);
  texture_map_entry *entry = texture_map_find(rc->textures, "later.png");
  ASSERT_NE(entry, nullptr);
  // A failed load leaves the entry in place with a null texture, and that null is what makes the
  // next lookup try the file again.
  EXPECT_EQ(entry->texture, nullptr);

  dir.write("later.png", make_png(coordinate_pixels(2, 2), 2, 2));
  SDL_Texture *texture = lookup_texture_locked(rc, "later.png");
  EXPECT_NE(texture, rc->fallback_texture);
  EXPECT_EQ(entry->texture, texture);
  EXPECT_EQ(texture_map_find(rc->textures, "later.png"), entry);  // the same entry, not a second one
}

// A file that starts with a PNG signature but holds no valid image fails to decode and is kept,
// like a missing file, as an entry without a texture.
TEST_F(TextureMapTest, AnUndecodableImageDrawsTheFallback) {
  dir.write("broken.png", "\x89PNG\r\n\x1a\n garbage");
  EXPECT_EQ(lookup_texture_locked(rc, "broken.png"), rc->fallback_texture);
  EXPECT_EQ(texture_map_find(rc->textures, "broken.png")->texture, nullptr);
}

// The fallback is 256 by 256. Sampling every 15th pixel from 0 to 255 finds red all along the top
// row and the right column; inside that border, (20, 5) and (5, 20) are white and (20, 20) is
// black.
TEST_F(TextureMapTest, TheFallbackTextureDrawsItsCheckerboard) {
  int w = 0, h = 0;
  SDL_QueryTexture(rc->fallback_texture, nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 256);
  draw(rc->fallback_texture);
  const std::vector<int> red = {255, 0, 0, 255}, white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
  EXPECT_EQ(pixel(20, 5), white);
  EXPECT_EQ(pixel(5, 20), white);
  EXPECT_EQ(pixel(20, 20), black);
  for (int i = 0; i < 256; i += 15) {
    EXPECT_EQ(pixel(i, 0), red) << i;
    EXPECT_EQ(pixel(255, i), red) << i;
  }
}

}  // namespace
