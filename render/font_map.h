#pragma once
// Fonts by path: a chained hash map (256 buckets, the texture map's key hash)
// in the render context. A path is loaded once: when its font cannot be
// loaded the entry keeps no atlas and every lookup of it answers with the
// default font, without reading the file again.
//
// The lookups use these RenderContext fields:
//   SDL_Renderer *renderer;   sizes the glyph pages of new atlases
//   font_map *fonts;          made with the context
//   fontatlas *default_font;  "font.ttf", made with the context
// No lock of its own: see render/measure.h for the simulation thread.
#include <SDL.h>

struct RenderContext;
struct fontatlas;

#define FONT_MAP_BUCKETS 256u
#define FONT_MAP_DEFAULT_FONT "font.ttf"

struct font_map_entry {
  char *key;             // own copy of the path
  fontatlas *atlas;      // NULL when the font failed to load
  font_map_entry *next;  // next entry in the bucket
};

struct font_map {
  font_map_entry *buckets[FONT_MAP_BUCKETS];
};

// Map
// 256 empty buckets; NULL with SDL's error set when out of memory.
font_map *font_map_allocate(void);
// Destroys every atlas, frees keys, entries and the map; NULL is fine.
void font_map_delete(font_map *map);
// The entry of key, or NULL; never creates one. map may be NULL.
font_map_entry *font_map_find(const font_map *map, const char *key);

// Lookup on the render context
// The atlas of path; the default font for a NULL path, a path whose font failed to
// load (once; never retried) or an entry that cannot be allocated. Creates atlases
// but no textures, so the simulation thread may call it under the measure lock.
fontatlas *lookup_font(RenderContext *rc, const char *path);
