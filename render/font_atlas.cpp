#include "render/font_atlas.h"

#include <physfs.h>
#include <stb/stb_truetype.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>

#include "render/font_tables.h"
#include "render/texture_storage.h"
#include "services/fileutil.h"

#define FONTATLAS_GLYPH_BUCKETS 32u
#define FONTATLAS_MAX_PAGE_SIZE 1024
#define FONTATLAS_UNREPORTED_TEXTURE_SIZE 2048
#define FONTATLAS_MAX_CODEPOINT 0x10FFFFu

struct fontatlas_node {
  int x, y, width;
  fontatlas_node *next;
};

struct fontatlas_page {
  SDL_Texture *texture;    // NULL when it could not be created: its glyphs draw nothing
  fontatlas_node *skyline; // ordered by x, covering the page width
  fontatlas_page *next;
};

struct fontatlas_entry {
  uint64_t key;  // pixel size | code point << 32
  fontatlas_glyph glyph;
  fontatlas_entry *next;
};

struct fontatlas {
  unsigned char *data;  // the font file, whole
  size_t data_size;     // the file's length
  size_t mapped_size;   // nonzero: data is a mapping of this many bytes (CFF outlines), else SDL's memory
  int borrowed;         // data belongs to the atlas it was opened like, which frees it
  stbtt_fontinfo info;
  int16_t ascender, descender, line_gap;  // hhea, in font units
  SDL_Renderer *renderer;
  int page_width, page_height;
  fontatlas_page *pages;  // newest first
  int page_count;
  fontatlas_entry *buckets[FONTATLAS_GLYPH_BUCKETS];
};

// A glyph rasterized but not yet packed.
struct fontatlas_pending {
  uint32_t codepoint;
  int width, height;
  float advance, xoff, yoff;
  uint32_t *pixels;  // width x height ARGB, NULL for an empty box or a glyph too big for a page
};

static uint64_t fontatlas_key(uint32_t codepoint, int pixel_size) {
  return (uint64_t)(uint32_t)pixel_size | ((uint64_t)codepoint << 32);
}

static uint32_t fontatlas_bucket(uint32_t codepoint, int pixel_size) {
  uint32_t k = (codepoint << 16) | ((uint32_t)pixel_size & 0xFFFFu);
  k = (k ^ 61u) ^ (k >> 16);
  k = k * 9u;
  k = k ^ (k >> 4);
  k = k * 0x27D4EB2Du;
  k = k ^ (k >> 15);
  return k & (FONTATLAS_GLYPH_BUCKETS - 1u);
}

// The glyph index of a code point; 0 (the font's "missing" glyph) for anything
// outside Unicode, which the cmap readers are not made to be asked about.
static int fontatlas_glyph_index(const fontatlas *atlas, uint32_t codepoint) {
  if (codepoint == 0 || codepoint > FONTATLAS_MAX_CODEPOINT) return 0;
  // A character map may name glyphs the font does not have; the parser would
  // read their metrics from past the end of hmtx.
  const int index = stbtt_FindGlyphIndex(&atlas->info, (int)codepoint);
  return index < atlas->info.numGlyphs ? index : 0;
}

static int fontatlas_page_dimension(int reported) {
  if (reported == 0) reported = FONTATLAS_UNREPORTED_TEXTURE_SIZE;
  return std::min(reported, FONTATLAS_MAX_PAGE_SIZE);
}

// The parser reads CFF outlines as if the table went on for 512 MiB, past
// any end the file has, so a damaged CFF font would have it read far outside
// the font's bytes. Such a font is kept in a mapping that is followed by that
// much of zero pages: they cost address space only, and whatever the parser
// reads there is zeros. NULL when the address space cannot be had.
#define FONTATLAS_CFF_REACH ((size_t)512 * 1024 * 1024)

static unsigned char *fontatlas_map_cff(const unsigned char *data, size_t size, size_t *mapped_size) {
  const size_t length = size + FONTATLAS_CFF_REACH;
  void *map = mmap(NULL, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) return NULL;
  SDL_memcpy(map, data, size);
  *mapped_size = length;
  return (unsigned char *)map;
}

static void fontatlas_free_data(fontatlas *atlas) {
  if (atlas->borrowed) {
    // The atlas it was opened like frees the bytes.
  } else if (atlas->mapped_size) {
    munmap(atlas->data, atlas->mapped_size);
  } else {
    SDL_free(atlas->data);
  }
  atlas->data = NULL;
}

