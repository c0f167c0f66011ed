/*
 * Queues log messages from any thread in one mutex-guarded list, then turns each detached list
 * into formatted lines for a size-capped log file and for standard output. The per-level functions
 * test the threshold and format; hvx_log_write copies the text into one allocation and appends it
 * with a tick stamp. log_init must come first, since every message is dropped before it. Until
 * log_ready the queue keeps whatever arrives; log_ready binds the log.* cvars, opens the file and
 * drops queued entries the new level and filters reject. log_get_entries detaches the queue for
 * log_publish or log_publish_later.
 */
#include "services/log.h"

#include <SDL.h>
#include <physfs.h>

#include <stdarg.h>
#include <string.h>
#include <unistd.h>

#include "services/cvar.h"
#include "services/fileutil.h"
#include "services/janitor.h"

#ifndef HALVANE_GIT_HASH
#define HALVANE_GIT_HASH "unknown"
#endif

// Per-counter cap for log_limited: the message that brings the counter to this value is followed
// by LOG_LIMIT_NOTICE, and nothing more goes out through that counter.
#define LOG_LIMIT 30

static const char LOG_LIMIT_NOTICE[] = "(Too many logs entries like this, not logging it again.)";

// Set by a successful log_init and cleared by log_quit; while 0, hvx_log_write drops every
// message.
static int log_initialised = 0;
// 0 until log_ready: before that hvx_log_write keeps each entry whatever its level and subsystem,
// so start-up messages survive until the real level and filters are known.
static int log_is_ready = 0;
// LOG_DEBUG until log_ready parses log.level, so log_spam calls are dropped even before the queue
// starts filtering.
static uint32_t log_threshold = LOG_DEBUG;
static char **log_filters = NULL;  // owned copies, compared ignoring case
static int log_filter_count = 0;
// Queue waiting to be published, oldest first; both ends are NULL together when it is empty, and
// both change only under log_mutex.
static LogEntry *log_head = NULL;
static LogEntry *log_tail = NULL;
static SDL_mutex *log_mutex = NULL;  // SDL's mutexes are recursive: log_limited queues while holding it
static PHYSFS_File *log_file = NULL;
// Bytes written to the log file in this run and the most it may take: a
// source of endless lines (a peer posting to the development server) must
// not fill the disk.
static uint64_t log_file_written = 0;
static uint64_t log_file_limit = LOG_FILE_LIMIT;
static FILE *log_output = NULL;  // NULL: stdout

// Bound to the log.* cvars once log_ready registers them; the values here
// only matter to lines published before that (a start-up that failed early).
static char *log_cvar_filename = NULL;
static char *log_cvar_level = NULL;
static char *log_cvar_filter_subsystems = NULL;
// Booleans are uint32_t because that is the storage the bool cvars are registered with, and
// log_current_format reads them with cvar_read_u32.
static uint32_t log_cvar_stdout = 1;
static uint32_t log_cvar_timing = 1;
static uint32_t log_cvar_level_char = 1;
static uint32_t log_cvar_subsystem = 1;
static uint32_t log_cvar_stdout_color = 0;

struct LogLevelInfo {
  uint32_t level;
  const char *name;
  char character;
  int color;
};

// Ordered by rising level, which is also the order log_level_choices lists the names in. The
// colour is the parameter log_publish_with puts in the terminal escape sequence; 0 leaves the line
// uncoloured.
static const LogLevelInfo log_levels[] = {
    {LOG_SPAM, "spam", '.', 90},       {LOG_DEBUG, "debug", '?', 92},           {LOG_INFO, "info", '-', 97},
    {LOG_WARN, "warn", '#', 93},       {LOG_ERROR, "error", '!', 91},           {LOG_UNFILTERED, "unfiltered", '*', 96},
    {LOG_NOTHING, "nothing", '?', 0},
};

// Linear search over the seven rows; NULL for a level not in the table, which each accessor below
// maps to its fallback (NULL name, '?', no colour).
static const LogLevelInfo *log_level_info(uint32_t level) {
  for (const LogLevelInfo &info : log_levels) {
    if (info.level == level) return &info;
  }
  return NULL;
}

const char *log_level_name(uint32_t level) {
  const LogLevelInfo *info = log_level_info(level);
  return info ? info->name : NULL;
}

char log_level_char(uint32_t level) {
  const LogLevelInfo *info = log_level_info(level);
  return info ? info->character : '?';
}

