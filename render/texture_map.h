#pragma once
// Textures by path: a chained hash map in the render context that loads an
// image into a texture on its first lookup and answers with the fallback
// texture while it cannot. A failed load leaves the entry without texture, so
// the next lookup tries the file again; the failure is logged with its reason
// once until the image loads (render/image_report.h). Render targets and pixel
// arrays live here too, under their names; entries are never removed while
// the context lives (unloading a sprite only destroys the entry's texture).
//
// The context-level lookups use these RenderContext fields:
//   SDL_Renderer *renderer;         creates the textures
//   SDL_Texture *fallback_texture;  answered when an image cannot be had
//   texture_map *textures;          NULL until the first lookup creates it
// The map has no lock of its own: lookups that create textures run on the main
// thread only, holding the context's measure lock; measuring from the
// simulation thread goes through render/measure.h, which holds it too.
#include <SDL.h>

#include <cstdint>

struct RenderContext;

#define TEXTURE_MAP_BUCKETS 256u

struct texture_map_entry {
  char *key;                // own copy of the path
  SDL_Texture *texture;     // NULL until loaded, or after a failed load or an unload
  texture_map_entry *next;  // next entry in the bucket
  // A render target that holds one colour and has no texture yet
  // (render/render_target.h): fill_w x fill_h of fill. fill_w is 0 when none.
  int fill_w, fill_h;
  SDL_Color fill;
};

struct texture_map {
  texture_map_entry *buckets[TEXTURE_MAP_BUCKETS];
};

// Keys (shared by the texture, cursor and font maps)
// h = 5381, then h = (h * 33) ^ byte for each byte, in 32-bit unsigned arithmetic.
uint32_t resource_key_hash(const char *key);

// Map
// An empty map; NULL with SDL's error set when out of memory.
texture_map *texture_map_allocate(void);
// Destroys every texture, frees every key and entry and then the map; NULL is fine.
void texture_map_delete(texture_map *map);
// The entry of key, or NULL; never creates one. map may be NULL.
texture_map_entry *texture_map_find(const texture_map *map, const char *key);
// The entry of key, created (without texture, pushed at its bucket's head) when
// missing; NULL when map or key is NULL or memory runs out.
texture_map_entry *texture_map_get(texture_map *map, const char *key);

// Lookups on the render context (main thread)
// The texture-map entry of path, created with no texture when missing (the map too);
// NULL only when path is NULL or memory runs out.
texture_map_entry *lookup_texture_no_fallback(RenderContext *rc, const char *path);
// The texture of path, loading the image into a static ABGR8888 texture (blend mode
// BLEND) when the entry has none, or making a render target held as one colour; the
// fallback texture when there is no entry or the image cannot be loaded or uploaded.
// The caller holds the measure lock once, as scene execution does: it is let go
// while the image is read, decoded and uploaded, so measuring never waits on that.
SDL_Texture *lookup_texture(RenderContext *rc, const char *path);
