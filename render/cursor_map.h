#pragma once
// Mouse cursors by path: a chained hash map in the render context that makes
// a colour cursor from an image on its first lookup and answers with the
// system's default cursor while it cannot. System cursors are kept in the same
// map under reserved keys "$HVTARVIK$<id>".
//
// The lookups use the RenderContext field `cursor_map *cursors` (NULL until
// the first lookup creates it). Main thread only.
#include <SDL.h>

struct RenderContext;

#define CURSOR_MAP_BUCKETS 16u
#define CURSOR_MAP_SYSTEM_KEY_FORMAT "$HVTARVIK$%d"

struct cursor_map_entry {
  char *key;               // own copy of the path or system key
  SDL_Cursor *cursor;      // NULL until made, or after a failed attempt
  cursor_map_entry *next;  // next entry in the bucket
};

struct cursor_map {
  cursor_map_entry *buckets[CURSOR_MAP_BUCKETS];
};

// Map
// An empty map; NULL with SDL's error set when out of memory.
cursor_map *cursor_map_allocate(void);
// Frees every cursor (SDL_FreeCursor), key and entry, then the map; NULL is fine.
void cursor_map_delete(cursor_map *map);
// The entry of key, created (without cursor) when missing; NULL when map or key is
// NULL or memory runs out.
cursor_map_entry *cursor_map_get(cursor_map *map, const char *key);

// Lookups on the render context (main thread)
// The cursor-map entry of key, created with no cursor when missing (the map too);
// NULL only when key is NULL or memory runs out.
cursor_map_entry *lookup_cursor_no_fallback(RenderContext *rc, const char *key);
// The colour cursor made from the image at path with hot spot (hot_x, hot_y); the hot
// spot counts only when the cursor is first made. The default cursor when the image
// or the cursor cannot be made (tried again at the next lookup).
SDL_Cursor *lookup_cursor(RenderContext *rc, const char *path, int hot_x, int hot_y);
// The SDL system cursor id, made once and kept under "$HVTARVIK$<id>"; the default
// cursor when it cannot be made (ids outside SDL's system cursors included).
SDL_Cursor *lookup_system_cursor(RenderContext *rc, int id);
