#pragma once
// Failure reports of the audio engine. The OpenAL implementation here has no
// trace extension, so what the engine would tell its trace becomes log lines
// under "Audio". A game can repeat a failing request every step, so each call
// site is limited: at most AUDIO_LOG_BURST lines within AUDIO_LOG_WINDOW_MS,
// then silence until the window ends. What was left out is said once: by the
// site's next line after the window, else by audio_log_flush once the window
// has ended (each step) or at quit, as the last line left out with the count
// of the others. The limits with lines left out are kept on a short list, so
// that a flush with nothing to say costs one test.
//
// Threads: a site's counter is plain data; only the thread that owns the
// audio engine logs through it (never SDL's audio thread) and flushes.
#include <cstdint>

#include "services/log.h"

#define AUDIO_LOG_SUBSYSTEM "Audio"
#define AUDIO_LOG_BURST 5u
#define AUDIO_LOG_WINDOW_MS 10000u

struct AudioLogLimit {
  uint64_t window_start;  // SDL milliseconds; 0 before the first line
  uint32_t written;       // lines written in this window
  uint32_t dropped;       // lines left out and not yet said
  uint32_t listed;        // 1 while on the list of limits with lines left out
  LogLevel level;         // of the last line left out
  char last[256];         // the last line left out
  AudioLogLimit *next;    // on that list
};

// One line at level through limit (a per-site static); dropped past the burst.
void audio_log_limited(AudioLogLimit *limit, LogLevel level, SDL_PRINTF_FORMAT_STRING const char *fmt, ...)
    SDL_PRINTF_VARARG_FUNC(3);
// Says what was left out in every window ended by now (SDL milliseconds; UINT64_MAX at
// quit: every window).
void audio_log_flush(uint64_t now);

// A rate-limited line with a counter of its own at the call site.
#define AUDIO_LOG(level, ...)                              \
  do {                                                     \
    static AudioLogLimit audio_log_site_limit_;            \
    audio_log_limited(&audio_log_site_limit_, level, __VA_ARGS__); \
  } while (0)
