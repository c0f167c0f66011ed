/*
 * Passes window-title and clipboard requests from other threads to the main thread through state
 * guarded by one mutex. window_requests_init records the main thread and has to run before other
 * threads ask. Askers leave a title or a numbered clipboard request; window_requests_serve, on the
 * main thread, applies the title, reads the clipboard and wakes waiting readers through a
 * condition variable.
 */
#include "bridge/window_requests.h"

#include "services/log.h"

static SDL_mutex *requests_lock = NULL;
static SDL_cond *requests_answered = NULL;
static SDL_threadID requests_main_thread = 0;
static char *requests_title = NULL;  // the newest title not yet applied
// Clipboard reads are numbered so that an answer that arrives after its
// reader gave up is never taken by the next reader.
static uint32_t requests_clipboard_asked = 0;
static uint32_t requests_clipboard_answered = 0;
static char *requests_clipboard_text = NULL;  // the answer to requests_clipboard_answered

static int window_requests_on_main_thread(void) {
  // Without the lock there is nobody to hand the call to.
  return !requests_lock || SDL_ThreadID() == requests_main_thread;
}

int window_requests_init(void) {
  // Calling quit first lets a second init drop the earlier lock and pending text instead of
  // leaking them.
  window_requests_quit();
  requests_lock = SDL_CreateMutex();
  requests_answered = SDL_CreateCond();
  if (!requests_lock || !requests_answered) {
    window_requests_quit();
    return 0;
  }
  requests_main_thread = SDL_ThreadID();
  return 1;
}

void window_requests_quit(void) {
  SDL_free(requests_title);
  requests_title = NULL;
  SDL_free(requests_clipboard_text);
  requests_clipboard_text = NULL;
  requests_clipboard_asked = requests_clipboard_answered = 0;
  if (requests_answered) SDL_DestroyCond(requests_answered);
  requests_answered = NULL;
  if (requests_lock) SDL_DestroyMutex(requests_lock);
  requests_lock = NULL;
  requests_main_thread = 0;
}

void window_requests_set_title(SDL_Window *window, const char *title) {
  if (!window || !title) return;
  if (window_requests_on_main_thread()) {
    SDL_SetWindowTitle(window, title);
    return;
  }
  // The copy is made before locking so the lock covers only a pointer swap; an older title not yet
  // applied is freed.
  char *copy = SDL_strdup(title);
  if (!copy) return;
  SDL_LockMutex(requests_lock);
  SDL_free(requests_title);
  requests_title = copy;
  SDL_UnlockMutex(requests_lock);
}

char *window_requests_get_clipboard(void) {
  if (window_requests_on_main_thread()) return SDL_GetClipboardText();

  SDL_LockMutex(requests_lock);
  // Numbers skip 0 so that serve can use 0 for nothing to read: after 0xFFFFFFFF comes 1.
  if (++requests_clipboard_asked == 0) requests_clipboard_asked = 1;  // 0 means "nothing asked"
  const uint32_t asked = requests_clipboard_asked;
  const Uint64 deadline = SDL_GetTicks64() + WINDOW_REQUESTS_WAIT_MS;
  // The time left is worked out again after each wake, because a broadcast for another number or a
  // spurious wake ends the wait early.
  while (requests_clipboard_answered != asked) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) break;
    SDL_CondWaitTimeout(requests_answered, requests_lock, (Uint32)(deadline - now));
  }
  char *text = NULL;
  const int answered = requests_clipboard_answered == asked;
  if (answered) {
    text = requests_clipboard_text;
    requests_clipboard_text = NULL;
  }
  SDL_UnlockMutex(requests_lock);

  if (!answered) log_warn("Engine", "The clipboard was not read: the main thread did not answer within %d ms.",
                          (int)WINDOW_REQUESTS_WAIT_MS);
  return text ? text : SDL_strdup("");
}

void window_requests_serve(SDL_Window *window) {
  if (!requests_lock) return;
  SDL_LockMutex(requests_lock);
  char *title = requests_title;
  requests_title = NULL;
  const uint32_t wanted =
      requests_clipboard_asked != requests_clipboard_answered ? requests_clipboard_asked : 0;
  SDL_UnlockMutex(requests_lock);

  if (title) {
    if (window) SDL_SetWindowTitle(window, title);
    SDL_free(title);
  }
  if (!wanted) return;

  // Read outside the lock: the X11 clipboard can take a round trip.
  char *text = SDL_GetClipboardText();
  SDL_LockMutex(requests_lock);
  // An answer that no reader took is freed here when a new one replaces it.
  SDL_free(requests_clipboard_text);
  requests_clipboard_text = text;
  requests_clipboard_answered = wanted;
  // Broadcast rather than signal: every waiter wakes, and only the one holding wanted takes the
  // text.
  SDL_CondBroadcast(requests_answered);
  SDL_UnlockMutex(requests_lock);
}
