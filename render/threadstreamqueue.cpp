// Locked FIFO of draw streams between the simulation and main threads.
#include "render/threadstreamqueue.h"

// SDL_calloc zeroes head, tail and count, so a new queue is already empty.
threadstreamqueue *threadstreamqueue_allocate(void) {
  threadstreamqueue *q = (threadstreamqueue *)SDL_calloc(1, sizeof(threadstreamqueue));
  if (!q) {
    SDL_OutOfMemory();
    return nullptr;
  }
  q->mutex = SDL_CreateMutex();
  if (!q->mutex) {
    SDL_free(q);
    return nullptr;
  }
  return q;
}

void threadstreamqueue_free(threadstreamqueue *q) {
  if (!q) {
    return;
  }
  // getitem takes the mutex, so the queue is drained before the mutex is destroyed.
  while (threadstream *ts = threadstreamqueue_getitem(q)) {
    threadstream_free(ts);
  }
  SDL_DestroyMutex(q->mutex);
  SDL_free(q);
}

void threadstreamqueue_putitem(threadstreamqueue *q, threadstream *ts) {
  if (!q || !ts) {
    return;
  }
  SDL_LockMutex(q->mutex);
  if (q->tail) {
    q->tail->next = ts;
  } else {
    q->head = ts;
  }
  q->tail = ts;
  // Changed under the lock together with head and tail; getcount reads it unlocked and may lag one
  // step.
  SDL_AtomicAdd(&q->count, 1);
  SDL_UnlockMutex(q->mutex);
}

threadstream *threadstreamqueue_getitem(threadstreamqueue *q) {
  if (!q) {
    return nullptr;
  }
  SDL_LockMutex(q->mutex);
  threadstream *ts = q->head;
  if (ts) {
    q->head = ts->next;
    ts->next = nullptr;
    // Taking the last stream must also clear tail, or the next putitem would link onto a stream
    // that is no longer queued.
    if (!q->head) {
      q->tail = nullptr;
    }
    SDL_AtomicAdd(&q->count, -1);
  }
  SDL_UnlockMutex(q->mutex);
  return ts;
}

int threadstreamqueue_getcount(threadstreamqueue *q) {
  return q ? SDL_AtomicGet(&q->count) : 0;
}
