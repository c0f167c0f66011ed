#include "services/janitor.h"

#include <cstdio>

static const int JANITOR_MAX_WORKERS = 4;
static const size_t JANITOR_STACK_SIZE = 524288;

static JanitorWorker janitor_workers[JANITOR_MAX_WORKERS];
static int janitor_count;  // workers started; read only while janitor_running is 1

// 1 from a successful start until every worker has been joined. Producers
// announce themselves in janitor_users before they look at it, so that
// janitor_quit never destroys a mutex a producer is about to lock.
static SDL_atomic_t janitor_running;
static SDL_atomic_t janitor_users;

static JanitorJob *list_head(JanitorWorker *w) { return (JanitorJob *)SDL_AtomicGetPtr(&w->head); }
static JanitorJob *list_tail(JanitorWorker *w) { return (JanitorJob *)SDL_AtomicGetPtr(&w->tail); }

// Links a job into the worker's list; the caller holds the worker's mutex.
static void list_push(JanitorWorker *w, JanitorJob *job, int front) {
  if (front) {
    job->next = list_head(w);
    SDL_AtomicSetPtr(&w->head, job);
    if (!list_tail(w)) SDL_AtomicSetPtr(&w->tail, job);
  } else if (!list_head(w)) {
    job->next = nullptr;
    SDL_AtomicSetPtr(&w->head, job);
    SDL_AtomicSetPtr(&w->tail, job);
  } else {
    job->next = nullptr;
    list_tail(w)->next = job;
    SDL_AtomicSetPtr(&w->tail, job);
  }
}

// The last job a worker runs.
static void janitor_quit_job(void *arg) {
  JanitorWorker *w = (JanitorWorker *)arg;
  SDL_AtomicSet(&w->stop, 1);
}

// Posted by each worker once it is set up. Setting the priority reads SDL's
// hints, which are not guarded: janitor_init returns only after every worker
// has done so, before start-up sets hints again (or SDL_Quit frees them).
static SDL_sem *janitor_started;

static int janitor_worker(void *data) {
  JanitorWorker *w = (JanitorWorker *)data;
  if (w->priority != SDL_THREAD_PRIORITY_NORMAL) SDL_SetThreadPriority(w->priority);
  SDL_SemPost(janitor_started);

  for (;;) {
    SDL_LockMutex(w->mutex);
    while (!list_head(w)) SDL_CondWait(w->cond, w->mutex);
    JanitorJob *job = list_head(w);
    SDL_AtomicSetPtr(&w->head, job->next);
    if (!job->next) SDL_AtomicSetPtr(&w->tail, nullptr);
    SDL_UnlockMutex(w->mutex);

    job->function(job->argument);
    if (job != &w->quit_job) SDL_free(job);
    if (SDL_AtomicGet(&w->stop)) break;
  }
  return 0;
}

// Destroys whatever synchronisation objects a worker record holds.
static void worker_destroy_sync(JanitorWorker *w) {
  if (w->cond) SDL_DestroyCond(w->cond);
  if (w->mutex) SDL_DestroyMutex(w->mutex);
  w->cond = nullptr;
  w->mutex = nullptr;
}

