#include "audio/audio_log.h"

#include <SDL.h>

#include <cstdarg>

// The limits with lines left out and not yet said (some of them may have said theirs
// since, with a line after their window; the flush drops those from the list).
static AudioLogLimit *left_out_head = NULL;

static void audio_log_write(LogLevel level, const char *line) {
  switch (level) {
    case LOG_SPAM: log_spam(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
    case LOG_DEBUG: log_debug(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
    case LOG_INFO: log_info(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
    case LOG_WARN: log_warn(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
    default: log_error(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
  }
}

// text, then how many like it were left out besides it.
static void audio_log_with_count(LogLevel level, const char *text, uint32_t dropped) {
  if (!dropped) {
    audio_log_write(level, text);
    return;
  }
  char line[600];
  SDL_snprintf(line, sizeof(line), "%s (%u like it left out)", text, (unsigned)dropped);
  audio_log_write(level, line);
}

void audio_log_limited(AudioLogLimit *limit, LogLevel level, const char *fmt, ...) {
  const uint64_t now = SDL_GetTicks64();
  uint32_t dropped = 0;
  if (limit->window_start == 0 || now - limit->window_start >= AUDIO_LOG_WINDOW_MS) {
    dropped = limit->dropped;
    limit->window_start = now ? now : 1;
    limit->written = 0;
    limit->dropped = 0;
  }
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  SDL_vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  if (limit->written >= AUDIO_LOG_BURST) {
    limit->dropped++;
    limit->level = level;
    SDL_strlcpy(limit->last, text, sizeof(limit->last));
    if (!limit->listed) {
      limit->listed = 1;
      limit->next = left_out_head;
      left_out_head = limit;
    }
    return;
  }
  limit->written++;
  audio_log_with_count(level, text, dropped);
}

void audio_log_flush(uint64_t now) {
  AudioLogLimit **link = &left_out_head;
  while (*link) {
    AudioLogLimit *limit = *link;
    if (limit->dropped && now < limit->window_start + AUDIO_LOG_WINDOW_MS) {
      link = &limit->next;
      continue;
    }
    *link = limit->next;
    limit->next = NULL;
    limit->listed = 0;
    if (limit->dropped) {
      // The last line left out stands for itself; the count is of the others.
      audio_log_with_count(limit->level, limit->last, limit->dropped - 1);
      limit->dropped = 0;
    }
  }
}
