// The locked FIFO between threads, and the pool and queue together under
// several producers and a consumer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "render/threadstreamqueue.h"

namespace {

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(threadstream_init(), 1);
    q = threadstreamqueue_allocate();
    ASSERT_NE(q, nullptr);
  }
  void TearDown() override {
    threadstreamqueue_free(q);
    threadstream_quit();
  }
  threadstreamqueue *q = nullptr;
};

// Checks FIFO order, the running count after every put and get, and that a dequeued stream's next
// link is cleared.
TEST_F(Queue, HandsStreamsOutOldestFirstAndCountsThem) {
  EXPECT_EQ(threadstreamqueue_getitem(q), nullptr);
  EXPECT_EQ(threadstreamqueue_getcount(q), 0);

  threadstream *a = threadstream_allocate();
  threadstream *b = threadstream_allocate();
  threadstreamqueue_putitem(q, a);
  EXPECT_EQ(threadstreamqueue_getcount(q), 1);
  threadstreamqueue_putitem(q, b);
  EXPECT_EQ(threadstreamqueue_getcount(q), 2);

  threadstream *got = threadstreamqueue_getitem(q);
  EXPECT_EQ(got, a);
  // The link that chains streams inside the queue is reset on the way out, so the caller never
  // holds a pointer back into the queue.
  EXPECT_EQ(got->next, nullptr);
  EXPECT_EQ(threadstreamqueue_getcount(q), 1);
  EXPECT_EQ(threadstreamqueue_getitem(q), b);
  EXPECT_EQ(threadstreamqueue_getcount(q), 0);
  // A get on an empty queue returns nullptr and leaves the count at 0 rather than taking it below
  // zero.
  EXPECT_EQ(threadstreamqueue_getitem(q), nullptr);
  EXPECT_EQ(threadstreamqueue_getcount(q), 0);

  // Emptied once, the queue must not remember its old tail.
  threadstreamqueue_putitem(q, b);
  // Putting b before a, the reverse of allocation order, shows the output order follows the puts.
  threadstreamqueue_putitem(q, a);
  EXPECT_EQ(threadstreamqueue_getitem(q), b);
  EXPECT_EQ(threadstreamqueue_getitem(q), a);
  EXPECT_EQ(threadstreamqueue_getitem(q), nullptr);
  // Streams taken out of the queue belong to the caller again and go back to the pool through
  // threadstream_free.
  threadstream_free(a);
  threadstream_free(b);
}

// Two streams with different histories. a holds a short string. b grew to fit a 2000-byte claim.
TEST_F(Queue, FreeingAQueueReturnsItsStreamsToThePoolReset) {
  threadstream *a = threadstream_allocate();
  threadstream *b = threadstream_allocate();
  threadstream_pack_string(a, "scene a");
  threadstream_claim_space(b, 2000);
  threadstream_pack_int(b, 1);
  threadstreamqueue_putitem(q, a);
  threadstreamqueue_putitem(q, b);
  // Freeing the queue releases the streams still in it. q is then nulled, so TearDown's free gets
  // nullptr, which the null test shows does nothing.
  threadstreamqueue_free(q);
  q = nullptr;

  // Returned oldest first, so the pool hands out b, then a.
  threadstream *first = threadstream_allocate();
  threadstream *second = threadstream_allocate();
  // The pool hands out the most recently returned stream first. a and then b went back in queue
  // order, so b comes out first.
  EXPECT_EQ(first, b);
  EXPECT_EQ(second, a);
  EXPECT_EQ(first->used, 0u);
  // The reset empties the stream but keeps its grown buffer. The 2000-byte claim needed more than
  // the first 1024 bytes, and the capacity stays at 2048 after the reset.
  EXPECT_EQ(first->capacity, 2048u);
  EXPECT_EQ(second->used, 0u);
  threadstream_free(first);
  threadstream_free(second);
}

TEST_F(Queue, NullQueueOrStreamDoesNothing) {
  threadstream *ts = threadstream_allocate();
  threadstreamqueue_putitem(nullptr, ts);
  // The put into a null queue did not link the stream anywhere.
  EXPECT_EQ(ts->next, nullptr);
  threadstreamqueue_putitem(q, nullptr);
  EXPECT_EQ(threadstreamqueue_getcount(q), 0);
  EXPECT_EQ(threadstreamqueue_getitem(q), nullptr);
  EXPECT_EQ(threadstreamqueue_getitem(nullptr), nullptr);
  EXPECT_EQ(threadstreamqueue_getcount(nullptr), 0);
  threadstreamqueue_free(nullptr);
  threadstream_free(ts);
}

// What producer p writes into its n-th stream. Long enough now and then to
// make recycled streams grow past their first 1024 bytes.
std::string pattern(int p, int n) {
  std::string s;
  // Lengths run from 0 to 1499. For example, p=1, n=40 gives (1480+11)%1500 = 1491, past the first
  // 1024 bytes, while p=0, n=0 gives 0, an empty string.
  int len = (n * 37 + p * 11) % 1500;
  for (int i = 0; i < len; ++i) {
    // The letters cycle through a..z, offset by n and p, so the content differs between streams as
    // well as the length.
    s += char('a' + (i + n + p) % 26);
  }
  return s;
}