int log_level_color(uint32_t level) {
  const LogLevelInfo *info = log_level_info(level);
  return info ? info->color : 0;
}

void log_set_output(FILE *stream) { log_output = stream; }

// Before log_init there is no mutex, and nothing to guard either.
static void log_lock(void) {
  if (log_mutex) SDL_LockMutex(log_mutex);
}

static void log_unlock(void) {
  if (log_mutex) SDL_UnlockMutex(log_mutex);
}

// Measure, allocate, format: NULL when memory runs out or the text changed
// length between the two passes.
static char *log_vformat(const char *fmt, va_list ap) {
  va_list measure;
  // The first vsnprintf consumes its va_list, so measuring works on a copy and ap stays usable for
  // the real pass.
  va_copy(measure, ap);
  // With a NULL buffer and size 0 this returns the length without the terminator; e.g. "%s!" with
  // "hi" gives 3, so 4 bytes are allocated.
  int length = SDL_vsnprintf(NULL, 0, fmt, measure);
  va_end(measure);
  if (length < 0) return NULL;
  char *text = (char *)SDL_malloc((size_t)length + 1);
  if (!text) return NULL;
  if (SDL_vsnprintf(text, (size_t)length + 1, fmt, ap) != length) {
    SDL_free(text);
    return NULL;
  }
  return text;
}

static char *log_format(const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(1);
static char *log_format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char *text = log_vformat(fmt, ap);
  va_end(ap);
  return text;
}

// hvx_log_write makes its own copy, so the temporary is freed at once; a failed format silently
// drops the message.
static void log_vwrite(const char *subsystem, uint32_t level, const char *fmt, va_list ap) {
  char *text = log_vformat(fmt, ap);
  if (!text) return;
  hvx_log_write(subsystem, level, text);
  SDL_free(text);
}

static int log_is_filtered(const char *subsystem) {
  for (int i = 0; i < log_filter_count; i++) {
    if (SDL_strcasecmp(log_filters[i], subsystem) == 0) return 1;
  }
  return 0;
}

static int log_drops(const char *subsystem, uint32_t level) {
  return level < log_threshold || log_is_filtered(subsystem ? subsystem : "???");
}

static void log_free_filters(void) {
  for (int i = 0; i < log_filter_count; i++) SDL_free(log_filters[i]);
  SDL_free(log_filters);
  log_filters = NULL;
  log_filter_count = 0;
}

void hvx_log_write(const char *subsystem, uint32_t level, const char *text) {
  if (!log_initialised) return;
  // Before log_ready nothing is dropped here; afterwards the per-level threshold test is repeated,
  // with the subsystem filters added.
  if (log_is_ready && log_drops(subsystem, level)) return;

  if (!subsystem) subsystem = "???";
  if (!text) text = "(null)";
  const size_t subsystem_size = SDL_strlen(subsystem) + 1;
  const size_t text_size = SDL_strlen(text) + 1;
  // Layout: LogEntry header, then the subsystem bytes, then the text bytes, each with its
  // terminator; one SDL_free of the entry releases all three, which log_free_entries and log_ready
  // rely on.
  LogEntry *entry = (LogEntry *)SDL_malloc(sizeof(LogEntry) + subsystem_size + text_size);
  if (!entry) return;
  char *strings = (char *)(entry + 1);
  SDL_memcpy(strings, subsystem, subsystem_size);
  SDL_memcpy(strings + subsystem_size, text, text_size);
  entry->level = level;
  entry->subsystem = strings;
  entry->text = strings + subsystem_size;
  entry->next = NULL;

  log_lock();
  // Stamped inside the lock, so list order and tick order agree.
  entry->ticks = SDL_GetTicks();
  if (log_tail) {
    log_tail->next = entry;
  } else {
    log_head = entry;
  }
  log_tail = entry;
  log_unlock();
}

// The threshold test comes before formatting, so a dropped message costs no allocation.
#define LOG_LEVEL_FUNCTION(function, level)                        \
  void function(const char *subsystem, const char *fmt, ...) {     \
    if ((uint32_t)(level) < log_threshold) return;                 \
    va_list ap;                                                    \
    va_start(ap, fmt);                                             \
    log_vwrite(subsystem, level, fmt, ap);                         \
    va_end(ap);                                                    \
  }

