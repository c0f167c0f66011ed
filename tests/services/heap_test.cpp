#include "services/heap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

// The blocks the software GL driver takes and gives back at every draw call:
// they must come from the heap and stay there once freed, not be mapped and
// unmapped (every page faulted in again) each time.
TEST(HeapTest, BlocksOfAFewMiBAreKeptForReuseInsteadOfGivenBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator keeps a heap of its own";
#endif
  ASSERT_EQ(heap_keep_freed_blocks(), 1);
  for (size_t size : {(size_t)1 << 20, (size_t)3 << 20}) {
    const struct mallinfo2 before = mallinfo2();
    void *block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    EXPECT_EQ(mallinfo2().hblks, before.hblks) << "a block of " << size << " bytes was mapped on its own";
    std::free(block);
    EXPECT_GE(mallinfo2().fordblks, size) << "a freed block of " << size << " bytes went back to the system";
  }
}
