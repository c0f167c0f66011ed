#pragma once
// The janitors: up to four background threads ("janitor0" to "janitor3",
// 512 KiB stacks, the last at low priority), each running its own queue of
// jobs one at a time in order. The program sends its jobs to the last
// worker so that background work stays serial.
#include <SDL.h>

#include <cstdint>

// A job's work; the argument belongs to it (the janitor never touches it).
typedef void (*JanitorJobFunction)(void *arg);

struct JanitorJob {
  JanitorJobFunction function;
  void *argument;
  JanitorJob *next;
};

struct JanitorWorker {
  SDL_atomic_t stop;            // 1 once the quit job has run: the thread ends
  SDL_Thread *thread;
  SDL_ThreadPriority priority;  // normal, low for the last worker
  SDL_mutex *mutex;             // guards the list and `quitting`
  SDL_cond *cond;               // signalled once per queued job
  void *head;                   // JanitorJob *, read and written with SDL's atomics
  void *tail;                   // JanitorJob *, read and written with SDL's atomics
  int quitting;                 // the quit job is queued: refuse every later job
  JanitorJob quit_job;          // kept here so that stopping never needs memory
};

// Life cycle
// Starts the four workers; 1 when at least one started (0 with SDL's error
// set). Returns once every started worker has set its priority (which
// reads SDL's unguarded hints; nothing else a worker does outside its jobs
// does). A second call while they run does nothing and returns 1.
int janitor_init(void);
// Starts at most `wanted` workers (1 to 4) as janitor_init does; janitor_init
// is janitor_init_workers(4). For a pool that could only start some.
int janitor_init_workers(int wanted);
// Runs every job queued so far, then stops and joins every worker. Must not
// be called from a job.
void janitor_quit(void);

// Jobs
// Queues fn(arg) on a worker: index 0 to count - 1 is that worker, -1 the
// last started one, anything else worker 0; `front` makes it run next.
// 1 when queued; 0 with SDL's error set when no worker runs, the chosen
// worker is stopping or memory runs out (the caller keeps arg).
int janitor_queue_job(JanitorJobFunction fn, void *arg, int32_t worker, int front);
// The number of workers started (0 before janitor_init and after janitor_quit).
int janitor_worker_count(void);
// Does nothing: the workers need no attention from the frame loop.
void janitor_tick(void);
