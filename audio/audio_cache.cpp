#include "audio/audio_cache.h"

#include <SDL.h>

#include "audio/audio_al.h"
#include "audio/audio_decode.h"
#include "audio/audio_file.h"
#include "audio/audio_log.h"

static AudioBufferCacheEntry *cache_head = NULL;

// Said once per file, where its finished decode is taken (decoders do not log).
#define AUDIO_CACHE_DAMAGED "Damaged audio file: what does not decode is skipped. (%s)"

AudioBufferCacheEntry *audio_cache_find(const char *path) {
  if (!path) return NULL;
  for (AudioBufferCacheEntry *entry = cache_head; entry; entry = entry->next) {
    if (SDL_strcmp(entry->path, path) == 0) return entry;
  }
  return NULL;
}

// One background decode: what the thread needs and what it leaves. The
// thread also puts the samples into the buffer, so that the step that finds
// the decode ended only attaches it, whatever the song's length.
struct AudioCacheDecode {
  AudioFile file;        // opened by the engine's thread, closed by this one
  unsigned char *bytes;  // the file when the probe read it, else the thread reads it; the thread frees it
  int float32;
  ALuint buffer;  // made by the engine's thread, filled by this one
  SDL_Thread *thread;
  SDL_atomic_t done;  // set by the thread once everything below is final
  int decoded;        // 1 when the file decoded
  int filled;         // 1 when its samples were handed to the buffer
  AudioDecoded result;  // the format and size of what decoded (the samples are freed)
};

static size_t background_bytes = AUDIO_CACHE_BACKGROUND_BYTES;

void audio_cache_set_background_bytes(size_t bytes) {
  background_bytes = bytes ? bytes : AUDIO_CACHE_BACKGROUND_BYTES;
}

static int audio_cache_decode_thread(void *arg) {
  AudioCacheDecode *decode = (AudioCacheDecode *)arg;
  if (!decode->bytes) decode->bytes = audio_file_read_all(&decode->file, NULL);
  audio_file_close(&decode->file);
  AudioDecoded *result = &decode->result;
  decode->decoded = audio_decode_compressed(decode->bytes, decode->file.size, decode->float32, result);
  SDL_free(decode->bytes);
  decode->bytes = NULL;
  if (decode->decoded) {
    decode->filled = audio_al_fill_in_slices(decode->buffer, audio_al_format(result->bits, result->channels),
                                             result->data, result->size, result->frequency,
                                             (size_t)(result->bits / 8) * result->channels);
    SDL_free(result->data);
    result->data = NULL;
  }
  SDL_AtomicSet(&decode->done, 1);
  return 0;
}

// The log line of a file no decoder takes, with what is wrong with it.
static void audio_cache_log_unsupported(const char *path, const char *why) {
  AUDIO_LOG(LOG_WARN, "Unsupported or corrupted audio file. (%s: %s)", path, why);
}

static void audio_cache_log_loaded(const char *path, AudioFileKind kind) {
  static const char *const names[] = {"", "a .wav", "an .ogg", "an .mp3"};
  if (kind > AUDIO_FILE_NONE && kind <= AUDIO_FILE_MP3) AUDIO_LOG(LOG_DEBUG, "Loaded %s file: %s", names[kind], path);
}

// Decoding threads that have not ended yet. Counted from the jobs, not kept: a job whose
// sources have all stopped may never be collected, and must not hold its place.
static int audio_cache_decodes_running(void) {
  int running = 0;
  for (AudioBufferCacheEntry *entry = cache_head; entry; entry = entry->next) {
    running += entry->decode && entry->decode->thread && !SDL_AtomicGet(&entry->decode->done);
  }
  return running;
}

// Starts a job's thread when fewer than AUDIO_CACHE_MAX_DECODES run; 1 when it runs.
static int audio_cache_run_decode(AudioCacheDecode *decode) {
  if (audio_cache_decodes_running() >= AUDIO_CACHE_MAX_DECODES) return 0;
  decode->thread = SDL_CreateThread(audio_cache_decode_thread, "audio_decode", decode);
  return decode->thread != NULL;
}