LOG_LEVEL_FUNCTION(log_spam, LOG_SPAM)
LOG_LEVEL_FUNCTION(log_debug, LOG_DEBUG)
LOG_LEVEL_FUNCTION(log_info, LOG_INFO)
LOG_LEVEL_FUNCTION(log_warn, LOG_WARN)
LOG_LEVEL_FUNCTION(log_error, LOG_ERROR)
LOG_LEVEL_FUNCTION(log_unfiltered, LOG_UNFILTERED)

void log_limited(uint32_t *counter, const char *subsystem, LogLevel level, const char *fmt, ...) {
  // The counter is spent even when the level is below the threshold, so suppressed calls use up
  // the allowance too.
  if (*counter >= LOG_LIMIT) return;
  (*counter)++;
  // e.g. with the counter at 29 this call makes it 30, so this message is the last and the notice
  // follows it.
  const int last = *counter == LOG_LIMIT;
  // Nothing may come between the last message and its notice.
  if (last) log_lock();
  if ((uint32_t)level >= log_threshold) {
    va_list ap;
    va_start(ap, fmt);
    log_vwrite(subsystem, level, fmt, ap);
    va_end(ap);
  }
  if (last) {
    // Same subsystem and level as the message, so after log_ready the notice is dropped by the
    // same rules.
    hvx_log_write(subsystem, level, LOG_LIMIT_NOTICE);
    log_unlock();
  }
}

void log_physfs_error(const char *fmt, ...) {
  // Read before formatting; in PhysicsFS reading the code also clears it.
  const char *reason = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
  va_list ap;
  va_start(ap, fmt);
  char *message = log_vformat(fmt, ap);
  va_end(ap);
  if (!message) return;
  char *text = log_format("%s (%s)", message, reason ? reason : "(null)");
  SDL_free(message);
  if (!text) return;
  // Goes straight to hvx_log_write: no threshold test before log_ready, and only hvx_log_write's
  // own test after it.
  hvx_log_write("Engine", LOG_ERROR, text);
  SDL_free(text);
}

int log_init(void) {
  // Puts every setting back to its pre-cvar value, so a log_init after log_quit starts from the
  // same state as the first.
  log_is_ready = 0;
  log_free_filters();
  log_threshold = LOG_DEBUG;
  log_head = log_tail = NULL;
  log_cvar_stdout = 1;
  log_cvar_timing = 1;
  log_cvar_level_char = 1;
  log_cvar_subsystem = 1;
  log_cvar_stdout_color = 0;

  // On failure log_initialised stays 0 and every message is dropped until a later log_init
  // succeeds.
  log_mutex = SDL_CreateMutex();
  if (!log_mutex) return 0;
  log_initialised = 1;

  int year, month, day, hour, minute, second;
  current_datetime(&year, &month, &day, &hour, &minute, &second);
  if (second > 59) second = 59;
  // The unfiltered level passes the LOG_DEBUG threshold, and survives log_ready unless log.level
  // is "nothing" or "Engine" is filtered.
  log_unfiltered("Engine", "Log started at %d/%d/%d %d:%d:%d", year, month, day, hour, minute, second);
  log_unfiltered("Engine", "This copy of the engine is git hash %s, built on %s, at %s", HALVANE_GIT_HASH, __DATE__,
                 __TIME__);
  log_unfiltered("Engine", "Platform: %s", SDL_GetPlatform());
  return 1;
}

// NULL when the name is not registered or not a string, so log_ready can ask for metadata that may
// not exist.
static const char *log_string_cvar(const char *name) {
  CvarType type;
  void *variable = cvar_get(name, &type, NULL);
  if (!variable || type != CVAR_TYPE_STRING) return NULL;
  return *(char **)variable;
}

// 1 only for a registered bool cvar holding non-zero; an unknown name reads as false.
static int log_bool_cvar(const char *name) {
  CvarType type;
  void *variable = cvar_get(name, &type, NULL);
  return variable && type == CVAR_TYPE_BOOL && *(uint32_t *)variable != 0;
}

