#pragma once
// One font and its glyph cache. Glyphs are rasterized on demand per
// (code point, pixel size), white with the coverage as alpha, and packed into
// shared ARGB8888 page textures (skyline packing, a one-pixel gap around each
// glyph); a label is drawn as one rectangle of a page per glyph.
//
// Measuring (fontatlas_calcstringrect, scale, ascent, kerning) reads font
// metrics and the cache but never rasterizes or creates textures. Caching
// glyphs uploads to page textures: main thread only. The atlas has no lock;
// the simulation thread measures through render/measure.h.
#include <SDL.h>

#include <cstdint>

struct fontatlas;

struct fontatlas_glyph {
  SDL_Texture *texture;           // its page, NULL when it does not fit a page (measures, draws nothing)
  uint32_t x, y, width, height;   // rectangle in the page
  float advance;                  // pixels the pen moves
  float xoff, yoff;               // from the pen on the baseline to the bitmap's top-left corner
};

// Life cycle
// Reads the font at a virtual path whole and parses it; pages are sized from the
// renderer's maximum texture size (at most 1024; 0 counts as 2048; renderer may be
// NULL for measuring only: 1024). NULL with SDL's error set: "Couldn't load '%s': %s"
// or "Font '%s' is bogus or corrupt".
fontatlas *fontatlas_new(SDL_Renderer *renderer, const char *path);
// fontatlas_new in two halves: reading and parsing the file, which touches no
// renderer and may run on any thread, then giving the atlas the renderer it
// caches glyphs for and its page size (main thread; NULL measures only); an
// atlas is used only once attached. Start-up reads the default font while the
// renderer is being made.
fontatlas *fontatlas_open(const char *path);
// fontatlas_open that also gives, when the file was read but is no usable
// font, why in words (a static string; NULL otherwise).
fontatlas *fontatlas_open_why(const char *path, const char **why);
// fontatlas_open_why, except that when the file holds exactly the bytes of
// like (which may be NULL) the new atlas reads like's bytes instead of a copy
// of its own: a second atlas of the default font costs no second copy of the
// file. like must then outlive it.
fontatlas *fontatlas_open_like(const char *path, const fontatlas *like, const char **why);
// The font file's bytes the atlas reads (shared by atlases opened alike).
const unsigned char *fontatlas_bytes(const fontatlas *atlas);
void fontatlas_attach(fontatlas *atlas, SDL_Renderer *renderer);
// Destroys every page texture and frees the glyphs, the cache, the font bytes and
// the atlas; NULL is fine.
void fontatlas_delete(fontatlas *atlas);

// Metrics (no rasterizing)
// px / (ascender - descender) from the font's hhea table.
float fontatlas_get_scale(const fontatlas *atlas, int pixel_size);
// ascender * scale.
float fontatlas_get_ascent(const fontatlas *atlas, float scale);
// The kerning advance between two code points times scale; 0 when either is 0 or the
// font has no kern or GPOS table.
float fontatlas_get_kerningadvance(const fontatlas *atlas, uint32_t cp1, uint32_t cp2, float scale);
// 1 when the font has a kern or GPOS table, else 0.
int fontatlas_has_kerning(const fontatlas *atlas);
// Width and height of a UTF-8 text at a pixel size, without caching anything: each
// code point adds its truncated advance (0 when the font lacks it) plus kerning with
// the next; height = scale * (ascender - descender + line gap). Either out may be NULL.
void fontatlas_calcstringrect(const fontatlas *atlas, const char *text, int pixel_size, float *width, float *height);

// Glyph cache (main thread)
// Rasterizes and packs every code point of the array not yet cached at pixel_size
// (0 and code points the font lacks are skipped); a batch packs tallest first.
void fontatlas_cacheglyphs(fontatlas *atlas, int pixel_size, const uint32_t *codepoints, int count);
// The cached glyph of a code point at pixel_size, caching it on a miss; NULL when the
// font has no glyph for it or it could not be cached.
const fontatlas_glyph *fontatlas_getglyph(fontatlas *atlas, uint32_t codepoint, int pixel_size);
// The cached glyph or NULL; never caches.
const fontatlas_glyph *fontatlas_findglyph(const fontatlas *atlas, uint32_t codepoint, int pixel_size);

// Inspection (tests and diagnostics)
// The number of pages made so far.
int fontatlas_page_count(const fontatlas *atlas);
// The page size in pixels.
void fontatlas_page_size(const fontatlas *atlas, int *width, int *height);
