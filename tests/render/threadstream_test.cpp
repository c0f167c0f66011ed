// The draw stream: exact bytes of every element, growth, the sticky failed
// flag, reads past the end, and recycling through the pool.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/threadstream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Only the bytes written so far, up to used; the unused capacity beyond it is left out.
Bytes contents(const threadstream *ts) {
  return Bytes(ts->data, ts->data + ts->used);
}

// The little-endian bytes of v: 0x01020304 gives 4, 3, 2, 1.
Bytes le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// Takes exactly n bytes, so NULs inside the data and padding zeros are kept.
Bytes str(const char *s, size_t n) {
  return Bytes(s, s + n);
}

class Stream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(threadstream_init(), 1);
    ts = threadstream_allocate();
    ASSERT_NE(ts, nullptr);
  }
  void TearDown() override {
    threadstream_free(ts);
    threadstream_quit();
  }
  threadstream *ts = nullptr;
};

// Makes SDL_realloc of one buffer fail on demand, delegating everything else
// (SDL's own error text is reallocated too) to the allocator that was
// installed before; restores it when it goes away.
class FailingRealloc {
 public:
  // Keeps the current malloc, calloc and free, and routes only realloc through the hook, saving
  // the previous realloc for the hook to call.
  FailingRealloc() {
    SDL_GetMemoryFunctions(&m_, &c_, &r_, &f_);
    real_realloc = r_;
    SDL_SetMemoryFunctions(m_, c_, realloc_hook, f_);
  }
  // Restores all four functions, so the hook lasts only for the scope that holds this object.
  ~FailingRealloc() { SDL_SetMemoryFunctions(m_, c_, r_, f_); }
  // The one buffer whose reallocations are watched; any other pointer passes straight through.
  static inline void *watched = nullptr;
  // Fails a single reallocation, then turns itself off.
  static inline bool fail_next = false;
  static inline int calls = 0;  // reallocations of the watched buffer

 private:
  static void *realloc_hook(void *p, size_t n) {
    if (p != watched) {
      return real_realloc(p, n);
    }
    ++calls;
    if (fail_next) {
      fail_next = false;
      return nullptr;
    }
    return real_realloc(p, n);
  }
  // Static because the hook is a plain function pointer and cannot reach an instance.
  static inline SDL_realloc_func real_realloc = nullptr;
  SDL_malloc_func m_;
  SDL_calloc_func c_;
  SDL_realloc_func r_;
  SDL_free_func f_;
};

struct EncodingCase {
  const char *name;
  std::function<int(threadstream *)> pack;
  Bytes expected;
};

