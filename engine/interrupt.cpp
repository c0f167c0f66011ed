#include "engine/interrupt.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "services/janitor.h"
#include "services/log.h"

enum { INTERRUPT_EXIT_STATUS = 130, INTERRUPT_LOG_WAIT_MS = 2000 };

static int interrupt_pipe[2] = {-1, -1};
static SDL_Thread *interrupt_thread = NULL;
static int interrupt_installed = 0;

static void interrupt_handler(int) {
  const int saved = errno;
  const char byte = 'i';
  const ssize_t written = write(interrupt_pipe[1], &byte, 1);
  (void)written;
  errno = saved;
}

static void interrupt_post(void *semaphore) { SDL_SemPost((SDL_sem *)semaphore); }

// The simulation step writes the log once per step; when the step is stuck it
// never does, so the lines about the interrupt go out from here. With `wait`,
// until the writer has written them (bounded: the process is about to end).
static void interrupt_publish_log(int wait) {
  LogEntry *entries = log_get_entries();
  if (entries && !log_publish_later(entries)) {
    log_publish(entries);
    log_free_entries(entries);
  }
  if (!wait) return;
  SDL_sem *written = SDL_CreateSemaphore(0);
  if (written && janitor_queue_job(interrupt_post, written, -1, 0)) SDL_SemWaitTimeout(written, INTERRUPT_LOG_WAIT_MS);
}

static int interrupt_watch(void *) {
  int interrupts = 0;
  for (;;) {
    char byte;
    const ssize_t got = read(interrupt_pipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == 'q') return 0;
    if (++interrupts == 1) {
      log_info("Engine", "Interrupted (Ctrl+C): quitting. Press Ctrl+C again to end at once.");
      SDL_Event quit;
      SDL_zero(quit);
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      interrupt_publish_log(0);
    } else {
      log_error("Engine",
                "Interrupted again while quitting: ending at once with exit status %d. The game did not finish "
                "quitting; a tick that never returns keeps it from ever finishing.",
                INTERRUPT_EXIT_STATUS);
      interrupt_publish_log(1);
      _exit(INTERRUPT_EXIT_STATUS);
    }
  }
}

int interrupt_init(void) {
  if (pipe2(interrupt_pipe, O_CLOEXEC) != 0) {
    SDL_SetError("Couldn't make the interrupt pipe: %s", strerror(errno));
    return 0;
  }
  interrupt_thread = SDL_CreateThread(interrupt_watch, "interrupt", NULL);
  if (!interrupt_thread) {
    close(interrupt_pipe[0]);
    close(interrupt_pipe[1]);
    interrupt_pipe[0] = interrupt_pipe[1] = -1;
    return 0;
  }
  // In place of SDL's own handler, which can only ask for a quit. A shell
  // that started the program in the background without job control had it
  // ignore SIGINT, and so it stays.
  struct sigaction previous;
  if (sigaction(SIGINT, NULL, &previous) == 0 && previous.sa_handler == SIG_IGN) {
    interrupt_quit();
    return 1;
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = interrupt_handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &action, NULL) != 0) {
    SDL_SetError("Couldn't handle SIGINT: %s", strerror(errno));
    interrupt_quit();
    return 0;
  }
  interrupt_installed = 1;
  return 1;
}

void interrupt_quit(void) {
  if (interrupt_pipe[1] < 0) return;
  if (interrupt_installed) signal(SIGINT, SIG_DFL);
  interrupt_installed = 0;
  const char byte = 'q';
  const ssize_t written = write(interrupt_pipe[1], &byte, 1);
  (void)written;
  if (interrupt_thread) SDL_WaitThread(interrupt_thread, NULL);
  interrupt_thread = NULL;
  close(interrupt_pipe[0]);
  close(interrupt_pipe[1]);
  interrupt_pipe[0] = interrupt_pipe[1] = -1;
}