fontatlas *fontatlas_open(const char *path) { return fontatlas_open_why(path, NULL); }

fontatlas *fontatlas_open_why(const char *path, const char **why) {
  if (why) *why = NULL;
  if (!path) {
    SDL_InvalidParamError("path");
    return NULL;
  }
  size_t size = 0;
  unsigned char *data = (unsigned char *)loadfile(path, &size);
  if (!data) {
    SDL_SetError("Couldn't load '%s': %s", path, PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    return NULL;
  }
  fontatlas *atlas = (fontatlas *)SDL_calloc(1, sizeof(fontatlas));
  if (!atlas) {
    SDL_free(data);
    SDL_OutOfMemory();
    return NULL;
  }
  atlas->data = data;
  atlas->data_size = size;
  // The parser trusts the offsets it reads, so a cut or damaged file is turned
  // away before it gets to them.
  FontTableSummary tables;
  const char *problem = font_tables_problem(data, size);
  int usable = !problem && font_tables_check(data, size, &tables);
  if (!usable && !problem) problem = "it is damaged: its tables do not fit the file";
  if (usable && tables.cff_outlines) {
    atlas->data = fontatlas_map_cff(data, size, &atlas->mapped_size);
    SDL_free(data);
    usable = atlas->data != NULL;
    if (!usable) problem = "there was no memory to map its CFF outlines";
  }
  if (!usable || !stbtt_InitFont(&atlas->info, atlas->data, 0) || tables.ascender - tables.descender <= 0) {
    if (why) *why = problem ? problem : "it is damaged: its tables can't be read or give no line height";
    fontatlas_free_data(atlas);
    SDL_free(atlas);
    SDL_SetError("Font '%s' is bogus or corrupt", path);
    return NULL;
  }
  atlas->ascender = tables.ascender;
  atlas->descender = tables.descender;
  atlas->line_gap = tables.line_gap;
  return atlas;
}

fontatlas *fontatlas_open_like(const char *path, const fontatlas *like, const char **why) {
  if (!path || !like || !file_holds_physfs(path, like->data, like->data_size)) return fontatlas_open_why(path, why);
  if (why) *why = NULL;
  fontatlas *atlas = (fontatlas *)SDL_calloc(1, sizeof(fontatlas));
  if (!atlas) {
    SDL_OutOfMemory();
    return NULL;
  }
  // The parsed font only points into the bytes; the glyphs and pages stay the atlas's own.
  atlas->data = like->data;
  atlas->data_size = like->data_size;
  atlas->borrowed = 1;
  atlas->info = like->info;
  atlas->ascender = like->ascender;
  atlas->descender = like->descender;
  atlas->line_gap = like->line_gap;
  return atlas;
}

const unsigned char *fontatlas_bytes(const fontatlas *atlas) { return atlas ? atlas->data : NULL; }

void fontatlas_attach(fontatlas *atlas, SDL_Renderer *renderer) {
  if (!atlas) return;
  atlas->renderer = renderer;
  SDL_RendererInfo info;
  int max_w = FONTATLAS_MAX_PAGE_SIZE, max_h = FONTATLAS_MAX_PAGE_SIZE;
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) {
    max_w = info.max_texture_width;
    max_h = info.max_texture_height;
  }
  atlas->page_width = fontatlas_page_dimension(max_w);
  atlas->page_height = fontatlas_page_dimension(max_h);
}

fontatlas *fontatlas_new(SDL_Renderer *renderer, const char *path) {
  fontatlas *atlas = fontatlas_open(path);
  fontatlas_attach(atlas, renderer);
  return atlas;
}

static void fontatlas_free_skyline(fontatlas_node *node) {
  while (node) {
    fontatlas_node *next = node->next;
    SDL_free(node);
    node = next;
  }
}

void fontatlas_delete(fontatlas *atlas) {
  if (!atlas) return;
  for (fontatlas_page *page = atlas->pages; page;) {
    fontatlas_page *next = page->next;
    if (page->texture) SDL_DestroyTexture(page->texture);
    fontatlas_free_skyline(page->skyline);
    SDL_free(page);
    page = next;
  }
  for (uint32_t i = 0; i < FONTATLAS_GLYPH_BUCKETS; i++) {
    for (fontatlas_entry *entry = atlas->buckets[i]; entry;) {
      fontatlas_entry *next = entry->next;
      SDL_free(entry);
      entry = next;
    }
  }
  fontatlas_free_data(atlas);
  SDL_free(atlas);
}

