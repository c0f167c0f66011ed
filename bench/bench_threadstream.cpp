// Draw-stream throughput: packing and reading sprite commands in a recycled
// stream, pool round trips, and a queue hand-over between two threads.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "render/threadstream.h"
#include "render/threadstreamqueue.h"

namespace {

// Counter ticks since start, turned into seconds by the counter's frequency.
double seconds_since(Uint64 start) {
  return (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency();
}

// One sprite command as a scene carries it: id, path, 25 numeric fields.
int pack_sprite(threadstream *ts, int i) {
  float x = (float)(i % 1280), y = (float)(i % 720);
  // The && chain stops at the first pack that fails and returns 0; the callers here ignore the
  // result.
  return threadstream_pack_int(ts, 2) && threadstream_pack_string(ts, "sprites/ship.png") &&
         threadstream_pack_float(ts, x) && threadstream_pack_float(ts, y) && threadstream_pack_int(ts, 0) &&
         threadstream_pack_float(ts, 32) && threadstream_pack_float(ts, 32) && threadstream_pack_int(ts, 0) &&
         threadstream_pack_int(ts, 0) && threadstream_pack_float(ts, 0) && threadstream_pack_int(ts, 255) &&
         threadstream_pack_int(ts, 255) && threadstream_pack_int(ts, 255) && threadstream_pack_int(ts, 255) &&
         threadstream_pack_float(ts, 0) && threadstream_pack_float(ts, 0) && threadstream_pack_float(ts, -1) &&
         threadstream_pack_float(ts, -1) && threadstream_pack_float(ts, 0) && threadstream_pack_float(ts, 0) &&
         threadstream_pack_float(ts, -1) && threadstream_pack_float(ts, -1) && threadstream_pack_int(ts, 0) &&
         threadstream_pack_int(ts, 0) && threadstream_pack_float(ts, 0.5f) && threadstream_pack_float(ts, 0.5f) &&
         threadstream_pack_int(ts, 1);
}

// Reads one sprite command back; returns a checksum so nothing is optimised away.
uint32_t read_sprite(threadstream *ts) {
  // The sum is uint32_t and wraps modulo 2^32. Only the string's length is added, not its bytes.
  uint32_t sum = threadstream_unpack_int(ts);
  uint32_t len = 0;
  threadstream_unpack_string(ts, &len);
  sum += len;
  // All 25 fields after the path are read with unpack_int, whatever type they were packed as; the
  // checksum only needs every field consumed in order.
  for (int f = 0; f < 25; ++f) {
    sum += threadstream_unpack_int(ts);
  }
  return sum;
}

constexpr int kSpritesPerScene = 2000;  // a busy scene, about 230 KB

// Each of the two phases runs for the fixed duration, and its rate is taken over the time actually
// spent.
void bench_pack_and_read(void) {
  const double duration = 0.5;
  threadstream *ts = threadstream_allocate();
  // A warm-up allocate, pack and free happens before the clock starts, so first-use costs stay out
  // of the figure.
  pack_sprite(ts, 0);
  threadstream_free(ts);

  uint64_t bytes = 0;
  long scenes = 0;
  Uint64 start = SDL_GetPerformanceCounter();
  while (seconds_since(start) < duration) {
    // A fresh stream is taken and freed for every scene, so the pool round trip counts in the
    // packing rate.
    ts = threadstream_allocate();
    threadstream_pack_scene_header(ts);
    for (int i = 0; i < kSpritesPerScene; ++i) {
      pack_sprite(ts, i);
    }
    bytes += ts->used;
    ++scenes;
    threadstream_free(ts);
  }
  double packed = seconds_since(start);

  // One scene read repeatedly.
  ts = threadstream_allocate();
  threadstream_pack_scene_header(ts);
  for (int i = 0; i < kSpritesPerScene; ++i) {
    pack_sprite(ts, i);
  }
  uint64_t read_bytes = 0;
  uint32_t checksum = 0;
  start = SDL_GetPerformanceCounter();
  while (seconds_since(start) < duration) {
    // Resetting read_pos to just past the header rereads the same packed scene without packing it
    // again. read_bytes still counts the whole used size, header included.
    ts->read_pos = THREADSTREAM_SCENE_HEADER_SIZE;
    while (!threadstream_eos(ts)) {
      checksum += read_sprite(ts);
    }
    read_bytes += ts->used;
  }
  double read = seconds_since(start);
  threadstream_free(ts);

  printf("pack: %ld scenes of %d sprites, %.1f MB/s (%.1f M sprite commands/s)\n", scenes, kSpritesPerScene,
         (double)bytes / packed / 1e6, (double)scenes * kSpritesPerScene / packed / 1e6);
  printf("read: %.1f MB/s (checksum %u)\n", (double)read_bytes / read / 1e6, checksum);
}

void bench_pool(void) {
  // One thread alternates allocate and free, which measures the pool with no contention.
  const long rounds = 5000000;
  Uint64 start = SDL_GetPerformanceCounter();
  for (long i = 0; i < rounds; ++i) {
    threadstream_free(threadstream_allocate());
  }
  double t = seconds_since(start);
  printf("pool: %.1f M allocate+free round trips/s (one thread)\n", (double)rounds / t / 1e6);
}

void bench_queue(void) {
  const int items = 1000000;
  threadstreamqueue *q = threadstreamqueue_allocate();
  std::atomic<int> got{0};
  Uint64 start = SDL_GetPerformanceCounter();
  // The consumer polls and yields while the queue is empty. It frees every stream it takes, so
  // streams cross threads back into the pool. The timing includes starting the thread and joining
  // it.
  std::thread consumer([&] {
    while (got.load() < items) {
      threadstream *ts = threadstreamqueue_getitem(q);
      if (!ts) {
        std::this_thread::yield();
        continue;
      }
      threadstream_unpack_int(ts);
      threadstream_free(ts);
      got.fetch_add(1);
    }
  });
  // The producer never waits for the consumer, so the queue may hold many items at once.
  for (int i = 0; i < items; ++i) {
    threadstream *ts = threadstream_allocate();
    threadstream_pack_int(ts, (uint32_t)i);
    threadstreamqueue_putitem(q, ts);
  }
  consumer.join();
  double t = seconds_since(start);
  threadstreamqueue_free(q);
  printf("queue: %.1f M streams/s from one thread to another (allocate, pack, put, get, read, free)\n",
         (double)items / t / 1e6);
}

}  // namespace

int main(int, char **) {
  // The stream pool must be set up before any bench allocates. Either failure prints SDL's last
  // error.
  if (SDL_Init(0) != 0 || !threadstream_init()) {
    fprintf(stderr, "bench_threadstream: %s\n", SDL_GetError());
    return 1;
  }
  bench_pack_and_read();
  bench_pool();
  bench_queue();
  // The pool is shut down only after every stream has been freed by the three benches.
  threadstream_quit();
  SDL_Quit();
  return 0;
}
