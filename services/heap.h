#pragma once
// How the C library's heap keeps freed memory. Mesa's software GL driver
// allocates and frees blocks of a few MiB for each draw call; by default
// glibc hands such blocks back to the system at once (an mmap of their own,
// or the heap's top trimmed) and takes them again at the next draw, every
// page faulted in anew: with a few hundred draw calls a frame that was most
// of the render thread's time. Kept, they are reused as they are.

// Blocks under 4 MiB come from the heap, and up to 32 MiB of freed memory at
// its top stays with the process. Called once, first thing in main (before
// any thread). 1 when set, or when there is nothing to set (a sanitizer's
// allocator); 0 when the C library refused (the reason written to stderr:
// the log is not open yet).
int heap_keep_freed_blocks(void);