float fontatlas_get_scale(const fontatlas *atlas, int pixel_size) {
  return (float)pixel_size / (float)(atlas->ascender - atlas->descender);
}

float fontatlas_get_ascent(const fontatlas *atlas, float scale) { return (float)atlas->ascender * scale; }

int fontatlas_has_kerning(const fontatlas *atlas) { return atlas->info.kern || atlas->info.gpos ? 1 : 0; }

float fontatlas_get_kerningadvance(const fontatlas *atlas, uint32_t cp1, uint32_t cp2, float scale) {
  if (cp1 == 0 || cp2 == 0 || !fontatlas_has_kerning(atlas)) return 0.0f;
  const int g1 = fontatlas_glyph_index(atlas, cp1), g2 = fontatlas_glyph_index(atlas, cp2);
  return (float)stbtt_GetGlyphKernAdvance(&atlas->info, g1, g2) * scale;
}

const fontatlas_glyph *fontatlas_findglyph(const fontatlas *atlas, uint32_t codepoint, int pixel_size) {
  const uint64_t key = fontatlas_key(codepoint, pixel_size);
  for (const fontatlas_entry *entry = atlas->buckets[fontatlas_bucket(codepoint, pixel_size)]; entry;
       entry = entry->next) {
    if (entry->key == key) return &entry->glyph;
  }
  return NULL;
}

// The pen advance of a code point at a pixel size in whole pixels: the cached
// glyph's when there is one, else the font's; 0 for a code point the font lacks.
static float fontatlas_measure_advance(const fontatlas *atlas, uint32_t codepoint, int pixel_size, float scale) {
  const fontatlas_glyph *glyph = fontatlas_findglyph(atlas, codepoint, pixel_size);
  if (glyph) return std::trunc(glyph->advance);
  const int index = fontatlas_glyph_index(atlas, codepoint);
  if (index == 0) return 0.0f;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&atlas->info, index, &advance, &bearing);
  return std::trunc(scale * (float)advance);
}

void fontatlas_calcstringrect(const fontatlas *atlas, const char *text, int pixel_size, float *width, float *height) {
  const float scale = fontatlas_get_scale(atlas, pixel_size);
  if (height) *height = scale * (float)(atlas->ascender - atlas->descender + atlas->line_gap);
  if (!width) return;
  float total = 0.0f;
  const int kerning = fontatlas_has_kerning(atlas);
  const char *cursor = text ? text : "";
  uint32_t c = utf8codepoint(&cursor);
  while (c != 0) {
    const uint32_t n = utf8codepoint(&cursor);
    total += fontatlas_measure_advance(atlas, c, pixel_size, scale);
    if (n != 0 && kerning) total += fontatlas_get_kerningadvance(atlas, c, n, scale);
    c = n;
  }
  *width = total;
}

// Pages and skyline packing.

static fontatlas_page *fontatlas_add_page(fontatlas *atlas) {
  fontatlas_page *page = (fontatlas_page *)SDL_calloc(1, sizeof(fontatlas_page));
  fontatlas_node *node = (fontatlas_node *)SDL_calloc(1, sizeof(fontatlas_node));
  if (!page || !node) {
    SDL_free(page);
    SDL_free(node);
    SDL_OutOfMemory();
    return NULL;
  }
  node->width = atlas->page_width;
  page->skyline = node;
  if (atlas->renderer) {
    page->texture = SDL_CreateTexture(atlas->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      atlas->page_width, atlas->page_height);
    if (page->texture) {
      SDL_SetTextureBlendMode(page->texture, SDL_BLENDMODE_BLEND);
      texture_storage_restore(atlas->renderer, page->texture, NULL, atlas->page_width, atlas->page_height);
    }
  }
  page->next = atlas->pages;
  atlas->pages = page;
  atlas->page_count++;
  return page;
}

struct fontatlas_spot {
  fontatlas_node *start, *before_start;  // before_start is NULL at the skyline's head
  int x, y;                              // the cell's corner (placing may free the start node)
};