// A buffer is a little-endian length, the bytes, a NUL, then zeros up to a 4-byte boundary: 3
// bytes plus the NUL fill 4, while 4 bytes plus the NUL need 8. A null buffer or string is only
// 0xFFFFFFFF, raw bytes get neither length nor padding, and the scene header is a zero followed by
// the kind 1.
TEST_F(Stream, EachElementHasItsExactBytes) {
  const EncodingCase cases[] = {
      {"int", [](threadstream *s) { return threadstream_pack_int(s, 0x01020304u); }, {4, 3, 2, 1}},
      {"negative int", [](threadstream *s) { return threadstream_pack_int(s, (uint32_t)-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"float 1.0", [](threadstream *s) { return threadstream_pack_float(s, 1.0f); }, {0, 0, 0x80, 0x3F}},
      {"float -2.5", [](threadstream *s) { return threadstream_pack_float(s, -2.5f); }, {0, 0, 0x20, 0xC0}},
      {"u64", [](threadstream *s) { return threadstream_pack_size_t(s, 0x0102030405060708ull); },
       {8, 7, 6, 5, 4, 3, 2, 1}},
      {"buffer of 0", [](threadstream *s) { return threadstream_pack_buffer(s, "", 0); }, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"buffer of 1", [](threadstream *s) { return threadstream_pack_buffer(s, "a", 1); },
       cat({le32(1), str("a\0\0\0", 4)})},
      {"buffer of 2", [](threadstream *s) { return threadstream_pack_buffer(s, "ab", 2); },
       cat({le32(2), str("ab\0\0", 4)})},
      {"buffer of 3", [](threadstream *s) { return threadstream_pack_buffer(s, "abc", 3); },
       cat({le32(3), str("abc\0", 4)})},
      {"buffer of 4", [](threadstream *s) { return threadstream_pack_buffer(s, "abcd", 4); },
       cat({le32(4), str("abcd\0\0\0\0", 8)})},
      {"buffer of 5", [](threadstream *s) { return threadstream_pack_buffer(s, "abcde", 5); },
       cat({le32(5), str("abcde\0\0\0", 8)})},
      {"buffer with a NUL inside", [](threadstream *s) { return threadstream_pack_buffer(s, "a\0b", 3); },
       cat({le32(3), str("a\0b\0", 4)})},
      {"buffer none", [](threadstream *s) { return threadstream_pack_buffer(s, nullptr, 7); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"string", [](threadstream *s) { return threadstream_pack_string(s, "hello"); },
       cat({le32(5), str("hello\0\0\0", 8)})},
      {"empty string", [](threadstream *s) { return threadstream_pack_string(s, ""); }, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"string none", [](threadstream *s) { return threadstream_pack_string(s, nullptr); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"raw bytes", [](threadstream *s) { return threadstream_pack_bytes(s, "xyz", 3); }, {'x', 'y', 'z'}},
      {"no raw bytes", [](threadstream *s) { return threadstream_pack_bytes(s, nullptr, 0); }, {}},
      {"scene header", [](threadstream *s) { return threadstream_pack_scene_header(s); }, cat({le32(0), le32(1)})},
  };
  // Each case starts from the recycled stream after its old bytes have been overwritten with 0xAA.
  for (const EncodingCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Dirty the recycled buffer first: padding must not leak old bytes.
    memset(ts->data, 0xAA, ts->capacity);
    threadstream_free(ts);
    ts = threadstream_allocate();
    EXPECT_EQ(c.pack(ts), 1);
    EXPECT_EQ(contents(ts), c.expected);
    EXPECT_EQ(ts->failed, 0);
  }
}

// Reads must come in the order of the writes. String and buffer reads return a pointer into the
// stream and a length that leaves out the NUL. The none marker reads as null with length 0, and an
// empty buffer as a non-null empty string.
TEST_F(Stream, ElementsReadBackInOrderAndEndExactly) {
  threadstream_pack_int(ts, (uint32_t)-7);
  threadstream_pack_float(ts, 0.25f);
  threadstream_pack_string(ts, "sprites/ship.png");
  threadstream_pack_buffer(ts, nullptr, 0);
  threadstream_pack_buffer(ts, "", 0);
  threadstream_pack_size_t(ts, 1ull << 40);
  threadstream_pack_buffer(ts, "\x01\x02\x03\x04\x05", 5);
  ASSERT_EQ(ts->used % 4, 0u);

  EXPECT_EQ((int32_t)threadstream_unpack_int(ts), -7);
  EXPECT_EQ(threadstream_unpack_float(ts), 0.25f);
  uint32_t len = 99;
  EXPECT_STREQ(threadstream_unpack_string(ts, &len), "sprites/ship.png");
  EXPECT_EQ(len, 16u);
  EXPECT_EQ(threadstream_unpack_buffer(ts, &len), nullptr);
  EXPECT_EQ(len, 0u);
  const char *empty = threadstream_unpack_buffer(ts, &len);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(threadstream_unpack_size_t(ts), 1ull << 40);
  const char *five = threadstream_unpack_buffer(ts, nullptr);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(memcmp(five, "\x01\x02\x03\x04\x05", 6), 0);  // with its NUL
  // The last read leaves read_pos exactly at used, so eos is true without any failure.
  EXPECT_EQ(ts->read_pos, ts->used);
  EXPECT_EQ(threadstream_eos(ts), 1);
  EXPECT_EQ(ts->failed, 0);
}

// A none marker is the length field alone, so the next field starts right after its four bytes.
TEST_F(Stream, NoneMarkerReadAdvancesFourBytesOnly) {
  threadstream_pack_string(ts, nullptr);
  threadstream_pack_int(ts, 9);
  uint32_t len = 123;
  EXPECT_EQ(threadstream_unpack_string(ts, &len), nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(ts->read_pos, 4u);
  EXPECT_EQ(threadstream_unpack_int(ts), 9u);
  EXPECT_EQ(ts->failed, 0);
}

// Capacity starts at 1024. 1021 bytes fit, but the next 4 make 1025, which doubles capacity to
// 2048. Claiming 5000 more needs 6025, reached by doubling twice to 8192.
TEST_F(Stream, GrowsByDoublingAndKeepsWhatWasWritten) {
  EXPECT_EQ(ts->capacity, 1024u);
  Bytes first(1021);
  for (size_t i = 0; i < first.size(); ++i) {
    first[i] = uint8_t(i * 7);
  }
  ASSERT_EQ(threadstream_pack_bytes(ts, first.data(), first.size()), 1);
  EXPECT_EQ(ts->capacity, 1024u);
  ASSERT_EQ(threadstream_pack_int(ts, 0xDEADBEEFu), 1);
  EXPECT_EQ(ts->capacity, 2048u);
  EXPECT_EQ(ts->used, 1025u);
  EXPECT_EQ(Bytes(ts->data, ts->data + 1021), first);
  EXPECT_EQ(Bytes(ts->data + 1021, ts->data + 1025), le32(0xDEADBEEFu));

  // Several doublings at once; claiming writes nothing.
  ASSERT_EQ(threadstream_claim_space(ts, 5000), 1);
  EXPECT_EQ(ts->capacity, 8192u);
  EXPECT_EQ(ts->used, 1025u);
  EXPECT_EQ(Bytes(ts->data, ts->data + 1021), first);
}

// 1016 fill bytes, a 4-byte length and "abc" with its NUL come to exactly 1024, which fits without
// growth. "abcd" then needs 4 + 8 more bytes, making 1036, and capacity grows to 2048.
TEST_F(Stream, BufferEndingExactlyAtCapacityDoesNotGrow) {
  threadstream_claim_space(ts, 0);
  Bytes fill(1016, 1);
  threadstream_pack_bytes(ts, fill.data(), fill.size());
  ASSERT_EQ(threadstream_pack_buffer(ts, "abc", 3), 1);
  EXPECT_EQ(ts->used, 1024u);
  EXPECT_EQ(ts->capacity, 1024u);
  ASSERT_EQ(threadstream_pack_buffer(ts, "abcd", 4), 1);
  EXPECT_EQ(ts->used, 1036u);
  EXPECT_EQ(ts->capacity, 2048u);
}

// Padding counts from the start of the stream, not of the element. After one raw byte, the length
// takes bytes 1 to 4, "a" and its NUL take bytes 5 and 6, and one zero brings the end to 8.
TEST_F(Stream, BufferAfterUnalignedBytesPadsToTheNextMultipleOfFour) {
  threadstream_pack_bytes(ts, "x", 1);
  threadstream_pack_buffer(ts, "a", 1);
  EXPECT_EQ(contents(ts), cat({str("x", 1), le32(1), str("a\0\0", 3)}));
  EXPECT_EQ(*(const char *)threadstream_unpack_bytes(ts, 1), 'x');
  EXPECT_STREQ(threadstream_unpack_buffer(ts, nullptr), "a");
  EXPECT_EQ(ts->read_pos, 8u);
}

// The stream is filled to its 1024 capacity so the next int must grow it, and that single
// reallocation is made to fail.
TEST_F(Stream, FailedGrowthStopsEveryPackUntilRecycled) {
  Bytes fill(1024, 0x5C);
  ASSERT_EQ(threadstream_pack_bytes(ts, fill.data(), fill.size()), 1);
  uint8_t *data = ts->data;
  {
    FailingRealloc hook;
    FailingRealloc::watched = data;
    FailingRealloc::fail_next = true;
    FailingRealloc::calls = 0;
    EXPECT_EQ(threadstream_pack_int(ts, 1), 0);
    EXPECT_EQ(ts->failed, 1);
    EXPECT_EQ(ts->used, 1024u);
    EXPECT_EQ(ts->capacity, 1024u);
    // On failure the old buffer, its size and its bytes are all kept.
    EXPECT_EQ(ts->data, data);
    EXPECT_EQ(contents(ts), fill);
    EXPECT_EQ(FailingRealloc::calls, 1);

    // Sticky, and no further attempt to grow.
    EXPECT_EQ(threadstream_pack_float(ts, 1.0f), 0);
    EXPECT_EQ(threadstream_pack_string(ts, "x"), 0);
    EXPECT_EQ(threadstream_pack_buffer(ts, nullptr, 0), 0);
    EXPECT_EQ(threadstream_pack_bytes(ts, "x", 1), 0);
    EXPECT_EQ(threadstream_pack_size_t(ts, 1), 0);
    // Once the stream has failed, even calls that need no growth are refused, and realloc is not
    // tried again.
    EXPECT_EQ(threadstream_claim_space(ts, 0), 0);
    EXPECT_EQ(threadstream_reserve(ts, 0), nullptr);
    EXPECT_EQ(ts->used, 1024u);
    EXPECT_EQ(FailingRealloc::calls, 1);
    // A failed stream reads as being at its end.
    EXPECT_EQ(threadstream_eos(ts), 1);
  }
  // Recycling hands back the same record with the failed flag cleared, and it packs and reads
  // normally again.
  threadstream *again = ts;
  threadstream_free(ts);
  ts = threadstream_allocate();
  ASSERT_EQ(ts, again);
  EXPECT_EQ(ts->failed, 0);
  EXPECT_EQ(threadstream_pack_int(ts, 42), 1);
  EXPECT_EQ(threadstream_unpack_int(ts), 42u);
}

// Both overflows are caught before any allocation: used + SIZE_MAX wraps, and on a fresh stream no
// doubling of 1024 reaches SIZE_MAX, so capacity stays put. In both cases the stream is marked
// failed.
TEST_F(Stream, SizesThatCannotBeAllocatedFailWithoutTryingTo) {
  threadstream_pack_int(ts, 1);
  EXPECT_EQ(threadstream_claim_space(ts, SIZE_MAX), 0);  // used + n overflows
  EXPECT_EQ(ts->failed, 1);
  threadstream_free(ts);
  ts = threadstream_allocate();
  EXPECT_EQ(threadstream_claim_space(ts, SIZE_MAX), 0);  // no power of two holds it
  EXPECT_EQ(ts->failed, 1);
  EXPECT_EQ(ts->capacity, 1024u);
  threadstream_free(ts);
  ts = threadstream_allocate();
  // A length that would read back as the none marker.
  static const char one = 'x';
  // 0xFFFFFFFF is refused as a length because it would read back as the none marker, and nothing
  // is written.
  EXPECT_EQ(threadstream_pack_buffer(ts, &one, 0xFFFFFFFFull), 0);
  EXPECT_EQ(ts->failed, 1);
  EXPECT_EQ(ts->used, 0u);
}

// Each case is a write that leaves too little or malformed data, a read that must fail on it, and
// where read_pos must stand afterwards.
struct PastEndCase {
  const char *name;
  std::function<void(threadstream *)> write;
  std::function<bool(threadstream *)> read_yields_nothing;
  uint64_t read_pos_after;
};

TEST_F(Stream, ReadsPastTheEndYieldNothingAndMarkTheStreamFailed) {
  // A failed buffer or string read gives a non-null empty string with length 0, unlike the none
  // marker's null.
  auto empty_string = [](const char *p, uint32_t len) { return p != nullptr && *p == '\0' && len == 0; };
  // A read that fails on its length field leaves read_pos at 0. One whose length was read but
  // whose bytes do not fit, or whose byte after the data is not a NUL, leaves it at 4, just past
  // the length.
  const PastEndCase cases[] = {
      {"u32 with 2 bytes left", [](threadstream *s) { threadstream_pack_bytes(s, "ab", 2); },
       [](threadstream *s) { return threadstream_unpack_int(s) == 0; }, 0},
      {"f32 with 3 bytes left", [](threadstream *s) { threadstream_pack_bytes(s, "\x01\x02\x03", 3); },
       [](threadstream *s) { return threadstream_unpack_float(s) == 0.0f; }, 0},
      {"u64 with 4 bytes left", [](threadstream *s) { threadstream_pack_int(s, 0xFFFFFFFFu); },
       [](threadstream *s) { return threadstream_unpack_size_t(s) == 0; }, 0},
      {"u32 from an empty stream", [](threadstream *) {},
       [](threadstream *s) { return threadstream_unpack_int(s) == 0; }, 0},
      {"buffer length does not fit", [](threadstream *s) { threadstream_pack_bytes(s, "\x01\x00", 2); },
       [&](threadstream *s) {
         uint32_t len = 9;
         const char *p = threadstream_unpack_buffer(s, &len);
         return empty_string(p, len);
       },
       0},
      {"buffer length fits, bytes do not",
       [](threadstream *s) {
         threadstream_pack_int(s, 10);
         threadstream_pack_bytes(s, "aaaa", 4);
       },
       [&](threadstream *s) {
         uint32_t len = 9;
         const char *p = threadstream_unpack_string(s, &len);
         return empty_string(p, len);
       },
       4},
      {"buffer bytes fit, NUL does not",
       [](threadstream *s) {
         threadstream_pack_int(s, 4);
         threadstream_pack_bytes(s, "abcd", 4);
       },
       [&](threadstream *s) {
         uint32_t len = 9;
         const char *p = threadstream_unpack_buffer(s, &len);
         return empty_string(p, len);
       },
       4},
      {"buffer not NUL-terminated",
       [](threadstream *s) {
         threadstream_pack_int(s, 3);
         threadstream_pack_bytes(s, "abcd", 4);
       },
       [&](threadstream *s) {
         uint32_t len = 9;
         const char *p = threadstream_unpack_buffer(s, &len);
         return empty_string(p, len);
       },
       4},
      {"raw bytes", [](threadstream *s) { threadstream_pack_int(s, 1); },
       [](threadstream *s) { return threadstream_unpack_bytes(s, 5) == nullptr; }, 0},
  };
  // Each case runs on a freshly recycled stream, and the failed read must leave used unchanged.
  for (const PastEndCase &c : cases) {
    SCOPED_TRACE(c.name);
    threadstream_free(ts);
    ts = threadstream_allocate();
    c.write(ts);
    uint64_t used = ts->used;
    EXPECT_TRUE(c.read_yields_nothing(ts));
    EXPECT_EQ(ts->failed, 1);
    EXPECT_EQ(ts->read_pos, c.read_pos_after);
    EXPECT_EQ(ts->used, used);
    EXPECT_EQ(threadstream_eos(ts), 1);
    // Once failed, even data that is there reads as nothing.
    ts->read_pos = 0;
    EXPECT_EQ(threadstream_unpack_int(ts), 0u);
  }
}

// Claiming 3000 grows capacity to 4096, and reading an 8-byte value with only 4 bytes left marks
// the stream failed. Recycling clears the position, size, flag and link but keeps the 4096 bytes.
TEST_F(Stream, RecycledStreamIsResetButKeepsItsCapacity) {
  threadstream_claim_space(ts, 3000);
  threadstream_pack_int(ts, 1);
  threadstream_pack_int(ts, 2);
  threadstream_unpack_int(ts);
  threadstream_unpack_size_t(ts);  // past the end: failed
  ASSERT_EQ(ts->failed, 1);
  threadstream *old = ts;
  threadstream_free(ts);
  ts = threadstream_allocate();
  ASSERT_EQ(ts, old);
  EXPECT_EQ(ts->read_pos, 0u);
  EXPECT_EQ(ts->used, 0u);
  EXPECT_EQ(ts->failed, 0);
  EXPECT_EQ(ts->capacity, 4096u);
  EXPECT_EQ(ts->next, nullptr);
}

// Freed streams are pushed onto a list through next, and allocation pops the top, so b, freed
// last, comes out first. An empty pool makes a new stream of 1024 bytes.
TEST_F(Stream, PoolHandsOutTheMostRecentlyReturnedFirst) {
  threadstream *a = threadstream_allocate();
  threadstream *b = threadstream_allocate();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  threadstream_free(a);
  threadstream_free(b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(threadstream_allocate(), b);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(threadstream_allocate(), a);
  threadstream *c = threadstream_allocate();  // pool empty: a new one
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(c->capacity, 1024u);
  EXPECT_EQ(c->used, 0u);
  threadstream_free(a);
  threadstream_free(b);
  threadstream_free(c);
}

// The malloc hook fails only requests of the initial capacity, so the record's own allocation
// succeeds and only the buffer's fails. The hook is a captureless lambda converted to a function
// pointer, so it can read only statics.
TEST_F(Stream, NewStreamFailsCleanlyWhenMemoryRunsOut) {
  // Only the buffer's allocation fails: the record must not leak (ASan).
  SDL_malloc_func m;
  SDL_calloc_func c;
  SDL_realloc_func r;
  SDL_free_func f;
  SDL_GetMemoryFunctions(&m, &c, &r, &f);
  static SDL_malloc_func real_malloc;
  real_malloc = m;
  static int fail_size;
  fail_size = THREADSTREAM_INITIAL_CAPACITY;
  SDL_SetMemoryFunctions([](size_t n) -> void * { return (int)n == fail_size ? nullptr : real_malloc(n); }, c, r, f);
  threadstream *none = threadstream_allocate();  // the pool is empty: ts is out
  SDL_SetMemoryFunctions(m, c, r, f);
  EXPECT_EQ(none, nullptr);
}

// An overwrite must end at or before used: offset 8 plus 4 is 12 and fits, while 9 plus 4 is 13
// and does not. An offset near UINT64_MAX is refused rather than wrapping, and a refused overwrite
// changes neither a byte nor used.
TEST_F(Stream, OverwritesOnlyWhatIsAlreadyWritten) {
  threadstream_pack_int(ts, 1);
  threadstream_pack_int(ts, 2);
  threadstream_pack_int(ts, 3);
  EXPECT_EQ(threadstream_set_int_at(ts, 4, 99), 1);
  EXPECT_EQ(threadstream_set_int_at(ts, 8, 100), 1);  // ends exactly at used
  EXPECT_EQ(contents(ts), cat({le32(1), le32(99), le32(100)}));
  EXPECT_EQ(threadstream_set_int_at(ts, 9, 5), 0);
  EXPECT_EQ(threadstream_set_int_at(ts, UINT64_MAX - 1, 5), 0);
  // The 8-byte value is written little-endian, so 0x0000000700000006 lands as 6 and then 7.
  EXPECT_EQ(threadstream_set_size_t_at(ts, 4, 0x0000000700000006ull), 1);
  EXPECT_EQ(contents(ts), cat({le32(1), le32(6), le32(7)}));
  EXPECT_EQ(threadstream_set_size_t_at(ts, 5, 0), 0);
  EXPECT_EQ(ts->used, 12u);
  EXPECT_EQ(contents(ts), cat({le32(1), le32(6), le32(7)}));
}

// Stamping needs the header to be written already. It replaces the header's first field with the
// scene value and leaves the kind and everything after it untouched.
TEST_F(Stream, SceneHeaderIsStampedInPlace) {
  EXPECT_EQ(threadstream_stamp_scene(ts, 5), 0);  // no header yet
  ASSERT_EQ(threadstream_pack_scene_header(ts), 1);
  threadstream_pack_int(ts, 7);
  ASSERT_EQ(threadstream_stamp_scene(ts, 1234), 1);
  EXPECT_EQ(contents(ts), cat({le32(1234), le32(THREADSTREAM_KIND_SCENE), le32(7)}));
}

// A count placeholder comes first. Each event is written straight into a reserved slot and counts
// only once committed. The last reserve is never committed, so used stays at 8 plus three events
// of 56 bytes, the size of SDL_Event here, and the count is patched in afterwards.
TEST_F(Stream, EventBatchIsPolledIntoSlotsInPlace) {
  ASSERT_EQ(threadstream_pack_size_t(ts, 0), 1);
  for (int i = 0; i < 3; ++i) {
    SDL_Event *e = (SDL_Event *)threadstream_reserve(ts, sizeof(SDL_Event));
    ASSERT_NE(e, nullptr);
    memset(e, 0, sizeof *e);
    e->type = SDL_KEYDOWN;
    e->key.keysym.sym = SDLK_a + i;
    ASSERT_EQ(threadstream_commit(ts, sizeof(SDL_Event)), 1);
  }
  threadstream_reserve(ts, sizeof(SDL_Event));  // the poll that found nothing
  ASSERT_EQ(threadstream_set_size_t_at(ts, 0, 3), 1);
  EXPECT_EQ(ts->used, 8u + 3 * 56u);

  ASSERT_EQ(threadstream_unpack_size_t(ts), 3u);
  for (int i = 0; i < 3; ++i) {
    SDL_Event e;
    const void *slot = threadstream_unpack_bytes(ts, sizeof e);
    ASSERT_NE(slot, nullptr);
    memcpy(&e, slot, sizeof e);
    EXPECT_EQ(e.type, (uint32_t)SDL_KEYDOWN);
    EXPECT_EQ(e.key.keysym.sym, SDLK_a + i);
  }
  EXPECT_EQ(threadstream_eos(ts), 1);
  EXPECT_EQ(ts->failed, 0);
}

// A commit may not go past capacity, as here with capacity plus 1; the refused commit leaves used
// at 0.
TEST_F(Stream, CommitCannotGoPastTheBuffer) {
  ASSERT_NE(threadstream_reserve(ts, 16), nullptr);
  EXPECT_EQ(threadstream_commit(ts, ts->capacity + 1), 0);
  EXPECT_EQ(ts->used, 0u);
  EXPECT_EQ(threadstream_commit(ts, 16), 1);
  EXPECT_EQ(ts->used, 16u);
}

// Every function accepts a null stream. Packs and writes return 0, reads return 0 or null, and eos
// reports the end. Buffer and string reads still give an empty string with length 0.
TEST(StreamNull, EveryFunctionAcceptsNull) {
  threadstream *none = nullptr;
  EXPECT_EQ(threadstream_claim_space(none, 4), 0);
  EXPECT_EQ(threadstream_pack_int(none, 1), 0);
  EXPECT_EQ(threadstream_pack_float(none, 1.0f), 0);
  EXPECT_EQ(threadstream_pack_size_t(none, 1), 0);
  EXPECT_EQ(threadstream_pack_buffer(none, "a", 1), 0);
  EXPECT_EQ(threadstream_pack_buffer(none, nullptr, 0), 0);
  EXPECT_EQ(threadstream_pack_string(none, "a"), 0);
  EXPECT_EQ(threadstream_pack_string(none, nullptr), 0);
  EXPECT_EQ(threadstream_pack_bytes(none, "a", 1), 0);
  EXPECT_EQ(threadstream_pack_scene_header(none), 0);
  EXPECT_EQ(threadstream_stamp_scene(none, 1), 0);
  EXPECT_EQ(threadstream_reserve(none, 1), nullptr);
  EXPECT_EQ(threadstream_commit(none, 1), 0);
  EXPECT_EQ(threadstream_set_int_at(none, 0, 1), 0);
  EXPECT_EQ(threadstream_set_size_t_at(none, 0, 1), 0);
  EXPECT_EQ(threadstream_eos(none), 1);
  EXPECT_EQ(threadstream_unpack_int(none), 0u);
  EXPECT_EQ(threadstream_unpack_float(none), 0.0f);
  EXPECT_EQ(threadstream_unpack_size_t(none), 0u);
  uint32_t len = 5;
  const char *s = threadstream_unpack_buffer(none, &len);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "");
  EXPECT_EQ(len, 0u);
  len = 5;
  s = threadstream_unpack_string(none, &len);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(threadstream_unpack_bytes(none, 0), nullptr);
  threadstream_free(none);
}

TEST(StreamWithoutPool, StreamsStillWorkAndAreFreedOutright) {
  // Before init (or after quit) there is no pool: freeing releases the
  // memory, which ASan's leak check would otherwise report.
  threadstream *ts = threadstream_allocate();
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(threadstream_pack_string(ts, "loose"), 1);
  threadstream_free(ts);
  threadstream_quit();  // harmless without init
}

// A second init keeps the pooled stream, so a comes back out, and quit then releases what the pool
// holds.
TEST(StreamPool, InitTwiceKeepsThePoolAndQuitFreesIt) {
  ASSERT_EQ(threadstream_init(), 1);
  threadstream *a = threadstream_allocate();
  threadstream_free(a);
  ASSERT_EQ(threadstream_init(), 1);
  EXPECT_EQ(threadstream_allocate(), a);
  threadstream_free(a);
  threadstream_quit();  // frees a (ASan's leak check)
}

}  // namespace
