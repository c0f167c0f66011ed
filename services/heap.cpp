#include "services/heap.h"

#include <malloc.h>
#include <stdio.h>

enum {
  HEAP_MMAP_THRESHOLD = 4 << 20,
  HEAP_TRIM_THRESHOLD = 32 << 20,
};

int heap_keep_freed_blocks(void) {
  // A sanitizer's allocator keeps a heap of its own and refuses the setting.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (mallopt(M_MMAP_THRESHOLD, HEAP_MMAP_THRESHOLD) != 1 || mallopt(M_TRIM_THRESHOLD, HEAP_TRIM_THRESHOLD) != 1) {
    fprintf(stderr, "halvane: the C library kept its own heap thresholds; drawing may fault memory in anew\n");
    return 0;
  }
#endif
  return 1;
}
