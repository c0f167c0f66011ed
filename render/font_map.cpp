#include "render/font_map.h"

#include "render/font_atlas.h"
#include "render/render_context.h"
#include "render/texture_map.h"
#include "services/log.h"

font_map *font_map_allocate(void) {
  font_map *map = (font_map *)SDL_calloc(1, sizeof(font_map));
  if (!map) SDL_OutOfMemory();
  return map;
}

void font_map_delete(font_map *map) {
  if (!map) return;
  for (uint32_t i = 0; i < FONT_MAP_BUCKETS; i++) {
    font_map_entry *entry = map->buckets[i];
    while (entry) {
      font_map_entry *next = entry->next;
      fontatlas_delete(entry->atlas);
      SDL_free(entry->key);
      SDL_free(entry);
      entry = next;
    }
  }
  SDL_free(map);
}

font_map_entry *font_map_find(const font_map *map, const char *key) {
  if (!map || !key) return NULL;
  for (font_map_entry *entry = map->buckets[resource_key_hash(key) % FONT_MAP_BUCKETS]; entry; entry = entry->next) {
    if (SDL_strcmp(entry->key, key) == 0) return entry;
  }
  return NULL;
}

fontatlas *lookup_font(RenderContext *rc, const char *path) {
  if (!rc) return NULL;
  if (!path || !rc->fonts) return rc->default_font;
  font_map_entry *entry = font_map_find(rc->fonts, path);
  if (entry) return entry->atlas ? entry->atlas : rc->default_font;

  entry = (font_map_entry *)SDL_calloc(1, sizeof(font_map_entry));
  char *copy = SDL_strdup(path);
  if (!entry || !copy) {
    SDL_free(entry);
    SDL_free(copy);
    return rc->default_font;
  }
  entry->key = copy;
  // A font that fails to load keeps its entry without atlas, so its file is
  // not read again every frame a label names it.
  const char *why = NULL;
  entry->atlas = fontatlas_open_like(path, rc->default_font, &why);
  if (entry->atlas) {
    fontatlas_attach(entry->atlas, rc->renderer);
  } else {
    // Once per path: the entry keeps the failure, so the next label naming it
    // takes the default font without asking again.
    log_warn("Render", "Font '%s' can't be used: %s. The default font stands in.", path, why ? why : SDL_GetError());
  }
  font_map_entry **bucket = &rc->fonts->buckets[resource_key_hash(path) % FONT_MAP_BUCKETS];
  entry->next = *bucket;
  *bucket = entry;
  return entry->atlas ? entry->atlas : rc->default_font;
}
