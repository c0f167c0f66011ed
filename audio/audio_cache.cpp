#include "audio/audio_cache.h"

#include <SDL.h>

#include "audio/audio_al.h"
#include "audio/audio_decode.h"
#include "audio/audio_log.h"

static AudioBufferCacheEntry *cache_head = NULL;

AudioBufferCacheEntry *audio_cache_find(const char *path) {
  if (!path) return NULL;
  for (AudioBufferCacheEntry *entry = cache_head; entry; entry = entry->next) {
    if (SDL_strcmp(entry->path, path) == 0) return entry;
  }
  return NULL;
}

AudioBufferCacheEntry *audio_cache_get(const char *path) {
  if (!path) {
    AUDIO_LOG(LOG_ERROR, "get_buffer failed!");
    return NULL;
  }
  AudioBufferCacheEntry *found = audio_cache_find(path);
  if (found) return found;

  AUDIO_LOG(LOG_DEBUG, "Load new audio file: %s", path);
  AudioDecoded decoded;
  if (!audio_decode_file(path, audio_al_float32(), &decoded)) {
    AUDIO_LOG(LOG_ERROR, "get_buffer failed! (%s)", path);
    return NULL;
  }
  AudioBufferCacheEntry *entry = (AudioBufferCacheEntry *)SDL_calloc(1, sizeof(*entry));
  char *copy = SDL_strdup(path);
  ALuint buffer = 0;
  const int filled = entry && copy && audio_al_gen_buffers(1, &buffer) &&
                     audio_al_buffer_data(buffer, audio_al_format(decoded.bits, decoded.channels), decoded.data,
                                          decoded.size, decoded.frequency);
  if (!filled) {
    if (buffer) alDeleteBuffers(1, &buffer);
    SDL_free(copy);
    SDL_free(entry);
    audio_decoded_free(&decoded);
    AUDIO_LOG(LOG_ERROR, "get_buffer failed! (%s)", path);
    return NULL;
  }
  entry->path = copy;
  entry->buffer = buffer;
  entry->size = decoded.size;
  entry->bits = decoded.bits;
  entry->channels = decoded.channels;
  entry->frequency = decoded.frequency;
  entry->next = cache_head;
  cache_head = entry;
  audio_decoded_free(&decoded);
  return entry;
}

void audio_cache_clear(void) {
  while (cache_head) {
    AudioBufferCacheEntry *entry = cache_head;
    cache_head = entry->next;
    alDeleteBuffers(1, &entry->buffer);
    SDL_free(entry->path);
    SDL_free(entry);
  }
}

float audio_cache_duration(const AudioBufferCacheEntry *entry) {
  const size_t frame = (size_t)(entry->bits / 8) * entry->channels;
  if (frame == 0 || entry->frequency == 0) return 0.0f;
  return (float)(entry->size / frame) / (float)entry->frequency;
}
