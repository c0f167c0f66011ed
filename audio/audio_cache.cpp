#include "audio/audio_cache.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "audio/audio_al.h"
#include "audio/audio_decode.h"
#include "audio/audio_file.h"
#include "audio/audio_log.h"
#include "audio/audio_output.h"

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
// thread also fills the song's buffers when it can have the output's second
// context, so that the step that finds the decode ended only attaches them.
struct AudioCacheDecode {
  AudioFile file;        // opened by the engine's thread, closed by this one
  unsigned char *bytes;  // the file when the probe read it, else the thread reads it; the thread frees it
  int float32;
  int thread_fill;  // 1: the thread fills the buffers; 0: the engine's thread does
  SDL_Thread *thread;
  SDL_atomic_t stop;  // set by the engine's thread: the decode is no longer wanted
  SDL_atomic_t done;  // set by the thread once everything below is final
  int decoded;        // 1 when the file decoded
  AudioDecoded result;  // what decoded; its samples are kept until every buffer holds its part
  ALuint *buffers;      // one per chunk of the result
  uint32_t buffer_count;
  uint32_t filled;  // buffers that hold their part
  int fill_failed;  // an OpenAL call of the fill failed
  int stopped;      // the thread gave up on its work, told to stop
};

static size_t background_bytes = AUDIO_CACHE_BACKGROUND_BYTES;
static int thread_fill_allowed = 1;
static size_t song_budget = AUDIO_CACHE_SONG_BUDGET_BYTES;
static uint64_t use_clock = 0;

void audio_cache_set_background_bytes(size_t bytes) {
  background_bytes = bytes ? bytes : AUDIO_CACHE_BACKGROUND_BYTES;
}

void audio_cache_set_song_budget(size_t bytes) { song_budget = bytes ? bytes : AUDIO_CACHE_SONG_BUDGET_BYTES; }

void audio_cache_set_thread_fill(int allowed) { thread_fill_allowed = allowed; }

// ------------------------------------------------------------------
// A song's buffers

static size_t audio_cache_chunk_bytes(const AudioDecoded *decoded) {
  return (size_t)AUDIO_CACHE_CHUNK_FRAMES * (decoded->bits / 8) * decoded->channels;
}

// Makes a buffer for every chunk of what decoded (on the calling thread's context);
// 0 when OpenAL refuses (no buffer left made).
static int audio_cache_make_buffers(AudioCacheDecode *decode) {
  const size_t chunk = audio_cache_chunk_bytes(&decode->result);
  const size_t count = (decode->result.size + chunk - 1) / chunk;
  decode->buffers = (ALuint *)SDL_calloc(count, sizeof(ALuint));
  if (!decode->buffers) return 0;
  audio_al_clear_error();
  alGenBuffers((ALsizei)count, decode->buffers);
  if (alGetError() != AL_NO_ERROR) {
    SDL_free(decode->buffers);
    decode->buffers = NULL;
    return 0;
  }
  decode->buffer_count = (uint32_t)count;
  return 1;
}

// Fills the next buffer with its chunk (on the calling thread's context); 0 when OpenAL
// refused it. Each fill holds OpenAL's buffer lock only as long as one chunk's copy.
static int audio_cache_fill_next(AudioCacheDecode *decode) {
  const AudioDecoded *result = &decode->result;
  const size_t chunk = audio_cache_chunk_bytes(result);
  const size_t at = (size_t)decode->filled * chunk;
  const size_t length = result->size - at < chunk ? result->size - at : chunk;
  ALenum error = AL_NO_ERROR;
  if (!audio_al_fill_buffer(decode->buffers[decode->filled], audio_al_format(result->bits, result->channels),
                            (const unsigned char *)result->data + at, length, result->frequency, &error)) {
    return 0;
  }
  decode->filled++;
  return 1;
}