// The best place on one page for a cell: lowest top edge, then narrowest start
// node, then first. 0 when the cell fits nowhere on the page.
static int fontatlas_find_spot(const fontatlas *atlas, fontatlas_page *page, int cell_w, int cell_h,
                               fontatlas_spot *best) {
  int found = 0, best_top = 0, best_width = 0;
  fontatlas_node *before = NULL;
  for (fontatlas_node *start = page->skyline; start; before = start, start = start->next) {
    if (start->x + cell_w > atlas->page_width) continue;
    int y = 0, covered = 0;
    const fontatlas_node *node = start;
    for (; node && covered < cell_w; node = node->next) {
      y = std::max(y, node->y);
      covered += node->width;
    }
    if (covered < cell_w || y + cell_h > atlas->page_height) continue;
    const int top = y + cell_h;
    if (!found || top < best_top || (top == best_top && start->width < best_width)) {
      found = 1;
      best_top = top;
      best_width = start->width;
      best->start = start;
      best->before_start = before;
      best->x = start->x;
      best->y = y;
    }
  }
  return found;
}

// Raises the skyline under a cell placed at spot; 0 when out of memory (nothing changed).
static int fontatlas_place(fontatlas_page *page, const fontatlas_spot *spot, int cell_w, int cell_h) {
  fontatlas_node *node = (fontatlas_node *)SDL_malloc(sizeof(fontatlas_node));
  if (!node) {
    SDL_OutOfMemory();
    return 0;
  }
  node->x = spot->x;
  node->y = spot->y + cell_h;
  node->width = cell_w;
  node->next = spot->start;
  if (spot->before_start) {
    spot->before_start->next = node;
  } else {
    page->skyline = node;
  }
  const int right = node->x + cell_w;
  while (node->next && node->next->x < right) {
    fontatlas_node *covered = node->next;
    if (covered->x + covered->width <= right) {
      node->next = covered->next;
      SDL_free(covered);
    } else {
      covered->width -= right - covered->x;
      covered->x = right;
      break;
    }
  }
  for (fontatlas_node *n = page->skyline; n && n->next;) {
    if (n->y == n->next->y) {
      fontatlas_node *merged = n->next;
      n->width += merged->width;
      n->next = merged->next;
      SDL_free(merged);
    } else {
      n = n->next;
    }
  }
  return 1;
}

// Packs one glyph and enters it in the cache; 0 when out of memory.
static int fontatlas_pack_glyph(fontatlas *atlas, int pixel_size, const fontatlas_pending *pending) {
  fontatlas_entry *entry = (fontatlas_entry *)SDL_calloc(1, sizeof(fontatlas_entry));
  if (!entry) {
    SDL_OutOfMemory();
    return 0;
  }
  entry->key = fontatlas_key(pending->codepoint, pixel_size);
  fontatlas_glyph *glyph = &entry->glyph;
  glyph->width = (uint32_t)pending->width;
  glyph->height = (uint32_t)pending->height;
  glyph->advance = pending->advance;
  glyph->xoff = pending->xoff;
  glyph->yoff = pending->yoff;

  const int64_t cell_w = (int64_t)pending->width + 2, cell_h = (int64_t)pending->height + 2;
  if (cell_w <= atlas->page_width && cell_h <= atlas->page_height) {
    fontatlas_spot spot = {};
    fontatlas_page *page = atlas->pages;
    for (; page; page = page->next) {
      if (fontatlas_find_spot(atlas, page, (int)cell_w, (int)cell_h, &spot)) break;
    }
    if (!page) {
      page = fontatlas_add_page(atlas);
      if (!page || !fontatlas_find_spot(atlas, page, (int)cell_w, (int)cell_h, &spot)) {
        SDL_free(entry);
        return 0;
      }
    }
    if (!fontatlas_place(page, &spot, (int)cell_w, (int)cell_h)) {
      SDL_free(entry);
      return 0;
    }
    glyph->texture = page->texture;
    glyph->x = (uint32_t)spot.x + 1;
    glyph->y = (uint32_t)spot.y + 1;
    if (page->texture && pending->pixels && pending->width > 0 && pending->height > 0) {
      const SDL_Rect rect = {(int)glyph->x, (int)glyph->y, pending->width, pending->height};
      SDL_UpdateTexture(page->texture, &rect, pending->pixels, pending->width * 4);
    }
  }
  const uint32_t bucket = fontatlas_bucket(pending->codepoint, pixel_size);
  entry->next = atlas->buckets[bucket];
  atlas->buckets[bucket] = entry;
  return 1;
}

