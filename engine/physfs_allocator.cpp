/*
 * Points the virtual file system's allocator callbacks at SDL's allocator, and refuses any 64-bit
 * size that size_t cannot hold.
 */
#include "engine/physfs_allocator.h"

#include <SDL.h>

void *physfs_sdl_malloc(PHYSFS_uint64 size) {
  // On a 32-bit size_t, 2^32 narrows to 0 and fails this round trip, so the call returns NULL and
  // never allocates a wrong size.
  if ((PHYSFS_uint64)(size_t)size != size) return NULL;
  return SDL_malloc((size_t)size);
}

void *physfs_sdl_realloc(void *memory, PHYSFS_uint64 size) {
  if ((PHYSFS_uint64)(size_t)size != size) return NULL;
  return SDL_realloc(memory, (size_t)size);
}

void physfs_sdl_free(void *memory) { SDL_free(memory); }

const PHYSFS_Allocator *physfs_sdl_allocator(void) {
  static const PHYSFS_Allocator allocator = {NULL, NULL, physfs_sdl_malloc, physfs_sdl_realloc, physfs_sdl_free};
  return &allocator;
}
