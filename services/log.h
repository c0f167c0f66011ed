#pragma once
// The program's one log. Any thread queues a message with a level and a
// subsystem name ("Engine", "Render", "HTTP", "HTTPServer", "Game"); the
// simulation step detaches the queue once per step and a janitor worker
// writes the lines to the log file and to standard output. Until
// log_ready() every message is kept; it is filtered again then, by the
// log.* cvars.
//
// Threads: any thread may queue (the mutex guards the queue). Level and
// filters change only in log_ready, on the main thread before other threads
// log. The format switches may be set by the simulation thread at any time;
// a list handed to log_publish_later is written with a copy of them taken
// when it was handed over, so the worker that writes never reads the cvars.
#include <SDL.h>
#include <stdint.h>
#include <stdio.h>

enum LogLevel : uint32_t {
  LOG_SPAM = 0,
  LOG_DEBUG,
  LOG_INFO,
  LOG_WARN,
  LOG_ERROR,
  LOG_UNFILTERED = 0x7FFFFFFE,
  LOG_NOTHING = 0x7FFFFFFF  // only a threshold: nothing is logged at it
};

// The most the log file takes in one run (64 MiB); later lines reach
// standard output only.
#define LOG_FILE_LIMIT (64ull * 1024 * 1024)

// One queued message: header and both texts in a single allocation.
struct LogEntry {
  uint32_t level;
  uint32_t ticks;         // SDL milliseconds when queued
  const char *subsystem;  // points into the same allocation
  const char *text;       // points into the same allocation
  LogEntry *next;
};

// Start and stop.
int log_init(void);   // reset, create the mutex (0 when that fails), write the banner; 1
int log_ready(void);  // register the log.* cvars, apply level and filters, open the log file, re-filter the queue; 0 on failed registration or no memory
void log_quit(void);  // queue "Logging shutting down", publish what is queued, close the file; later messages are dropped

// Messages; dropped at once when the level is below the threshold.
void log_spam(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_debug(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_info(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_warn(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_error(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_unfiltered(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
// At most 30 messages per caller-owned counter (start it at 0); the 30th is followed by a notice, then silence.
void log_limited(uint32_t *counter, const char *subsystem, LogLevel level, SDL_PRINTF_FORMAT_STRING const char *fmt, ...)
    SDL_PRINTF_VARARG_FUNC(4);
// Error under "Engine" with " (" + PhysicsFS's text for its last error + ")" appended; no threshold test.
void log_physfs_error(SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(1);
// Queue one finished text (NULL subsystem is "???", NULL text "(null)").
void hvx_log_write(const char *subsystem, uint32_t level, const char *text);

// The queue and its output.
LogEntry *log_get_entries(void);          // detach the whole queue, oldest first; NULL when empty
void log_publish(const LogEntry *list);   // write the lines to the log file and (log.stdout) standard output
void log_free_entries(LogEntry *list);    // free a detached list
void log_publish_job(void *list);         // janitor job: log_publish, then log_free_entries
// Queue the writing of a detached list on the last janitor worker, with the format switches
// (log.stdout, log.timing, log.level_char, log.subsystem, log.stdout_color) as they are now:
// a switch set afterwards applies to later lists only. 0 when refused: the list stays the caller's.
int log_publish_later(LogEntry *list);

// Per level: its log.level name ("spam" .. "unfiltered", "nothing"), line character ('?' for
// unknown levels) and terminal colour code (0: none).
const char *log_level_name(uint32_t level);
char log_level_char(uint32_t level);
int log_level_color(uint32_t level);

// The stream behind "standard output" for log lines; NULL restores stdout. For tests.
void log_set_output(FILE *stream);
// The most the log file may take in one run (LOG_FILE_LIMIT unless set): the
// line that would pass it is replaced by a notice and the file is closed,
// while standard output goes on. For tests.
void log_set_file_limit(uint64_t bytes);
