#pragma once
// Holds a janitor worker inside a job until opened, so that a test sees what
// happens while nothing queued behind that job can have run.
#include <SDL.h>

#include <cstdint>

#include "services/janitor.h"

struct JanitorGate {
  SDL_sem *entered = SDL_CreateSemaphore(0);
  SDL_sem *release = SDL_CreateSemaphore(0);
  ~JanitorGate() {
    SDL_DestroySemaphore(entered);
    SDL_DestroySemaphore(release);
  }
  // Queues the holding job on worker (janitor_queue_job's index; -1: the
  // last) and waits until the worker is inside it; false when it could not
  // be queued.
  bool hold(int32_t worker = -1) { return janitor_queue_job(job, this, worker, 0) && SDL_SemWait(entered) == 0; }
  void open() { SDL_SemPost(release); }

  static void job(void *arg) {
    JanitorGate *g = (JanitorGate *)arg;
    SDL_SemPost(g->entered);
    SDL_SemWait(g->release);
  }
};