static int log_register_cvars(const char *default_filename, int production) {
  // Production defaults to info level with standard output off, development to debug with it on;
  // colour defaults on only when stdout is a terminal.
  const char *default_level = production ? "info" : "debug";
  // The chain stops at the first failed registration; nothing here undoes the ones before it.
  return cvar_register_string("log.filename", "filename to write log data to", &log_cvar_filename, default_filename) &&
         cvar_register_string("log.level",
                              "One of [spam, debug, info, warn, error, unfiltered, nothing]. Filter out everything "
                              "less than.",
                              &log_cvar_level, default_level) &&
         cvar_register_string("log.filter_subsystems", "Comma-separated list of subsystems to ignore logging for",
                              &log_cvar_filter_subsystems, "") &&
         cvar_register_bool("log.stdout", "True if we should write logs to stdout", &log_cvar_stdout, !production) &&
         cvar_register_bool("log.timing", "True if we should include the timing in the log output", &log_cvar_timing,
                            1) &&
         cvar_register_bool("log.level_char",
                            "True if we should include the logging level character in the log output",
                            &log_cvar_level_char, 1) &&
         cvar_register_bool("log.subsystem", "True if we should include the subsystem name in the log output",
                            &log_cvar_subsystem, 1) &&
         cvar_register_bool("log.stdout_color", "True if we should colorize logs sent to stdout",
                            &log_cvar_stdout_color, isatty(fileno(stdout)) ? 1 : 0);
}

// The level names as a list to pick from: "'spam', 'debug', ... or 'nothing'".
static void log_level_choices(char *out, size_t size) {
  // Builds "'spam', 'debug', 'info', 'warn', 'error', 'unfiltered', or 'nothing'", 68 characters,
  // within the 128 bytes log_parse_level passes.
  const size_t count = SDL_arraysize(log_levels);
  out[0] = '\0';
  for (size_t i = 0; i < count; i++) {
    // Nothing before the first name, ", or " before the last, ", " between the others.
    const char *separator = i == 0 ? "" : i + 1 == count ? ", or " : ", ";
    const size_t used = SDL_strlen(out);
    SDL_snprintf(out + used, size - used, "%s'%s'", separator, log_levels[i].name);
  }
}

static uint32_t log_parse_level(const char *text, const char *default_level) {
  for (const LogLevelInfo &info : log_levels) {
    // Exact, case-sensitive match: "Info" is unknown and takes the default.
    if (text && SDL_strcmp(text, info.name) == 0) return info.level;
  }
  char choices[128];
  log_level_choices(choices, sizeof choices);
  log_error("Engine", "Cvar log.level value '%s' is unknown (try %s). Defaulting to '%s'.", text ? text : "", choices,
            default_level);
  // The fallback is derived from the default's name, so only "info" and "debug" map; log_ready
  // passes no other.
  return SDL_strcmp(default_level, "info") == 0 ? LOG_INFO : LOG_DEBUG;
}

// Comma-separated, spaces around each name ignored, empty and repeated
// names (ignoring case) skipped.
static int log_parse_filters(const char *text) {
  // An empty or missing list means no filters and counts as success.
  if (!text || !*text) return 1;
  char *copy = SDL_strdup(text);
  if (!copy) {
    SDL_OutOfMemory();
    return 0;
  }
  char *piece = copy;
  // e.g. " Render, ,render ,HTTP" keeps "Render" and "HTTP": the blank piece is skipped and
  // "render" matches "Render" ignoring case. Only spaces are trimmed.
  while (piece) {
    char *comma = SDL_strchr(piece, ',');
    if (comma) *comma = '\0';
    while (*piece == ' ') piece++;
    char *end = piece + SDL_strlen(piece);
    while (end > piece && end[-1] == ' ') *--end = '\0';
    if (*piece && !log_is_filtered(piece)) {
      char *name = SDL_strdup(piece);
      char **grown = (char **)SDL_realloc(log_filters, sizeof(char *) * (size_t)(log_filter_count + 1));
      if (!name || !grown) {
        SDL_free(name);
        // A grown array is kept even when the name failed, so log_filters stays valid and the
        // names added so far remain for log_free_filters.
        if (grown) log_filters = grown;
        SDL_free(copy);
        SDL_OutOfMemory();
        return 0;
      }
      log_filters = grown;
      log_filters[log_filter_count++] = name;
    }
    piece = comma ? comma + 1 : NULL;
  }
  SDL_free(copy);
  return 1;
}

