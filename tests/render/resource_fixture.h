#pragma once
// A render context made by hand around a software renderer drawing into a
// surface, with the fallback texture, the font map and DejaVu Sans as the
// default font, over a scratch virtual file system: enough for the texture,
// cursor and font maps and for reading drawn pixels back, without a window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/font_atlas.h"
#include "render/font_map.h"
#include "render/image.h"
#include "render/image_report.h"
#include "render/render_context.h"
#include "render/texture_map.h"
#include "render/cursor_map.h"
#include "tests/support/temp_dir.h"

// The fonts the build requires (fonts-dejavu-core).
#define TEST_FONT_DIR "/usr/share/fonts/truetype/dejavu/"

inline std::string read_host_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A PNG of width x height RGBA pixels at 8 or 16 bits per sample (16-bit samples
// are given as two bytes each, high byte first).
inline std::string make_png(const std::vector<uint8_t> &samples, unsigned width, unsigned height,
                            unsigned bits = 8) {
  unsigned char *png = nullptr;
  size_t size = 0;
  const unsigned error = lodepng_encode_memory(&png, &size, samples.data(), width, height, LCT_RGBA, bits);
  EXPECT_EQ(error, 0u) << lodepng_error_text(error);
  std::string bytes(reinterpret_cast<const char *>(png), size);
  free(png);
  return bytes;
}

// width x height opaque pixels, each (x, y, 7, 255) as R, G, B, A.
inline std::vector<uint8_t> coordinate_pixels(unsigned width, unsigned height) {
  std::vector<uint8_t> pixels;
  for (unsigned y = 0; y < height; y++) {
    for (unsigned x = 0; x < width; x++) {
      pixels.insert(pixels.end(), {(uint8_t)x, (uint8_t)y, 7, 255});
    }
  }
  return pixels;
}

// A context around a software renderer drawing into surface, with the fallback
// texture, the font map, the measure lock and "font.ttf" (which must be in the
// virtual file system) as the default font. NULL when any of it fails.
inline void test_render_context_delete(RenderContext *rc) {
  if (!rc) return;
  font_map_delete(rc->fonts);
  texture_map_delete(rc->textures);
  cursor_map_delete(rc->cursors);
  image_report_quit();
  fontatlas_delete(rc->default_font);
  if (rc->fallback_texture) SDL_DestroyTexture(rc->fallback_texture);
  if (rc->renderer) SDL_DestroyRenderer(rc->renderer);
  if (rc->measure_lock) SDL_DestroyMutex(rc->measure_lock);
  SDL_free(rc);
}

inline RenderContext *test_render_context_new(SDL_Surface *surface) {
  RenderContext *rc = (RenderContext *)SDL_calloc(1, sizeof(RenderContext));
  if (!rc) return nullptr;
  rc->renderer = SDL_CreateSoftwareRenderer(surface);
  if (rc->renderer) rc->fallback_texture = fallback_texture_new(rc->renderer);
  rc->fonts = font_map_allocate();
  if (rc->renderer) rc->default_font = fontatlas_new(rc->renderer, FONT_MAP_DEFAULT_FONT);
  rc->measure_lock = SDL_CreateMutex();
  if (!rc->renderer || !rc->fallback_texture || !rc->fonts || !rc->default_font || !rc->measure_lock) {
    test_render_context_delete(rc);
    return nullptr;
  }
  return rc;
}

// lookup_texture as scene execution calls it, holding the measure lock.
inline SDL_Texture *lookup_texture_locked(RenderContext *rc, const char *path) {
  render_context_lock(rc);
  SDL_Texture *texture = lookup_texture(rc, path);
  render_context_unlock(rc);
  return texture;
}

class ResourceTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    dir.write("font.ttf", read_host_file(TEST_FONT_DIR "DejaVuSans.ttf"));
    surface = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    rc = test_render_context_new(surface);
    ASSERT_NE(rc, nullptr) << SDL_GetError();
  }

  void TearDown() override {
    test_render_context_delete(rc);
    if (surface) SDL_FreeSurface(surface);
    VfsTest::TearDown();
  }

  // Clears the surface to opaque black and draws texture (its part src, NULL: whole)
  // at (0, 0) in its own size.
  void draw(SDL_Texture *texture, const SDL_Rect *src = nullptr) {
    SDL_SetRenderDrawColor(rc->renderer, 0, 0, 0, 255);
    SDL_RenderClear(rc->renderer);
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    SDL_Rect dst = {0, 0, src ? src->w : w, src ? src->h : h};
    ASSERT_EQ(SDL_RenderCopy(rc->renderer, texture, src, &dst), 0) << SDL_GetError();
    SDL_RenderPresent(rc->renderer);
  }

  // The drawn pixel at (x, y) as {R, G, B, A}.
  std::vector<int> pixel(int x, int y) const {
    const uint8_t *p = (const uint8_t *)surface->pixels + y * surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  SDL_Surface *surface = nullptr;
  RenderContext *rc = nullptr;
};