// Rasterizes one glyph at scale into white pixels whose alpha is the coverage.
// A glyph whose cell cannot fit a page is measured but not rasterized: it will
// never be drawn, and its bitmap could be arbitrarily large.
static int fontatlas_rasterize(const fontatlas *atlas, int index, float scale, fontatlas_pending *pending) {
  int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphHMetrics(&atlas->info, index, &advance, &bearing);
  stbtt_GetGlyphBitmapBox(&atlas->info, index, scale, scale, &x0, &y0, &x1, &y1);
  pending->advance = scale * (float)advance;
  pending->xoff = (float)x0;
  pending->yoff = (float)y0;
  const int64_t width = (int64_t)x1 - x0, height = (int64_t)y1 - y0;
  pending->width = width > 0 ? (int)std::min<int64_t>(width, INT32_MAX - 2) : 0;
  pending->height = height > 0 ? (int)std::min<int64_t>(height, INT32_MAX - 2) : 0;
  pending->pixels = NULL;
  if (pending->width == 0 || pending->height == 0) return 1;
  if (pending->width + 2 > atlas->page_width || pending->height + 2 > atlas->page_height) return 1;

  const size_t count = (size_t)pending->width * (size_t)pending->height;
  uint8_t *coverage = (uint8_t *)SDL_malloc(count);
  uint32_t *pixels = (uint32_t *)SDL_malloc(count * 4);
  if (!coverage || !pixels) {
    SDL_free(coverage);
    SDL_free(pixels);
    SDL_OutOfMemory();
    return 0;
  }
  // Rasterized with a flatness of 0.35 pixel, stb_truetype's own.
  stbtt_MakeGlyphBitmap(&atlas->info, coverage, pending->width, pending->height, pending->width, scale, scale,
                        index);
  for (size_t i = 0; i < count; i++) pixels[i] = 0x00FFFFFFu | ((uint32_t)coverage[i] << 24);
  SDL_free(coverage);
  pending->pixels = pixels;
  return 1;
}

void fontatlas_cacheglyphs(fontatlas *atlas, int pixel_size, const uint32_t *codepoints, int count) {
  if (!atlas || !codepoints || count <= 0) return;
  fontatlas_pending *made = (fontatlas_pending *)SDL_calloc((size_t)count, sizeof(fontatlas_pending));
  if (!made) {
    SDL_OutOfMemory();
    return;
  }
  const float scale = fontatlas_get_scale(atlas, pixel_size);
  int n = 0;
  for (int i = 0; i < count; i++) {
    const uint32_t c = codepoints[i];
    if (c == 0 || fontatlas_findglyph(atlas, c, pixel_size)) continue;
    // A text repeats letters: each is made once per batch.
    int repeated = 0;
    for (int j = 0; j < n && !repeated; j++) repeated = made[j].codepoint == c;
    if (repeated) continue;
    const int index = fontatlas_glyph_index(atlas, c);
    if (index == 0) continue;
    made[n].codepoint = c;
    if (!fontatlas_rasterize(atlas, index, scale, &made[n])) break;
    n++;
  }
  if (n > 1) {
    // Taller first, then wider: the skyline stays flat and the page dense.
    std::sort(made, made + n, [](const fontatlas_pending &a, const fontatlas_pending &b) {
      if (a.height != b.height) return a.height > b.height;
      return a.width > b.width;
    });
  }
  for (int i = 0; i < n; i++) {
    if (!fontatlas_pack_glyph(atlas, pixel_size, &made[i])) break;  // the rest are tried at their next use
  }
  for (int i = 0; i < n; i++) SDL_free(made[i].pixels);
  SDL_free(made);
}

const fontatlas_glyph *fontatlas_getglyph(fontatlas *atlas, uint32_t codepoint, int pixel_size) {
  const fontatlas_glyph *glyph = fontatlas_findglyph(atlas, codepoint, pixel_size);
  if (glyph) return glyph;
  fontatlas_cacheglyphs(atlas, pixel_size, &codepoint, 1);
  return fontatlas_findglyph(atlas, codepoint, pixel_size);
}

int fontatlas_page_count(const fontatlas *atlas) { return atlas ? atlas->page_count : 0; }

void fontatlas_page_size(const fontatlas *atlas, int *width, int *height) {
  if (width) *width = atlas ? atlas->page_width : 0;
  if (height) *height = atlas ? atlas->page_height : 0;
}