// Probes entry's file and gives it a decoding job, the entry telling
// meanwhile what the probe found; the job's thread starts now, or once a
// thread has ended when AUDIO_CACHE_MAX_DECODES already run (a song is never
// decoded in the step). 1 when the job is there (it has taken the file over);
// 0 when the file is not one for a thread (WAV data only needs reading; data
// no compressed decoder knows by its first bytes is refused by the decoders
// at once), or no thread could be had; -1 when no decoder takes it (logged).
static int audio_cache_start_decode(AudioBufferCacheEntry *entry, AudioFile *file) {
  if (file->kind == AUDIO_FILE_NONE || file->size < background_bytes) return 0;
  unsigned char *bytes = NULL;
  const int float32 = audio_al_float32();
  AudioProbe probe;
  if (!audio_probe_opened(file, float32, &probe, &bytes)) {
    audio_cache_log_unsupported(entry->path, AUDIO_DECODE_NO_DECODER);
    return -1;
  }
  AudioCacheDecode *decode = (AudioCacheDecode *)SDL_calloc(1, sizeof(*decode));
  const int queued = decode && audio_cache_decodes_running() >= AUDIO_CACHE_MAX_DECODES;
  if (decode) {
    decode->file = *file;
    decode->bytes = bytes;
    decode->float32 = float32;
  }
  if (!decode || !audio_al_gen_buffers(1, &decode->buffer) || (!queued && !audio_cache_run_decode(decode))) {
    SDL_free(bytes);
    if (decode && decode->buffer) alDeleteBuffers(1, &decode->buffer);
    SDL_free(decode);
    return 0;
  }
  file->handle = NULL;  // the job's now
  entry->decode = decode;
  entry->bits = probe.bits;
  entry->channels = probe.channels;
  entry->frequency = probe.frequency;
  entry->size = (size_t)probe.frames * (probe.bits / 8) * probe.channels;
  AUDIO_LOG(LOG_DEBUG, "%s audio file in the background: %s", queued ? "Queued" : "Decoding", entry->path);
  return 1;
}

// Joins a decode's thread and frees the job: 1 when the file decoded, the format and size
// of its sound in *result and its buffer in *buffer (0 when the buffer does not hold the
// sound: deleted, reason logged); 0 when it did not decode (the buffer deleted).
static int audio_cache_end_decode(AudioBufferCacheEntry *entry, ALuint *buffer, AudioDecoded *result) {
  AudioCacheDecode *decode = entry->decode;
  if (decode->thread) {
    SDL_WaitThread(decode->thread, NULL);
  } else {
    // Never run: what it was handed is still here.
    SDL_free(decode->bytes);
    audio_file_close(&decode->file);
  }
  const int decoded = decode->decoded;
  *result = decode->result;
  *buffer = decode->buffer;
  if (!decoded || !decode->filled || !audio_al_buffer_holds(decode->buffer, result->size, result->frequency)) {
    if (decoded) AUDIO_LOG(LOG_ERROR, "Filling an AL buffer failed (%s)", entry->path);
    alDeleteBuffers(1, &decode->buffer);
    *buffer = 0;
  }
  SDL_free(decode);
  entry->decode = NULL;
  return decoded;
}

static void audio_cache_take(AudioBufferCacheEntry *entry, ALuint buffer, const AudioDecoded *decoded) {
  entry->buffer = buffer;
  entry->size = decoded->size;
  entry->bits = decoded->bits;
  entry->channels = decoded->channels;
  entry->frequency = decoded->frequency;
}

// Puts decoded samples into a new buffer of entry; 0 (samples freed either way) on failure.
static int audio_cache_fill(AudioBufferCacheEntry *entry, AudioDecoded *decoded) {
  ALuint buffer = 0;
  const int filled = audio_al_gen_buffers(1, &buffer) &&
                     audio_al_buffer_data(buffer, audio_al_format(decoded->bits, decoded->channels), decoded->data,
                                          decoded->size, decoded->frequency);
  if (filled) {
    audio_cache_take(entry, buffer, decoded);
  } else if (buffer) {
    alDeleteBuffers(1, &buffer);
  }
  audio_decoded_free(decoded);
  return filled;
}