int janitor_init_workers(int wanted) {
  if (SDL_AtomicGet(&janitor_running)) return 1;
  if (wanted < 1 || wanted > JANITOR_MAX_WORKERS) {
    SDL_InvalidParamError("wanted");
    return 0;
  }

  SDL_zeroa(janitor_workers);
  janitor_count = 0;
  janitor_started = SDL_CreateSemaphore(0);
  if (!janitor_started) return 0;

  for (int i = 0; i < wanted; i++) {
    JanitorWorker *w = &janitor_workers[i];
    SDL_AtomicSet(&w->stop, 0);
    SDL_AtomicSetPtr(&w->head, nullptr);
    SDL_AtomicSetPtr(&w->tail, nullptr);
    w->priority = (i == JANITOR_MAX_WORKERS - 1) ? SDL_THREAD_PRIORITY_LOW : SDL_THREAD_PRIORITY_NORMAL;
    w->quitting = 0;
    w->quit_job.function = janitor_quit_job;
    w->quit_job.argument = w;
    w->quit_job.next = nullptr;

    w->mutex = SDL_CreateMutex();
    if (w->mutex) w->cond = SDL_CreateCond();
    if (!w->mutex || !w->cond) {
      worker_destroy_sync(w);
      break;
    }

    char name[16];
    SDL_snprintf(name, sizeof(name), "janitor%d", i);
    w->thread = SDL_CreateThreadWithStackSize(janitor_worker, name, JANITOR_STACK_SIZE, w);
    if (!w->thread) {
      worker_destroy_sync(w);
      break;
    }
    janitor_count++;
  }

  for (int i = 0; i < janitor_count; i++) SDL_SemWait(janitor_started);
  SDL_DestroySemaphore(janitor_started);
  janitor_started = nullptr;
  if (janitor_count == 0) return 0;  // SDL's error says what failed
  SDL_AtomicSet(&janitor_running, 1);
  return 1;
}

int janitor_init(void) { return janitor_init_workers(JANITOR_MAX_WORKERS); }

// The worker an index names: -1 the last started one, an index of a
// started worker that one, anything else worker 0.
static JanitorWorker *choose_worker(int32_t index) {
  if (index == -1) return &janitor_workers[janitor_count - 1];
  if (index >= 0 && index < janitor_count) return &janitor_workers[index];
  return &janitor_workers[0];
}

int janitor_queue_job(JanitorJobFunction fn, void *arg, int32_t worker, int front) {
  if (!fn) {
    SDL_InvalidParamError("fn");
    return 0;
  }

  int queued = 0;
  SDL_AtomicIncRef(&janitor_users);
  if (!SDL_AtomicGet(&janitor_running)) {
    SDL_SetError("No janitor worker is running");
  } else {
    JanitorWorker *w = choose_worker(worker);
    JanitorJob *job = nullptr;
    if (SDL_AtomicGet(&w->stop)) {
      SDL_SetError("The janitor worker is stopping");
    } else if (!(job = (JanitorJob *)SDL_calloc(1, sizeof(JanitorJob)))) {
      SDL_OutOfMemory();
    } else {
      job->function = fn;
      job->argument = arg;
      SDL_LockMutex(w->mutex);
      // Behind the quit job a job would never run: refuse it instead.
      if (w->quitting) {
        SDL_UnlockMutex(w->mutex);
        SDL_free(job);
        SDL_SetError("The janitor worker is stopping");
      } else {
        list_push(w, job, front);
        SDL_CondSignal(w->cond);
        SDL_UnlockMutex(w->mutex);
        queued = 1;
      }
    }
  }
  SDL_AtomicDecRef(&janitor_users);
  return queued;
}

void janitor_quit(void) {
  if (!SDL_AtomicGet(&janitor_running)) return;

  for (int i = 0; i < janitor_count; i++) {
    JanitorWorker *w = &janitor_workers[i];
    SDL_LockMutex(w->mutex);
    w->quitting = 1;
    list_push(w, &w->quit_job, 0);
    SDL_CondSignal(w->cond);
    SDL_UnlockMutex(w->mutex);
    SDL_WaitThread(w->thread, nullptr);
    w->thread = nullptr;
  }

  // From here new producers are refused; wait out the ones already inside
  // janitor_queue_job (they find their worker quitting and leave).
  SDL_AtomicSet(&janitor_running, 0);
  while (SDL_AtomicGet(&janitor_users) != 0) SDL_Delay(1);

  for (int i = 0; i < janitor_count; i++) worker_destroy_sync(&janitor_workers[i]);
  SDL_zeroa(janitor_workers);
  janitor_count = 0;
}

int janitor_worker_count(void) { return SDL_AtomicGet(&janitor_running) ? janitor_count : 0; }

void janitor_tick(void) {}
