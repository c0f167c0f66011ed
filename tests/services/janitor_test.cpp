/*
 * Tests the janitor worker pool. janitor_init or janitor_init_workers(n) starts one to four
 * workers named janitor0 upward. janitor_queue_job takes a job function, its argument, a worker
 * index and a front flag. janitor_quit runs what was queued and stops the workers. Jobs log their
 * id and the name of the running thread in a Journal under its mutex, so a test can check both
 * order and worker. JanitorGate keeps a worker busy from hold() until open(), letting jobs pile up
 * behind it. A CountingAllocator swapped in for SDL's allocator shows that every job record is
 * freed and that quitting needs no memory.
 */
#include "services/janitor.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/janitor_gate.h"

namespace {

// Jobs record what ran, in order, from whichever worker ran them.
struct Journal {
  // One lock covers both vectors, so ids[k] and threads[k] always belong to the same job.
  std::mutex lock;
  std::vector<int> ids;
  std::vector<std::string> threads;
};

struct Entry {
  Journal *journal;
  int id;
};

std::string current_thread_name() {
  // Sixteen bytes is the longest thread name pthreads reports, including its terminating NUL.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

void record_job(void *arg) {
  Entry *e = (Entry *)arg;
  std::lock_guard<std::mutex> hold(e->journal->lock);
  e->journal->ids.push_back(e->id);
  e->journal->threads.push_back(current_thread_name());
}

void count_job(void *arg) { ((std::atomic<int> *)arg)->fetch_add(1); }

class JanitorTest : public ::testing::Test {
 protected:
  // Stopping in TearDown keeps a failed test from leaving workers running into the next one.
  void TearDown() override { janitor_quit(); }
};

TEST_F(JanitorTest, JobsQueuedAtTheBackRunInOrderEachOnce) {
  ASSERT_EQ(janitor_init(), 1) << SDL_GetError();
  Journal j;
  Entry e[3] = {{&j, 1}, {&j, 2}, {&j, 3}};
  // Index -1 sends every job to the same worker (the last one, per the index rule below), so their
  // order can be checked.
  for (Entry &x : e) ASSERT_EQ(janitor_queue_job(record_job, &x, -1, 0), 1);
  janitor_quit();
  EXPECT_EQ(j.ids, (std::vector<int>{1, 2, 3}));
}

TEST_F(JanitorTest, JobAtTheFrontRunsBeforeTheWaitingOnes) {
  ASSERT_EQ(janitor_init(), 1);
  JanitorGate g;
  // While worker 0 is held, the jobs below wait in its list.
  ASSERT_TRUE(g.hold(0));
  Journal j;
  Entry e[5] = {{&j, 1}, {&j, 2}, {&j, 3}, {&j, 4}, {&j, 5}};
  ASSERT_EQ(janitor_queue_job(record_job, &e[0], 0, 0), 1);
  ASSERT_EQ(janitor_queue_job(record_job, &e[1], 0, 0), 1);
  // Front flag 1 puts job 3 ahead of jobs 1 and 2, which were already waiting.
  ASSERT_EQ(janitor_queue_job(record_job, &e[2], 0, 1), 1);
  g.open();
  janitor_quit();
  EXPECT_EQ(j.ids, (std::vector<int>{3, 1, 2}));
}

TEST_F(JanitorTest, FrontJobOnAnEmptyListIsAlsoTheTail) {
  ASSERT_EQ(janitor_init(), 1);
  JanitorGate g;
  ASSERT_TRUE(g.hold(0));  // the list is empty while the gate job runs
  Journal j;
  Entry e[2] = {{&j, 1}, {&j, 2}};
  // A front insert into an empty list must also become the tail; otherwise the back job queued
  // next would be lost or misplaced.
  ASSERT_EQ(janitor_queue_job(record_job, &e[0], 0, 1), 1);
  ASSERT_EQ(janitor_queue_job(record_job, &e[1], 0, 0), 1);
  g.open();
  janitor_quit();
  EXPECT_EQ(j.ids, (std::vector<int>{1, 2}));
}

struct IndexCase {
  int32_t index;
  const char *thread;
};

// Runs one job per case, stops the pool and checks which thread ran each.
void expect_index_rule(const std::vector<IndexCase> &cases) {
  Journal j;
  std::vector<Entry> entries;
  // Each job's id is its position in cases, so a journal entry can be traced back to the case that
  // produced it.
  for (size_t i = 0; i < cases.size(); i++) entries.push_back({&j, (int)i});
  for (size_t i = 0; i < cases.size(); i++) {
    ASSERT_EQ(janitor_queue_job(record_job, &entries[i], cases[i].index, 0), 1) << cases[i].index;
  }
  janitor_quit();
  ASSERT_EQ(j.ids.size(), cases.size());
  for (size_t k = 0; k < j.ids.size(); k++) {
    // Jobs on different workers finish in any order, so each entry is matched by id rather than by
    // position.
    const IndexCase &c = cases[(size_t)j.ids[k]];
    EXPECT_EQ(j.threads[k], c.thread) << "worker index " << c.index;
  }
}

TEST_F(JanitorTest, WorkerIndexRuleWithAllFourStarted) {
  ASSERT_EQ(janitor_init(), 1);
  EXPECT_EQ(janitor_worker_count(), 4);
  // Indices 0 to 3 pick that worker, and -1 picks the last one. Every other value, negative or too
  // large, falls back to janitor0.
  expect_index_rule({
      {0, "janitor0"},
      {1, "janitor1"},
      {2, "janitor2"},
      {3, "janitor3"},
      {-1, "janitor3"},
      {7, "janitor0"},
      {-5, "janitor0"},
      {4, "janitor0"},
      {INT32_MIN, "janitor0"},
      {INT32_MAX, "janitor0"},
  });
}

TEST_F(JanitorTest, WorkerIndexRuleWithOnlyTwoStarted) {
  ASSERT_EQ(janitor_init_workers(2), 1);
  EXPECT_EQ(janitor_worker_count(), 2);
  // With two workers, -1 means janitor1, and 2 and 3 are out of range, so they fall back to
  // janitor0.
  expect_index_rule({
      {-1, "janitor1"},
      {0, "janitor0"},
      {1, "janitor1"},
      {2, "janitor0"},
      {3, "janitor0"},
  });
}

TEST_F(JanitorTest, InitWantsOneToFourWorkersAndASecondInitDoesNothing) {
  // Counts 0 and 5 are refused without starting anything. After a start with one worker,
  // janitor_init reports success but leaves the count at 1.
  EXPECT_EQ(janitor_init_workers(0), 0);
  EXPECT_EQ(janitor_init_workers(5), 0);
  EXPECT_EQ(janitor_worker_count(), 0);
  ASSERT_EQ(janitor_init_workers(1), 1);
  EXPECT_EQ(janitor_init(), 1);
  EXPECT_EQ(janitor_worker_count(), 1);
}

// On Linux, getpriority with PRIO_PROCESS and a thread id reads that thread's own nice value.
void nice_job(void *arg) { *(int *)arg = getpriority(PRIO_PROCESS, (id_t)gettid()); }

void stack_job(void *arg) {
  pthread_attr_t attr;
  size_t size = 0;
  // Reads the running thread's real attributes; the size stays 0 if that fails.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  *(size_t *)arg = size;
}

TEST_F(JanitorTest, LastWorkerRunsAtLowPriorityWithHalfMegabyteStacks) {
  ASSERT_EQ(janitor_init(), 1);
  int nice_first = 100, nice_last = 100;
  size_t stacks[4] = {};
  ASSERT_EQ(janitor_queue_job(nice_job, &nice_first, 0, 0), 1);
  ASSERT_EQ(janitor_queue_job(nice_job, &nice_last, 3, 0), 1);
  for (int i = 0; i < 4; i++) ASSERT_EQ(janitor_queue_job(stack_job, &stacks[i], i, 0), 1);
  janitor_quit();
  // Worker 0 keeps the process's nice value, and the last worker runs at a higher nice value,
  // which means lower priority.
  EXPECT_EQ(nice_first, getpriority(PRIO_PROCESS, 0));
  EXPECT_GT(nice_last, nice_first);
#ifdef HALVANE_TSAN
  GTEST_SKIP() << "stack sizes not checked: ThreadSanitizer enlarges the stack of every thread it starts";
#endif
  // 524288 bytes is 512 KiB.
  for (size_t s : stacks) EXPECT_EQ(s, 524288u);
}

TEST_F(JanitorTest, QueueingBeforeInitOrAfterQuitIsRefused) {
  std::atomic<int> ran{0};
  SDL_ClearError();
  // Before init, a job is refused and the SDL error is set.
  EXPECT_EQ(janitor_queue_job(count_job, &ran, -1, 0), 0);
  EXPECT_STRNE(SDL_GetError(), "");

  ASSERT_EQ(janitor_init(), 1);
  ASSERT_EQ(janitor_queue_job(count_job, &ran, -1, 0), 1);
  janitor_quit();
  EXPECT_EQ(janitor_worker_count(), 0);
  // After quit, every index with either flag is refused.
  for (int32_t worker : {-1, 0, 3}) {
    SDL_ClearError();
    EXPECT_EQ(janitor_queue_job(count_job, &ran, worker, 0), 0);
    EXPECT_EQ(janitor_queue_job(count_job, &ran, worker, 1), 0);
    EXPECT_STRNE(SDL_GetError(), "");
  }
  // Only the one job accepted between init and quit ran.
  EXPECT_EQ(ran.load(), 1);
  janitor_quit();  // a second quit is harmless
}

TEST_F(JanitorTest, QuitRunsEveryJobQueuedBeforeIt) {
  ASSERT_EQ(janitor_init(), 1);
  std::atomic<int> ran[4];
  for (auto &r : ran) r = 0;
  // Job i goes to worker i % 4 and bumps counter i % 4, so each of the four counters ends at 1000
  // / 4 = 250.
  for (int i = 0; i < 1000; i++) ASSERT_EQ(janitor_queue_job(count_job, &ran[i % 4], i % 4, 0), 1);
  janitor_quit();
  for (auto &r : ran) EXPECT_EQ(r.load(), 250);
}

struct QuitThread {
  // Quitting from a second thread lets the main thread keep offering jobs while quit waits on the
  // held worker 0.
  static int run(void *) {
    janitor_quit();
    return 0;
  }
};

// While janitor_quit waits on a busy worker, that worker's quit job is
// already queued: a job behind it would never run, so it is refused; every
// job accepted before runs.
TEST_F(JanitorTest, JobsOfferedOnceTheQuitJobIsQueuedAreRefusedNotLost) {
  ASSERT_EQ(janitor_init(), 1);
  JanitorGate g;
  ASSERT_TRUE(g.hold(0));
  std::atomic<int> ran{0};
  int accepted = 0;
  ASSERT_EQ(janitor_queue_job(count_job, &ran, 0, 0), 1);
  accepted++;

  SDL_Thread *quitter = SDL_CreateThread(QuitThread::run, "quitter", nullptr);
  ASSERT_NE(quitter, nullptr);
  // Accepted until the quitter has queued the quit job; bounded so that a
  // janitor that never refuses fails here instead of running out of memory.
  bool refused = false;
  for (int attempt = 0; attempt < 10000 && !refused; attempt++) {
    if (janitor_queue_job(count_job, &ran, 0, 0) == 1) {
      accepted++;
      // Spaces the offers so the quitter thread gets to queue the quit job.
      SDL_Delay(1);
    } else {
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_STREQ(SDL_GetError(), "The janitor worker is stopping");
  EXPECT_EQ(janitor_queue_job(count_job, &ran, 0, 1), 0) << "not at the front either";

  g.open();
  SDL_WaitThread(quitter, nullptr);
  // Every accepted job ran, none was lost.
  EXPECT_EQ(ran.load(), accepted);
  EXPECT_EQ(janitor_worker_count(), 0);
}

struct Producer {
  Journal *journal;
  int first_id;
  std::vector<Entry> entries;
  static int run(void *arg) {
    Producer *p = (Producer *)arg;
    for (Entry &e : p->entries) {
      if (janitor_queue_job(record_job, &e, -1, 0) != 1) return 1;
    }
    return 0;
  }
};

TEST_F(JanitorTest, JobsFromSeveralThreadsAllRunInEachThreadsOrder) {
  ASSERT_EQ(janitor_init(), 1);
  Journal j;
  const int per_producer = 500;
  Producer producers[4];
  SDL_Thread *threads[4];
  for (int p = 0; p < 4; p++) {
    producers[p].journal = &j;
    // Producer p uses ids p * 500 to p * 500 + 499, so id / 500 recovers the producer and its ids
    // rise in queueing order.
    for (int i = 0; i < per_producer; i++) producers[p].entries.push_back({&j, p * per_producer + i});
  }
  for (int p = 0; p < 4; p++) threads[p] = SDL_CreateThread(Producer::run, "producer", &producers[p]);
  for (int p = 0; p < 4; p++) {
    int status = -1;
    SDL_WaitThread(threads[p], &status);
    EXPECT_EQ(status, 0);
  }
  janitor_quit();
  ASSERT_EQ(j.ids.size(), 4u * per_producer);
  int last[4] = {-1, -1, -1, -1};
  for (int id : j.ids) {
    const int p = id / per_producer;
    // Jobs from different producers may interleave, but each producer's own jobs must run in the
    // order it queued them.
    EXPECT_GT(id, last[p]);
    last[p] = id;
  }
  // All jobs went to index -1, which is the last of four workers.
  for (const std::string &t : j.threads) EXPECT_EQ(t, "janitor3");
}

// SDL's allocator wrapped to count live allocations and, when asked, to
// fail every new one; frees always reach the real allocator.
struct CountingAllocator {
  // The wrappers are static because SDL takes plain function pointers with no user data.
  static SDL_malloc_func real_malloc;
  static SDL_calloc_func real_calloc;
  static SDL_realloc_func real_realloc;
  static SDL_free_func real_free;
  static std::atomic<long> live;
  static std::atomic<bool> fail;

  static void *malloc_(size_t n) {
    if (fail) return nullptr;
    void *p = real_malloc(n);
    if (p) live++;
    return p;
  }
  static void *calloc_(size_t n, size_t s) {
    if (fail) return nullptr;
    void *p = real_calloc(n, s);
    if (p) live++;
    return p;
  }
  static void *realloc_(void *old, size_t n) {
    if (fail) return nullptr;
    void *p = real_realloc(old, n);
    // realloc of a null pointer is a new allocation and is counted; resizing an existing block
    // leaves the count unchanged.
    if (p && !old) live++;
    return p;
  }
  static void free_(void *p) {
    // Freeing null is not counted.
    if (p) live--;
    real_free(p);
  }

  CountingAllocator() {
    SDL_GetMemoryFunctions(&real_malloc, &real_calloc, &real_realloc, &real_free);
    live = 0;
    fail = false;
    // The constructor saves SDL's functions before installing the wrappers, and the destructor
    // puts them back.
    SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_);
  }
  ~CountingAllocator() { SDL_SetMemoryFunctions(real_malloc, real_calloc, real_realloc, real_free); }
};
SDL_malloc_func CountingAllocator::real_malloc;
SDL_calloc_func CountingAllocator::real_calloc;
SDL_realloc_func CountingAllocator::real_realloc;
SDL_free_func CountingAllocator::real_free;
std::atomic<long> CountingAllocator::live;
std::atomic<bool> CountingAllocator::fail;

TEST_F(JanitorTest, EveryJobRecordIsFreed) {
  // SDL keeps one lazily made per-thread record for the main thread; make
  // it before counting.
  SDL_SetError("warm up");
  // Cleared so that the warm-up leaves no error message behind.
  SDL_ClearError();
  CountingAllocator counting;
  ASSERT_EQ(janitor_init(), 1);
  std::atomic<int> ran{0};
  // i % 5 - 1 runs through -1 to 3 and i % 2 alternates back and front, covering every index and
  // both ends of the list.
  for (int i = 0; i < 300; i++) ASSERT_EQ(janitor_queue_job(count_job, &ran, i % 5 - 1, i % 2), 1);
  janitor_quit();
  EXPECT_EQ(ran.load(), 300);
  // Every allocation made since counting began was freed by the time quit returned, the janitor's
  // own included.
  EXPECT_EQ(CountingAllocator::live.load(), 0) << "allocations outlived the janitor";
}

TEST_F(JanitorTest, QuitNeedsNoMemoryAndAJobWithoutMemoryIsRefused) {
  SDL_SetError("warm up");
  SDL_ClearError();
  CountingAllocator counting;
  ASSERT_EQ(janitor_init(), 1);
  std::atomic<int> ran{0};
  ASSERT_EQ(janitor_queue_job(count_job, &ran, -1, 0), 1);

  CountingAllocator::fail = true;
  // Both back and front queueing fail once allocation fails.
  EXPECT_EQ(janitor_queue_job(count_job, &ran, -1, 0), 0);
  EXPECT_EQ(janitor_queue_job(count_job, &ran, 0, 1), 0);
  janitor_quit();  // would wait forever if stopping a worker needed memory
  CountingAllocator::fail = false;

  EXPECT_EQ(janitor_worker_count(), 0);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(CountingAllocator::live.load(), 0);
}

}  // namespace