static void audio_cache_push(AudioBufferCacheEntry *entry) {
  entry->next = cache_head;
  cache_head = entry;
}

AudioBufferCacheEntry *audio_cache_get(const char *path) {
  if (!path) {
    AUDIO_LOG(LOG_ERROR, "get_buffer failed!");
    return NULL;
  }
  AudioBufferCacheEntry *found = audio_cache_find(path);
  if (found && (found->buffer || found->decode)) return found;

  // Otherwise a new entry, or one whose background decode failed: the file is tried again.
  AudioBufferCacheEntry *entry = found;
  if (!entry) {
    entry = (AudioBufferCacheEntry *)SDL_calloc(1, sizeof(*entry));
    char *copy = SDL_strdup(path);
    if (!entry || !copy) {
      SDL_free(copy);
      SDL_free(entry);
      AUDIO_LOG(LOG_ERROR, "get_buffer failed! (%s)", path);
      return NULL;
    }
    entry->path = copy;
  }
  // Opened once: the probe, the decoders or the decoding thread read on from here.
  AudioFile file;
  const char *why = NULL;
  int ready = audio_file_open(path, &file, &why) ? audio_cache_start_decode(entry, &file) : -1;
  if (ready < 0 && why) audio_cache_log_unsupported(path, why);
  if (ready == 0) {
    AUDIO_LOG(LOG_DEBUG, "Load new audio file: %s", path);
    AudioDecoded decoded;
    ready = audio_decode_opened(&file, audio_al_float32(), &decoded, &why) ? 1 : -1;
    if (ready > 0) {
      audio_cache_log_loaded(path, decoded.kind);
      if (decoded.damaged) AUDIO_LOG(LOG_WARN, AUDIO_CACHE_DAMAGED, path);
      if (!audio_cache_fill(entry, &decoded)) ready = -1;
    } else {
      audio_cache_log_unsupported(path, why);
    }
  }
  audio_file_close(&file);
  if (ready < 0) {
    if (!found) {
      SDL_free(entry->path);
      SDL_free(entry);
    }
    AUDIO_LOG(LOG_ERROR, "get_buffer failed! (%s)", path);
    return NULL;
  }
  if (!found) audio_cache_push(entry);
  return entry;
}

int audio_cache_ready(AudioBufferCacheEntry *entry) {
  if (entry->buffer) return 1;
  if (!entry->decode) return -1;
  if (!entry->decode->thread && !audio_cache_run_decode(entry->decode)) return 0;
  if (!SDL_AtomicGet(&entry->decode->done)) return 0;
  AudioDecoded decoded;
  ALuint buffer = 0;
  // What the probe told no longer holds.
  entry->size = 0;
  if (!audio_cache_end_decode(entry, &buffer, &decoded)) {
    audio_cache_log_unsupported(entry->path, "its sound data does not decode");
  } else if (buffer) {
    audio_cache_log_loaded(entry->path, decoded.kind);
    if (decoded.damaged) AUDIO_LOG(LOG_WARN, AUDIO_CACHE_DAMAGED, entry->path);
    audio_cache_take(entry, buffer, &decoded);
    return 1;
  }
  AUDIO_LOG(LOG_ERROR, "get_buffer failed! (%s)", entry->path);
  return -1;
}

void audio_cache_clear(void) {
  while (cache_head) {
    AudioBufferCacheEntry *entry = cache_head;
    cache_head = entry->next;
    if (entry->decode) {
      AudioDecoded decoded;
      audio_cache_end_decode(entry, &entry->buffer, &decoded);
    }
    if (entry->buffer) alDeleteBuffers(1, &entry->buffer);
    SDL_free(entry->path);
    SDL_free(entry);
  }
}

float audio_cache_duration(const AudioBufferCacheEntry *entry) {
  const size_t frame = (size_t)(entry->bits / 8) * entry->channels;
  if (frame == 0 || entry->frequency == 0) return 0.0f;
  return (float)(entry->size / frame) / (float)entry->frequency;
}
