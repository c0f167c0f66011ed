// The font table checks: arbitrary bytes as a font file of the game, opened
// as labels open fonts (fontatlas_new through the virtual file system, which
// runs font_tables_check before the glyph parser sees the bytes). A file the
// check lets through is then measured, kerned and rasterized, so whatever the
// check misses shows as a read outside the font's buffer.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "render/font_atlas.h"
#include "render/font_tables.h"
#include "tests/fuzz/fuzz_scratch.h"

static SDL_Renderer *renderer;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  (void)argc;
  fuzz_scratch::start((*argv)[0]);
  // A software renderer over a surface: page textures without a window.
  SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "no software renderer: %s\n", SDL_GetError());
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The check alone first: it must not read outside the buffer whatever it decides.
  FontTableSummary summary;
  const int accepted = font_tables_check(data, size, &summary);

  fuzz_scratch::write("font.ttf", data, size);
  fontatlas *atlas = fontatlas_new(renderer, "font.ttf");
  if (!atlas) return 0;
  if (!accepted) {
    std::fprintf(stderr, "fontatlas_new opened a font that font_tables_check refused\n");
    std::abort();
  }
  static const char text[] = "Hello, AVAWaTo fi 0123 \xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82";
  float width = 0, height = 0;
  fontatlas_calcstringrect(atlas, text, 22, &width, &height);
  const float scale = fontatlas_get_scale(atlas, 22);
  fontatlas_get_ascent(atlas, scale);
  fontatlas_get_kerningadvance(atlas, 'A', 'V', scale);
  fontatlas_get_kerningadvance(atlas, 'T', 'o', scale);
  static const uint32_t codepoints[] = {'A', 'g', 'W', '0', 0xE9, 0x20AC, 0x1F642, 0xFFFD};
  fontatlas_cacheglyphs(atlas, 16, codepoints, (int)(sizeof codepoints / sizeof codepoints[0]));
  fontatlas_getglyph(atlas, '@', 40);
  fontatlas_delete(atlas);
  return 0;
}
