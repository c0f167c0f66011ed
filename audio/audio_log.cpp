#include "audio/audio_log.h"

#include <SDL.h>

#include <cstdarg>

void audio_log_limited(AudioLogLimit *limit, LogLevel level, const char *fmt, ...) {
  const uint64_t now = SDL_GetTicks64();
  uint32_t dropped = 0;
  if (limit->window_start == 0 || now - limit->window_start >= AUDIO_LOG_WINDOW_MS) {
    dropped = limit->dropped;
    limit->window_start = now ? now : 1;
    limit->written = 0;
    limit->dropped = 0;
  }
  if (limit->written >= AUDIO_LOG_BURST) {
    limit->dropped++;
    return;
  }
  limit->written++;
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  SDL_vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  char line[600];
  if (dropped) {
    SDL_snprintf(line, sizeof(line), "%s (%u like it left out)", text, (unsigned)dropped);
  } else {
    SDL_strlcpy(line, text, sizeof(line));
  }
  switch (level) {
    case LOG_SPAM: log_spam(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
    case LOG_DEBUG: log_debug(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
    case LOG_INFO: log_info(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
    case LOG_WARN: log_warn(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
    default: log_error(AUDIO_LOG_SUBSYSTEM, "%s", line); break;
  }
}