static void log_open_file(const char *filename) {
  // No file when the name is empty or PhysicsFS is not initialised; lines still reach standard
  // output.
  if (!filename || !*filename || !PHYSFS_isInit()) return;
  // A bare name goes into the logs directory, e.g. "hello-SDL.log" becomes "logs/hello-SDL.log"; a
  // name with a slash is used as given.
  char *path = SDL_strchr(filename, '/') ? SDL_strdup(filename) : log_format("logs/%s", filename);
  if (!path) return;
  log_file = PHYSFS_openWrite(path);
  // The byte count starts over with each file opened.
  log_file_written = 0;
  if (!log_file) {
    log_physfs_error("Failed to open logfile '%s'", path);
    log_error("Engine", "Continuing on without log file, hoping this log info is going elsewhere, too.");
  }
  SDL_free(path);
}

int log_ready(void) {
  const char *gameid = log_string_cvar("game_metadata.gameid");
  // Start-up registers the metadata first; a log used without it still
  // gets the name a game without metadata would have.
  char *default_filename = log_format("%s.log", gameid ? gameid : "hello-SDL");
  if (!default_filename) {
    SDL_OutOfMemory();
    return 0;
  }
  // Decides the defaults of log.level and log.stdout, and the fallback log_parse_level uses.
  const int production = log_bool_cvar("game_metadata.deployment");
  const int registered = log_register_cvars(default_filename, production);
  SDL_free(default_filename);
  if (!registered) return 0;
  cvar_lock("log.filename");
  cvar_lock("log.level");
  cvar_lock("log.filter_subsystems");

  log_threshold = log_parse_level(log_cvar_level, production ? "info" : "debug");

  // Old filters go first, so a second log_ready replaces the list rather than adding to it.
  log_free_filters();
  if (!log_parse_filters(log_cvar_filter_subsystems)) return 0;

  if (log_file) {
    PHYSFS_close(log_file);
    log_file = NULL;
  }
  log_open_file(log_cvar_filename);

  // What was kept before now meets the rules every later message meets.
  log_lock();
  log_is_ready = 1;
  // link points at the pointer holding the current entry, so a dropped entry is unlinked by
  // rewriting it, with no special case for the head.
  LogEntry **link = &log_head;
  log_tail = NULL;
  while (*link) {
    LogEntry *entry = *link;
    if (log_drops(entry->subsystem, entry->level)) {
      *link = entry->next;
      SDL_free(entry);
    } else {
      // log_tail ends at the last kept entry, or NULL when none are kept.
      log_tail = entry;
      link = &entry->next;
    }
  }
  log_unlock();
  return 1;
}

LogEntry *log_get_entries(void) {
  log_lock();
  // The caller now owns the list and frees it with log_free_entries; later messages start a fresh
  // queue.
  LogEntry *list = log_head;
  log_head = log_tail = NULL;
  log_unlock();
  return list;
}

void log_free_entries(LogEntry *list) {
  while (list) {
    LogEntry *next = list->next;
    SDL_free(list);
    list = next;
  }
}

static void log_write_file(const char *line) {
  const PHYSFS_sint64 length = (PHYSFS_sint64)SDL_strlen(line);
  // The newline counts too: with a limit of 100 and 90 bytes written, a 9-byte line fits exactly
  // (90+9+1=100) and any later line closes the file.
  if (log_file_written + (uint64_t)length + 1 > log_file_limit) {
    char *notice = log_format("The log file reached its limit of %llu bytes; later lines go to standard output only.",
                              (unsigned long long)log_file_limit);
    if (notice) PHYSFS_writeBytes(log_file, notice, (PHYSFS_uint64)SDL_strlen(notice));
    PHYSFS_writeBytes(log_file, "\n", 1);
    PHYSFS_close(log_file);
    log_file = NULL;
    // Queued for the next publication, which reaches standard output and the console.
    if (notice) log_warn("Engine", "%s", notice);
    SDL_free(notice);
    return;
  }
  // Counted only when both the line and its newline went out whole.
  if (PHYSFS_writeBytes(log_file, line, (PHYSFS_uint64)length) == length && PHYSFS_writeBytes(log_file, "\n", 1) == 1) {
    log_file_written += (uint64_t)length + 1;
    return;
  }
  // Forgotten before the report is queued, so nothing writes to it again.
  PHYSFS_File *file = log_file;
  log_file = NULL;
  log_physfs_error("Failed to write log file! Giving up on further logging to this file.");
  PHYSFS_close(file);
}

// The switches of the line format and of standard output, as one batch is
// written with them.
struct LogFormat {
  uint32_t to_stdout, timing, level_char, subsystem, stdout_color;
};

