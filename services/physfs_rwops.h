#pragma once
// An SDL stream (SDL_RWops) over a virtual-file-system file, so that SDL's
// loaders (WAV, controller mappings) read through the mounts. The stream's
// hidden.unknown.data1 holds the PHYSFS_File handle; errors are left in
// SDL's error text as "PhysicsFS error: <the file system's message>".
#include <SDL.h>

// Opening
// A new stream reading the virtual path; NULL with SDL's error set.
SDL_RWops *PHYSFSRWOPS_openRead(const char *path);

// The stream's functions (installed by PHYSFSRWOPS_openRead; reach them
// through SDL_RWsize, SDL_RWseek, SDL_RWread, SDL_RWwrite, SDL_RWclose)
// The file's length in bytes; -1 when unknown.
Sint64 PHYSFSRWOPS_size(SDL_RWops *rw);
// Moves to offset from RW_SEEK_SET, RW_SEEK_CUR or RW_SEEK_END; the new
// position, or -1 with SDL's error set.
Sint64 PHYSFSRWOPS_seek(SDL_RWops *rw, Sint64 offset, int whence);
// Reads up to count objects of size bytes; the number of whole objects
// read (0 with SDL's error set on a failure before the end of the file).
size_t PHYSFSRWOPS_read(SDL_RWops *rw, void *buffer, size_t size, size_t count);
// Writes count objects of size bytes; the number of whole objects written
// (0 when size is 0; fewer with SDL's error set on a failure). Every write
// to a stream opened for reading fails.
size_t PHYSFSRWOPS_write(SDL_RWops *rw, const void *buffer, size_t size, size_t count);
// Closes the file and frees the stream: 0; -1 with SDL's error set (the
// stream is then kept).
int PHYSFSRWOPS_close(SDL_RWops *rw);
