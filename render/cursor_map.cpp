/*
 * Keeps one entry per key in a fixed set of chained buckets. An entry is made on its first lookup
 * without a cursor, and lookup_cursor or lookup_system_cursor fills the cursor in afterwards. So
 * an image that failed to load leaves an empty entry, and the next lookup tries it again. Entries
 * and their cursors live until cursor_map_delete frees them.
 */
#include "render/cursor_map.h"

#include "render/image.h"
#include "render/image_report.h"
#include "render/render_context.h"
#include "render/texture_map.h"

cursor_map *cursor_map_allocate(void) {
  // calloc leaves every bucket head NULL, which is what an empty map is.
  cursor_map *map = (cursor_map *)SDL_calloc(1, sizeof(cursor_map));
  if (!map) SDL_OutOfMemory();
  return map;
}

void cursor_map_delete(cursor_map *map) {
  if (!map) return;
  for (uint32_t i = 0; i < CURSOR_MAP_BUCKETS; i++) {
    cursor_map_entry *entry = map->buckets[i];
    while (entry) {
      cursor_map_entry *next = entry->next;
      if (entry->cursor) SDL_FreeCursor(entry->cursor);
      SDL_free(entry->key);
      SDL_free(entry);
      entry = next;
    }
  }
  SDL_free(map);
}

cursor_map_entry *cursor_map_get(cursor_map *map, const char *key) {
  if (!map || !key) return NULL;
  // Within the bucket the hash picks, keys are compared in full.
  cursor_map_entry **bucket = &map->buckets[resource_key_hash(key) % CURSOR_MAP_BUCKETS];
  for (cursor_map_entry *entry = *bucket; entry; entry = entry->next) {
    if (SDL_strcmp(entry->key, key) == 0) return entry;
  }
  cursor_map_entry *entry = (cursor_map_entry *)SDL_calloc(1, sizeof(cursor_map_entry));
  char *copy = SDL_strdup(key);
  // If either allocation fails, both are freed and out of memory is reported, with nothing added
  // to the map.
  if (!entry || !copy) {
    SDL_free(entry);
    SDL_free(copy);
    SDL_OutOfMemory();
    return NULL;
  }
  entry->key = copy;
  entry->next = *bucket;
  *bucket = entry;
  return entry;
}

cursor_map_entry *lookup_cursor_no_fallback(RenderContext *rc, const char *key) {
  if (!rc || !key) return NULL;
  // If the map cannot be made, rc->cursors stays NULL, cursor_map_get answers NULL, and the next
  // lookup tries again.
  if (!rc->cursors) rc->cursors = cursor_map_allocate();
  return cursor_map_get(rc->cursors, key);
}

static SDL_Cursor *cursor_map_load(const char *path, int hot_x, int hot_y) {
  int width = 0, height = 0;
  uint8_t *pixels = load_image(path, &width, &height);
  SDL_Cursor *cursor = NULL;
  // The surface borrows the pixels (4 bytes each, width * 4 to a row), so it is freed before
  // free_image.
  SDL_Surface *surface =
      pixels ? SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_ABGR8888)
             : NULL;
  if (surface) {
    cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
    SDL_FreeSurface(surface);
  }
  free_image(pixels);
  image_report_result(path, cursor != NULL);
  return cursor;
}

SDL_Cursor *lookup_cursor(RenderContext *rc, const char *path, int hot_x, int hot_y) {
  cursor_map_entry *entry = lookup_cursor_no_fallback(rc, path);
  if (!entry) return SDL_GetDefaultCursor();
  // Only an entry without a cursor loads, so hot_x and hot_y matter on the first successful load
  // alone.
  if (!entry->cursor) entry->cursor = cursor_map_load(path, hot_x, hot_y);
  return entry->cursor ? entry->cursor : SDL_GetDefaultCursor();
}

SDL_Cursor *lookup_system_cursor(RenderContext *rc, int id) {
  char key[32];
  SDL_snprintf(key, sizeof(key), CURSOR_MAP_SYSTEM_KEY_FORMAT, id);
  cursor_map_entry *entry = lookup_cursor_no_fallback(rc, key);
  if (!entry) return SDL_GetDefaultCursor();
  // Video drivers assert on ids they do not know; an unknown id is simply not made.
  if (!entry->cursor && id >= 0 && id < SDL_NUM_SYSTEM_CURSORS) {
    entry->cursor = SDL_CreateSystemCursor((SDL_SystemCursor)id);
  }
  return entry->cursor ? entry->cursor : SDL_GetDefaultCursor();
}