// The simulation thread sets the switches while a janitor worker writes:
// read them atomically (cvar.h) and hand the worker a copy.
static LogFormat log_current_format(void) {
  LogFormat format;
  format.to_stdout = cvar_read_u32(&log_cvar_stdout);
  format.timing = cvar_read_u32(&log_cvar_timing);
  format.level_char = cvar_read_u32(&log_cvar_level_char);
  format.subsystem = cvar_read_u32(&log_cvar_subsystem);
  format.stdout_color = cvar_read_u32(&log_cvar_stdout_color);
  return format;
}

static void log_publish_with(const LogEntry *list, const LogFormat *format) {
  // Resolved once per batch, so log_set_output takes effect at the next batch.
  FILE *out = log_output ? log_output : stdout;
  for (const LogEntry *entry = list; entry; entry = entry->next) {
    // The empty initialiser zero-fills the array, so the third byte is already the terminator.
    char level_char[3] = "";
    if (format->level_char) {
      level_char[0] = log_level_char(entry->level);
      level_char[1] = ' ';
    }
    char timing[32] = "";
    // Whole seconds, zero-padded to six digits: 83500 ticks print as "000083 ".
    if (format->timing) SDL_snprintf(timing, sizeof(timing), "%.6u ", (unsigned int)(entry->ticks / 1000));
    const int subsystem = format->subsystem != 0;
    // With every switch on, e.g. "- 000083 [Engine] Log started ...".
    char *line = log_format("%s%s%s%s%s%s", level_char, timing, subsystem ? "[" : "", subsystem ? entry->subsystem : "",
                            subsystem ? "] " : "", entry->text);
    if (!line) continue;

    if (log_file) log_write_file(line);

    if (format->to_stdout) {
      const int color = log_level_color(entry->level);
      // Colour needs both the switch and a non-zero code; otherwise the plain line is printed.
      if (format->stdout_color && color) {
        fprintf(out, "\033[%dm%s\033[m\n", color, line);
      } else {
        fprintf(out, "%s\n", line);
      }
      fflush(out);
    }
    SDL_free(line);
  }
}

void log_publish(const LogEntry *list) {
  // Reads the cvars now, on the calling thread.
  const LogFormat format = log_current_format();
  log_publish_with(list, &format);
}

// Reads the format switches when it runs, on whatever thread runs it, unlike log_publish_later,
// which copies them at hand-over.
void log_publish_job(void *list) {
  log_publish((const LogEntry *)list);
  log_free_entries((LogEntry *)list);
}

// A detached list and the format it was detached with.
struct LogBatch {
  LogFormat format;
  LogEntry *entries;
};

// Owns the batch and its entries and frees both after writing.
static void log_publish_batch_job(void *arg) {
  LogBatch *batch = (LogBatch *)arg;
  log_publish_with(batch->entries, &batch->format);
  log_free_entries(batch->entries);
  SDL_free(batch);
}

int log_publish_later(LogEntry *list) {
  LogBatch *batch = (LogBatch *)SDL_malloc(sizeof(LogBatch));
  if (!batch) {
    SDL_OutOfMemory();
    return 0;
  }
  batch->format = log_current_format();
  batch->entries = list;
  // On refusal only the wrapper is freed; the list stays the caller's.
  if (janitor_queue_job(log_publish_batch_job, batch, -1, 0)) return 1;
  SDL_free(batch);
  return 0;
}

// Compared with log_file_written at the next line; the bytes already counted are kept.
void log_set_file_limit(uint64_t bytes) { log_file_limit = bytes; }

void log_quit(void) {
  if (!log_initialised) return;
  // Queued like any message, so the drain below writes it.
  log_unfiltered("Engine", "Logging shutting down");
  // Publishing can queue one more line (a failed file write); that one
  // still reaches standard output.
  LogEntry *list;
  while ((list = log_get_entries()) != NULL) {
    log_publish(list);
    log_free_entries(list);
  }
  // Closed only after the drain, so the last lines still reach it.
  if (log_file) {
    PHYSFS_close(log_file);
    log_file = NULL;
  }
  // log_lock skips a NULL mutex, and with log_initialised cleared later messages are dropped
  // before any lock.
  SDL_DestroyMutex(log_mutex);
  log_mutex = NULL;
  log_initialised = 0;
  log_is_ready = 0;
  log_free_filters();
  log_threshold = LOG_DEBUG;
}
