#pragma once
// A locked FIFO of draw streams, the hand-over point between two threads.
// A stream is in one place at a time: its `next` link serves the pool and
// the queues alike. Every function accepts a NULL queue (and stream).
#include "render/threadstream.h"

struct threadstreamqueue {
  SDL_mutex *mutex;     // guards head and tail
  threadstream *head;   // oldest
  threadstream *tail;   // newest
  SDL_atomic_t count;   // changed under the mutex, read without it
};

threadstreamqueue *threadstreamqueue_allocate(void);  // an empty queue; NULL when out of memory or no mutex
void threadstreamqueue_free(threadstreamqueue *q);     // returns every queued stream to the pool, frees the queue

// The stream handed in must have a clear `next` (fresh from
// threadstream_allocate or threadstreamqueue_getitem).
void threadstreamqueue_putitem(threadstreamqueue *q, threadstream *ts);  // appends at the tail
threadstream *threadstreamqueue_getitem(threadstreamqueue *q);           // removes the oldest; NULL when empty
int threadstreamqueue_getcount(threadstreamqueue *q);                    // queued streams, without taking the lock