// Four producers each queue 1500 streams while this thread consumes them. The test checks that
// each stream arrives once, intact, and in its producer's order.
TEST_F(Queue, ProducersAndAConsumerShareThePoolAndQueueSafely) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 1500;
  // Atomic because producer threads increment it while the consumer loop reads it to stop early.
  std::atomic<int> failures{0};

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // p is captured by value so each thread keeps its own index. q and failures are shared by
    // reference.
    producers.emplace_back([&, p] {
      for (int n = 0; n < kPerProducer; ++n) {
        threadstream *ts = threadstream_allocate();
        if (!ts) {
          ++failures;
          return;
        }
        // A short-lived stream too, to contend on the pool from both sides.
        threadstream *scratch = threadstream_allocate();
        threadstream_pack_int(scratch, 0xBAD);
        threadstream_free(scratch);

        std::string s = pattern(p, n);
        // The && chain stops at the first pack that fails. The consumer reads the stamp as the
        // header's first int and THREADSTREAM_KIND_SCENE as its second, so stamp_scene fills a
        // slot the header left. For example, p=2, n=7 gives the stamp 200007 and the size_t
        // 0x2'00000007.
        int ok = threadstream_pack_scene_header(ts) && threadstream_pack_int(ts, (uint32_t)p) &&
                 threadstream_pack_int(ts, (uint32_t)n) && threadstream_pack_float(ts, n * 0.5f) &&
                 threadstream_pack_string(ts, s.c_str()) && threadstream_pack_string(ts, nullptr) &&
                 threadstream_pack_size_t(ts, (uint64_t)p << 32 | (uint32_t)n) &&
                 threadstream_stamp_scene(ts, (uint32_t)(p * 100000 + n));
        // A stream that failed to pack goes back to the pool instead of the queue. The failure
        // count makes the consumer loop stop.
        if (!ok) {
          ++failures;
          threadstream_free(ts);
          continue;
        }
        threadstreamqueue_putitem(q, ts);
      }
    });
  }

  int next_expected[kProducers] = {};
  int received = 0;
  Uint64 last_progress = SDL_GetTicks64();
  // The loop ends after all 6000 streams have arrived, or as soon as any producer reports a
  // failure.
  while (received < kProducers * kPerProducer && failures == 0) {
    threadstream *ts = threadstreamqueue_getitem(q);
    if (!ts) {
      // A guard against hanging forever on a lost stream, not a timing test.
      if (SDL_GetTicks64() - last_progress > 60000) {
        ADD_FAILURE() << "no stream arrived for a minute after " << received;
        break;
      }
      // An empty queue is normal while producers are still packing, so the thread yields instead
      // of spinning.
      std::this_thread::yield();
      continue;
    }
    last_progress = SDL_GetTicks64();
    EXPECT_EQ(ts->next, nullptr);
    uint32_t stamp = threadstream_unpack_int(ts);
    EXPECT_EQ(threadstream_unpack_int(ts), THREADSTREAM_KIND_SCENE);
    uint32_t p = threadstream_unpack_int(ts);
    uint32_t n = threadstream_unpack_int(ts);
    // p indexes next_expected, so an out-of-range value is rejected before it is used.
    if (p >= (uint32_t)kProducers) {
      ADD_FAILURE() << "stream from unknown producer " << p;
      threadstream_free(ts);
      break;
    }
    EXPECT_EQ(stamp, p * 100000 + n);
    // Each producer's streams arrive in the order it queued them.
    EXPECT_EQ(n, (uint32_t)next_expected[p]);
    next_expected[p] = (int)n + 1;
    EXPECT_EQ(threadstream_unpack_float(ts), n * 0.5f);
    uint32_t len = 0;
    const char *s = threadstream_unpack_string(ts, &len);
    std::string want = pattern((int)p, (int)n);
    // A missing string becomes "(none)". No pattern can produce that text, so the mismatch is
    // reported readably.
    EXPECT_EQ(s ? std::string(s, len) : "(none)", want);
    // The null string the producer packed comes back as nullptr, not as an empty string.
    EXPECT_EQ(threadstream_unpack_string(ts, &len), nullptr);
    EXPECT_EQ(threadstream_unpack_size_t(ts), (uint64_t)p << 32 | n);
    // The end of the stream is reached exactly here, so nothing extra was packed.
    EXPECT_EQ(threadstream_eos(ts), 1);
    EXPECT_EQ(ts->failed, 0);
    threadstream_free(ts);
    ++received;
  }
  // After an early exit the producers may still be queueing. The join waits for them before q is
  // checked and freed.
  for (std::thread &t : producers) {
    t.join();
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(received, kProducers * kPerProducer);
  EXPECT_EQ(threadstreamqueue_getcount(q), 0);
}

}  // namespace