// The decoding thread's fill, through the output's second context, taken for each chunk
// and let go between them, where the engine's thread gets OpenAL's lock in turn.
static void audio_cache_fill_on_thread(AudioCacheDecode *decode) {
  if (!audio_output_worker_begin()) return;
  const int made = audio_cache_make_buffers(decode);
  audio_output_worker_end();
  if (!made) {
    decode->fill_failed = 1;
    return;
  }
  while (decode->filled < decode->buffer_count && !SDL_AtomicGet(&decode->stop)) {
    if (!audio_output_worker_begin()) return;
    const int filled = audio_cache_fill_next(decode);
    audio_output_worker_end();
    if (!filled) {
      decode->fill_failed = 1;
      return;
    }
    // A pause, so that a thread waiting for the lock is not beaten to it by the next fill.
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  // Every buffer holds its part: the samples are not needed any more.
  if (decode->filled == decode->buffer_count) {
    SDL_free(decode->result.data);
    decode->result.data = NULL;
  }
}

static int audio_cache_decode_thread(void *arg) {
  AudioCacheDecode *decode = (AudioCacheDecode *)arg;
  audio_decode_watch_stop(&decode->stop);
  if (!decode->bytes) decode->bytes = audio_file_read_all(&decode->file, NULL);
  audio_file_close(&decode->file);
  decode->decoded = decode->bytes && audio_decode_bytes(decode->bytes, decode->file.size, decode->file.kind,
                                                        decode->float32, &decode->result);
  SDL_free(decode->bytes);
  decode->bytes = NULL;
  if (decode->decoded && decode->thread_fill) audio_cache_fill_on_thread(decode);
  // A decode that failed on its own as the stop came may be counted too: the decoders
  // tell no reason.
  const int unfinished = !decode->decoded || (decode->buffers && decode->filled < decode->buffer_count);
  decode->stopped = unfinished && SDL_AtomicGet(&decode->stop);
  audio_decode_watch_stop(NULL);
  SDL_AtomicSet(&decode->done, 1);
  return 0;
}

// The engine's thread's fill, of what the decoding thread could not fill: at most
// AUDIO_CACHE_STEP_BYTES of all songs together in any one step (a step is shorter than
// AUDIO_CACHE_STEP_MS). 1 once every buffer holds its part, 0 while some are left, -1
// when OpenAL refused.
static int audio_cache_fill_in_step(AudioCacheDecode *decode) {
  static Uint64 window_start = 0;
  static size_t window_bytes = 0;
  const Uint64 now = SDL_GetTicks64();
  if (now - window_start >= AUDIO_CACHE_STEP_MS) {
    window_start = now;
    window_bytes = 0;
  }
  if (!decode->buffers && !audio_cache_make_buffers(decode)) return -1;
  const size_t chunk = audio_cache_chunk_bytes(&decode->result);
  while (decode->filled < decode->buffer_count && window_bytes < AUDIO_CACHE_STEP_BYTES) {
    if (!audio_cache_fill_next(decode)) return -1;
    window_bytes += chunk;
  }
  return decode->filled == decode->buffer_count;
}

// The log line of a file no decoder takes, with what is wrong with it.
void audio_cache_log_unsupported(const char *path, const char *why) {
  AUDIO_LOG(LOG_WARN, "Unsupported or corrupted audio file. (%s: %s)", path, why);
}

static void audio_cache_log_loaded(const char *path, AudioFileKind kind) {
  static const char *const names[] = {"", "a .wav", "an .ogg", "an .mp3"};
  if (kind > AUDIO_FILE_NONE && kind <= AUDIO_FILE_MP3) AUDIO_LOG(LOG_DEBUG, "Loaded %s file: %s", names[kind], path);
}

// Decoding threads that have not ended yet. Counted from the jobs, not kept: a job whose
// sources have all stopped may never be collected, and must not hold its place.
int audio_cache_decodes_under_way(void) {
  int running = 0;
  for (AudioBufferCacheEntry *entry = cache_head; entry; entry = entry->next) {
    running += entry->decode && entry->decode->thread && !SDL_AtomicGet(&entry->decode->done);
  }
  return running;
}

// Starts a job's thread when fewer than AUDIO_CACHE_MAX_DECODES run; 1 when it runs.
static int audio_cache_run_decode(AudioCacheDecode *decode) {
  if (audio_cache_decodes_under_way() >= AUDIO_CACHE_MAX_DECODES) return 0;
  decode->thread = SDL_CreateThread(audio_cache_decode_thread, "audio_decode", decode);
  return decode->thread != NULL;
}

// Whether an open file is a song, for a thread of its own.
static int audio_cache_is_song(const AudioFile *file) {
  switch (file->kind) {
    case AUDIO_FILE_WAV: return file->size >= AUDIO_CACHE_BACKGROUND_WAV_BYTES;
    case AUDIO_FILE_OGG:
    case AUDIO_FILE_MP3: return file->size >= background_bytes;
    default: return 0;
  }
}

// Probes entry's file and gives it a decoding job, the entry telling
// meanwhile what the probe found; the job's thread starts now, or once a
// thread has ended when AUDIO_CACHE_MAX_DECODES already run (a song is never
// decoded in the step). 1 when the job is there (it has taken the file over);
// 0 when the file is not one for a thread (short, or a WAV whose format only
// SDL's reader knows; data no decoder knows by its first bytes is refused by
// the decoders at once), or no thread could be had; -1 when no decoder takes
// it (logged).
static int audio_cache_start_decode(AudioBufferCacheEntry *entry, AudioFile *file) {
  if (!audio_cache_is_song(file)) return 0;
  unsigned char *bytes = NULL;
  const int float32 = audio_al_float32();
  AudioProbe probe;
  if (!audio_probe_opened(file, float32, &probe, &bytes)) {
    if (file->kind == AUDIO_FILE_WAV) return 0;
    audio_cache_log_unsupported(entry->path, AUDIO_DECODE_NO_DECODER);
    return -1;
  }
  AudioCacheDecode *decode = (AudioCacheDecode *)SDL_calloc(1, sizeof(*decode));
  const int queued = decode && audio_cache_decodes_under_way() >= AUDIO_CACHE_MAX_DECODES;
  if (decode) {
    decode->file = *file;
    decode->bytes = bytes;
    decode->float32 = float32;
    decode->thread_fill = thread_fill_allowed && audio_output_has_worker();
  }
  if (!decode || (!queued && !audio_cache_run_decode(decode))) {
    SDL_free(bytes);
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

// Lets go of a job's thread (one told to stop gives up at its next frame or buffer).
static void audio_cache_join(AudioCacheDecode *decode) {
  if (decode->thread) {
    SDL_WaitThread(decode->thread, NULL);
    decode->thread = NULL;
  } else if (!SDL_AtomicGet(&decode->done)) {
    // Never run: what it was handed is still here.
    SDL_free(decode->bytes);
    decode->bytes = NULL;
    audio_file_close(&decode->file);
  }
}

// Frees a job, deleting the buffers it still holds.
static void audio_cache_free_decode(AudioCacheDecode *decode) {
  if (decode->buffers) alDeleteBuffers((ALsizei)decode->buffer_count, decode->buffers);
  SDL_free(decode->buffers);
  audio_decoded_free(&decode->result);
  SDL_free(decode);
}

static void audio_cache_take(AudioBufferCacheEntry *entry, ALuint *buffers, uint32_t count,
                             const AudioDecoded *decoded) {
  entry->buffers = buffers;
  entry->buffer_count = count;
  entry->size = decoded->size;
  entry->bits = decoded->bits;
  entry->channels = decoded->channels;
  entry->frequency = decoded->frequency;
}

// Puts decoded samples into a new buffer of entry; 0 (samples freed either way, the one
// line of the refusal logged) on failure.
static int audio_cache_fill(AudioBufferCacheEntry *entry, AudioDecoded *decoded) {
  ALuint *buffer = (ALuint *)SDL_calloc(1, sizeof(ALuint));
  ALenum error = AL_NO_ERROR;
  int filled = 0;
  if (buffer) {
    audio_al_clear_error();
    alGenBuffers(1, buffer);
    error = alGetError();
    filled = error == AL_NO_ERROR && *buffer &&
             audio_al_fill_buffer(*buffer, audio_al_format(decoded->bits, decoded->channels), decoded->data,
                                  decoded->size, decoded->frequency, &error);
  }
  if (filled) {
    audio_cache_take(entry, buffer, 1, decoded);
  } else {
    const char *why = !buffer ? "out of memory" : error != AL_NO_ERROR ? alGetString(error) : "a format OpenAL refuses";
    AUDIO_LOG(LOG_ERROR, "Filling an AL buffer failed (%s: %s)", entry->path, why ? why : "?");
    if (buffer && *buffer) alDeleteBuffers(1, buffer);
    SDL_free(buffer);
  }
  audio_decoded_free(decoded);
  return filled;
}

static void audio_cache_push(AudioBufferCacheEntry *entry) {
  entry->next = cache_head;
  cache_head = entry;
}

// ------------------------------------------------------------------
// Letting songs go

// A song that may be let go: no source holds it, and its thread (if any) has ended.
static int audio_cache_idle_song(const AudioBufferCacheEntry *entry) {
  if (!entry->song || entry->references > 0) return 0;
  if (entry->decode) return entry->decode->thread && SDL_AtomicGet(&entry->decode->done);
  return entry->buffers != NULL;
}

// Deletes an idle song's buffers (and its ended job) and frees its entry; a song whose
// buffers OpenAL will not delete is kept for good instead.
static void audio_cache_let_go(AudioBufferCacheEntry *entry) {
  if (entry->buffers) {
    audio_al_clear_error();
    alDeleteBuffers((ALsizei)entry->buffer_count, entry->buffers);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
      AUDIO_LOG(LOG_WARN, "A song no source plays could not be let go: it stays cached (%s: %s)", entry->path,
                alGetString(error) ? alGetString(error) : "?");
      entry->song = 0;
      return;
    }
  }
  if (entry->decode) {
    audio_cache_join(entry->decode);
    audio_cache_free_decode(entry->decode);
  }
  for (AudioBufferCacheEntry **link = &cache_head; *link; link = &(*link)->next) {
    if (*link == entry) {
      *link = entry->next;
      break;
    }
  }
  AUDIO_LOG(LOG_DEBUG, "Let go of a song no source plays; it decodes again at its next play: %s", entry->path);
  SDL_free(entry->buffers);
  SDL_free(entry->path);
  SDL_free(entry);
}

// Lets go of the songs played longest ago until those no source plays fit the budget.
// A song some source holds counts as played now, as does keep (NULL for none).
static void audio_cache_trim_songs(const AudioBufferCacheEntry *keep) {
  for (;;) {
    size_t idle = 0;
    AudioBufferCacheEntry *oldest = NULL;
    for (AudioBufferCacheEntry *entry = cache_head; entry; entry = entry->next) {
      if (entry->references > 0) entry->last_used = use_clock;
      if (entry == keep || !audio_cache_idle_song(entry)) continue;
      idle += entry->size;
      if (!oldest || entry->last_used < oldest->last_used) oldest = entry;
    }
    if (!oldest || idle <= song_budget) return;
    audio_cache_let_go(oldest);
  }
}

AudioBufferCacheEntry *audio_cache_get(const char *path) {
  if (!path) {
    AUDIO_LOG(LOG_ERROR, "get_buffer failed!");
    return NULL;
  }
  use_clock++;
  AudioBufferCacheEntry *found = audio_cache_find(path);
  if (found && (found->buffers || found->decode)) {
    found->last_used = use_clock;
    return found;
  }

  // Otherwise a new entry, or one whose background decode failed: the file is tried again.
  // Songs no source plays are let go first, before this one's samples come.
  audio_cache_trim_songs(NULL);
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
  entry->song = ready > 0;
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
  // The line that told why is the refusal's one line.
  if (ready < 0) {
    if (!found) {
      SDL_free(entry->path);
      SDL_free(entry);
    }
    return NULL;
  }
  entry->last_used = use_clock;
  if (!found) audio_cache_push(entry);
  return entry;
}

int audio_cache_ready(AudioBufferCacheEntry *entry) {
  if (entry->buffers) return 1;
  AudioCacheDecode *decode = entry->decode;
  if (!decode) return -1;
  if (!decode->thread && !SDL_AtomicGet(&decode->done) && !audio_cache_run_decode(decode)) return 0;
  if (!SDL_AtomicGet(&decode->done)) return 0;
  audio_cache_join(decode);
  // What the thread did not put into buffers, the steps do.
  if (decode->decoded && !decode->fill_failed && (!decode->buffers || decode->filled < decode->buffer_count)) {
    const int filled = audio_cache_fill_in_step(decode);
    if (filled == 0) return 0;
    if (filled < 0) decode->fill_failed = 1;
  }
  // What the probe told no longer holds.
  entry->size = 0;
  entry->decode = NULL;
  if (!decode->decoded) {
    audio_cache_log_unsupported(entry->path, "its sound data does not decode");
  } else if (!decode->fill_failed) {
    audio_cache_log_loaded(entry->path, decode->result.kind);
    if (decode->result.damaged) AUDIO_LOG(LOG_WARN, AUDIO_CACHE_DAMAGED, entry->path);
    audio_cache_take(entry, decode->buffers, decode->buffer_count, &decode->result);
    decode->buffers = NULL;
    audio_cache_free_decode(decode);
    // This song's samples are in now: the ones no source plays may be too many. The
    // caller still holds this one, played or not.
    audio_cache_trim_songs(entry);
    return 1;
  } else {
    AUDIO_LOG(LOG_ERROR, "Filling an AL buffer failed (%s)", entry->path);
  }
  audio_cache_free_decode(decode);
  return -1;
}

void audio_cache_clear(void) {
  // Every decode is told to stop before any is waited for.
  for (AudioBufferCacheEntry *entry = cache_head; entry; entry = entry->next) {
    if (entry->decode) SDL_AtomicSet(&entry->decode->stop, 1);
  }
  int stopped = 0;
  while (cache_head) {
    AudioBufferCacheEntry *entry = cache_head;
    cache_head = entry->next;
    AudioCacheDecode *decode = entry->decode;
    if (decode) {
      audio_cache_join(decode);
      stopped += decode->stopped;
      audio_cache_free_decode(decode);
    }
    if (entry->buffers) alDeleteBuffers((ALsizei)entry->buffer_count, entry->buffers);
    SDL_free(entry->buffers);
    SDL_free(entry->path);
    SDL_free(entry);
  }
  if (stopped) AUDIO_LOG(LOG_INFO, "Stopped %d audio decode(s) under way: the audio engine is closing", stopped);
}

float audio_cache_duration(const AudioBufferCacheEntry *entry) {
  const size_t frame = (size_t)(entry->bits / 8) * entry->channels;
  if (frame == 0 || entry->frequency == 0) return 0.0f;
  return (float)(entry->size / frame) / (float)entry->frequency;
}
