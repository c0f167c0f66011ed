#pragma once
// The virtual file system's allocator callbacks, on SDL's allocator, so that
// every allocation of the host goes through one place.
#include <physfs.h>

void *physfs_sdl_malloc(PHYSFS_uint64 size);                // NULL when size does not fit size_t or memory runs out
void *physfs_sdl_realloc(void *memory, PHYSFS_uint64 size);  // the same for a reallocation
void physfs_sdl_free(void *memory);
// The allocator record with the three callbacks and no init or deinit.
const PHYSFS_Allocator *physfs_sdl_allocator(void);
