#include "render/texture_map.h"

#include "render/texture_storage.h"

#include "render/image.h"
#include "render/image_report.h"
#include "render/render_context.h"
#include "render/render_target.h"

uint32_t resource_key_hash(const char *key) {
  uint32_t h = 5381;
  for (const unsigned char *p = (const unsigned char *)key; *p; p++) h = (h * 33u) ^ (uint32_t)*p;
  return h;
}

texture_map *texture_map_allocate(void) {
  texture_map *map = (texture_map *)SDL_calloc(1, sizeof(texture_map));
  if (!map) SDL_OutOfMemory();
  return map;
}

void texture_map_delete(texture_map *map) {
  if (!map) return;
  for (uint32_t i = 0; i < TEXTURE_MAP_BUCKETS; i++) {
    texture_map_entry *entry = map->buckets[i];
    while (entry) {
      texture_map_entry *next = entry->next;
      if (entry->texture) SDL_DestroyTexture(entry->texture);
      SDL_free(entry->key);
      SDL_free(entry);
      entry = next;
    }
  }
  SDL_free(map);
}

texture_map_entry *texture_map_find(const texture_map *map, const char *key) {
  if (!map || !key) return NULL;
  for (texture_map_entry *entry = map->buckets[resource_key_hash(key) % TEXTURE_MAP_BUCKETS]; entry;
       entry = entry->next) {
    if (SDL_strcmp(entry->key, key) == 0) return entry;
  }
  return NULL;
}

texture_map_entry *texture_map_get(texture_map *map, const char *key) {
  if (!map || !key) return NULL;
  texture_map_entry *found = texture_map_find(map, key);
  if (found) return found;
  texture_map_entry *entry = (texture_map_entry *)SDL_calloc(1, sizeof(texture_map_entry));
  char *copy = SDL_strdup(key);
  if (!entry || !copy) {
    SDL_free(entry);
    SDL_free(copy);
    SDL_OutOfMemory();
    return NULL;
  }
  entry->key = copy;
  texture_map_entry **bucket = &map->buckets[resource_key_hash(key) % TEXTURE_MAP_BUCKETS];
  entry->next = *bucket;
  *bucket = entry;
  return entry;
}

texture_map_entry *lookup_texture_no_fallback(RenderContext *rc, const char *path) {
  if (!rc || !path) return NULL;
  if (!rc->textures) rc->textures = texture_map_allocate();
  return texture_map_get(rc->textures, path);
}

// A static texture holding the image at path; NULL when it cannot be had,
// told once until it loads: the lookup comes back every frame.
static SDL_Texture *texture_map_make(SDL_Renderer *renderer, const char *path) {
  int width = 0, height = 0;
  uint8_t *pixels = load_image(path, &width, &height);
  SDL_Texture *texture = pixels ? texture_storage_create(renderer, pixels, width, height) : NULL;
  free_image(pixels);
  image_report_result(path, texture != NULL);
  return texture;
}

// Loads the image at path into entry, which has no texture. The caller holds
// the measure lock once, as scene execution does. Reading, decoding and
// uploading take a second and more for a large image and touch nothing
// measuring reads (the map gains nothing until the texture is handed over),
// so the lock is let go meanwhile and the simulation thread's measuring goes
// on; it is taken again to hand the texture to the entry.
static void texture_map_load(RenderContext *rc, texture_map_entry *entry, const char *path) {
  render_context_unlock(rc);
  SDL_Texture *texture = texture_map_make(rc->renderer, path);
  render_context_lock(rc);
  // Only this thread stores textures, so the entry should still have none;
  // should it have one all the same, that one stays and ours goes.
  if (entry->texture) {
    if (texture) SDL_DestroyTexture(texture);
    return;
  }
  entry->texture = texture;
}

SDL_Texture *lookup_texture(RenderContext *rc, const char *path) {
  if (!rc) return NULL;
  texture_map_entry *entry = lookup_texture_no_fallback(rc, path);
  if (!entry) return rc->fallback_texture;
  if (!entry->texture && entry->fill_w > 0) render_target_make_filled(rc, entry);
  // An entry without texture tries its file again: it may have appeared since.
  if (!entry->texture) texture_map_load(rc, entry, path);
  return entry->texture ? entry->texture : rc->fallback_texture;
}
