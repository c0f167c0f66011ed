#pragma once
// Window-title and clipboard calls that the Ruby layer makes from the
// simulation thread, carried out on the main thread. SDL's video calls are
// only safe on the thread that owns the window (on X11 they share one
// display connection and its event queue), so the simulation thread leaves
// a request here and the main thread answers it between render iterations.
// On the main thread itself (start-up, tests) every call acts at once.
#include <SDL.h>

// How long a clipboard read waits for the main thread before giving up.
enum { WINDOW_REQUESTS_WAIT_MS = 500 };

// Start and stop.
int window_requests_init(void);   // remember the calling thread as the main thread, create the lock; 1, 0 with SDL's error set
void window_requests_quit(void);  // drop a title or answer still pending, free the lock; only once no other thread asks

// Asking (any thread).
// Set the window's title: at once on the main thread, else kept until the next
// window_requests_serve (the newest title wins). A NULL window or title does nothing.
void window_requests_set_title(SDL_Window *window, const char *title);
// The clipboard text, SDL_malloc'd: at once on the main thread, else read by the
// main thread's next window_requests_serve; "" when there is none or the main
// thread did not answer within WINDOW_REQUESTS_WAIT_MS (logged); NULL only without memory.
char *window_requests_get_clipboard(void);

// Answering (main thread, once per render iteration).
// Apply a pending title to window (when not NULL) and answer a waiting clipboard read.
void window_requests_serve(SDL_Window *window);
