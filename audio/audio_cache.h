#pragma once
// The decoded-buffer cache: each sound file is decoded once into an OpenAL
// buffer, found again by its exact path and shared by every source that
// plays it. Entries live until audio_cache_clear (at audio_quit), whatever
// their reference count. A file that could not be decoded or put into a
// buffer is not cached, so the next request for its path tries again.
// Thread: the one that owns the audio engine.
#include <AL/al.h>

#include <cstddef>
#include <cstdint>

struct AudioBufferCacheEntry {
  char *path;          // own copy
  ALuint buffer;       // never 0 in a cached entry
  uint32_t references; // sources that play it now
  size_t size;         // bytes of sample data
  uint32_t bits;       // 8, 16 or 32
  uint32_t channels;
  uint32_t frequency;
  AudioBufferCacheEntry *next;
};

// The entry for path: the cached one, else a newly decoded one pushed at the head; NULL
// when path is NULL or no decoder, allocation or buffer works (reason logged).
AudioBufferCacheEntry *audio_cache_get(const char *path);
// The cached entry for path without decoding; NULL when none.
AudioBufferCacheEntry *audio_cache_find(const char *path);
// Deletes every entry's buffer and frees the entries.
void audio_cache_clear(void);
// Seconds of sound in an entry: frames / frequency; 0 for an empty format.
float audio_cache_duration(const AudioBufferCacheEntry *entry);
