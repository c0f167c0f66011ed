#include "audio/audio.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "audio/audio_al.h"
#include "audio/audio_decode.h"
#include "audio/audio_file.h"
#include "audio/audio_log.h"
#include "audio/audio_output.h"
#include "audio/audio_samples.h"

static AudioSource *live_head = NULL;
static AudioSource *kept_head = NULL;
static AudioSource *kept_tail = NULL;
static size_t source_count = 0;
static int audio_open = 0;
static int open_at_first_sound = 0;  // audio_init_at_first_sound left the output for later

// The open in the background: its thread, and what it tells when done (0 while it runs,
// 1 opened, -1 failed), stored last, after everything it opened, so that the engine's
// thread reads the output only after it has seen 1.
static SDL_Thread *opening_thread = NULL;
static std::atomic<int> opening_result{0};
// The tests' hold on that thread, taken before it opens anything.
static std::mutex opening_lock;
static std::condition_variable opening_wake;
static int opening_held = 0;

static int audio_started(void) {
  audio_open = 1;
  if (!audio_al_init_formats()) AUDIO_LOG(LOG_WARN, "No float32 sample support: generated sound will not play");
  return 1;
}

int audio_init(void) {
  open_at_first_sound = 0;
  if (audio_output_open(1)) return audio_started();
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (audio_output_open(1)) return audio_started();
  return 0;
}

int audio_init_without_device(void) {
  open_at_first_sound = 0;
  return audio_output_open(0) ? audio_started() : 0;
}

// Opening the device and the mixer's buffers takes tens of milliseconds, far more on a
// busy machine or where the first driver fails: here that is nobody's step.
static int audio_open_in_background(void *unused) {
  (void)unused;
  {
    std::unique_lock<std::mutex> hold(opening_lock);
    opening_wake.wait(hold, [] { return !opening_held; });
  }
  int opened = audio_output_open(1);
  if (!opened) {
    // As audio_init falls back, but by the hint: the main thread reads the environment
    // meanwhile, and changing it here would race those reads.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    opened = audio_output_open(1);
  }
  if (!opened) AUDIO_LOG(LOG_ERROR, "Couldn't open the audio output: sounds will not play");
  opening_result.store(opened ? 1 : -1, std::memory_order_release);
  return 0;
}

int audio_init_at_first_sound(void) {
  if (!audio_output_available()) return 0;
  open_at_first_sound = 1;
  return 1;
}

int audio_start_opening(void) {
  if (audio_open || opening_thread) return 1;
  if (!open_at_first_sound) return 0;
  // Tried once: a machine without any output would otherwise pay for the attempt every step.
  open_at_first_sound = 0;
  opening_result.store(0, std::memory_order_relaxed);
  opening_thread = SDL_CreateThread(audio_open_in_background, "audio_open", NULL);
  if (!opening_thread) {
    AUDIO_LOG(LOG_ERROR, "Couldn't start the thread that opens the audio output: %s", SDL_GetError());
    return 0;
  }
  return 1;
}

// Ends the opening thread once it has said it is done (at once then) or, with wait, when
// it is; 1 when it opened the output, which is then the engine's.
static int audio_take_opened_output(int wait) {
  int result = opening_result.load(std::memory_order_acquire);
  if (result == 0 && !wait) return 0;
  SDL_WaitThread(opening_thread, NULL);
  opening_thread = NULL;
  result = opening_result.load(std::memory_order_acquire);
  opening_result.store(0, std::memory_order_relaxed);
  return result > 0;
}

int audio_output_ready(void) {
  if (audio_open) return 1;
  if (!opening_thread || !audio_take_opened_output(0)) return 0;
  return audio_started();
}

int audio_output_opening(void) { return opening_thread != NULL; }

void audio_hold_background_open(int held) {
  {
    std::lock_guard<std::mutex> hold(opening_lock);
    opening_held = held;
  }
  opening_wake.notify_all();
}

void audio_quit(void) {
  open_at_first_sound = 0;
  if (opening_thread) {
    // A quit while the output still opens waits for the open, then closes what it opened.
    audio_hold_background_open(0);
    if (audio_take_opened_output(1)) audio_open = 1;
  }
  if (audio_open) alListenerf(AL_GAIN, 0.0f);
  // Sources that waited for the output hold no OpenAL objects, only their copies.
  while (live_head) audio_stop_source(live_head);
  while (kept_head) audio_stop_source(kept_head);
  audio_log_flush(UINT64_MAX);
  if (!audio_open) return;
  audio_cache_clear();
  audio_output_close();
  audio_al_clear_formats();
  audio_open = 0;
}

float audio_clean_gain(float gain) { return std::isfinite(gain) && gain >= 0.0f ? gain : 0.0f; }

float audio_clean_pitch(float pitch) { return std::isfinite(pitch) && pitch > 0.0f ? pitch : 1.0f; }

// ------------------------------------------------------------------
// Lists

static void audio_unlink(AudioSource *source) {
  if (source->prev) {
    source->prev->next = source->next;
  } else if (live_head == source) {
    live_head = source->next;
  } else if (kept_head == source) {
    kept_head = source->next;
  }
  if (source->next) source->next->prev = source->prev;
  if (kept_tail == source) kept_tail = source->prev;
  source->prev = source->next = NULL;
}

AudioSource *audio_live_sources(void) { return live_head; }

size_t audio_live_count(void) { return source_count; }

void audio_keep_source(AudioSource *source) {
  if (!source) return;
  audio_unlink(source);
  source->prev = kept_tail;
  if (kept_tail) {
    kept_tail->next = source;
  } else {
    kept_head = source;
  }
  kept_tail = source;
}

void audio_stop_unkept_sources(void) {
  while (live_head) audio_stop_source(live_head);
  live_head = kept_head;
  kept_head = kept_tail = NULL;
}

// ------------------------------------------------------------------
// Parameters

static void audio_apply_params(AudioSource *source) {
  if (std::isfinite(source->x) && std::isfinite(source->y)) {
    alSource3f(source->al_source, AL_POSITION, source->x, 0.0f, source->y);
  }
  alSourcef(source->al_source, AL_GAIN, audio_clean_gain(source->gain));
  alSourcef(source->al_source, AL_PITCH, audio_clean_pitch(source->pitch));
}

// Seeks when the requested offset differs from the applied one. A stream has
// no length to seek in; the end of a sound that does not loop finishes it.
static void audio_seek(AudioSource *source) {
  if (source->kind == AUDIO_KIND_STREAM || !std::isfinite(source->requested_offset)) {
    source->requested_offset = source->applied_offset;
    return;
  }
  if (source->requested_offset == source->applied_offset) return;
  float offset = source->requested_offset < 0.0f ? 0.0f : source->requested_offset;
  if (offset >= source->duration) {
    if (!source->looping) {
      // OpenAL refuses an offset at the very end: stop there instead.
      source->requested_offset = source->applied_offset = source->duration;
      alSourceStop(source->al_source);
      source->finished = 1;
      return;
    }
    offset = 0.0f;
  }
  source->requested_offset = offset;
  alSourcef(source->al_source, AL_SEC_OFFSET, offset);
  source->applied_offset = offset;
}

// ------------------------------------------------------------------
// Sources

// The float32 formats are known once the output is open: a request made before that is
// checked for them again when the output arrives.
static int audio_request_ok(const AudioSource *request) {
  switch (request->kind) {
    case AUDIO_KIND_STREAM:
    case AUDIO_KIND_STATIC: {
      const int has_input = request->kind == AUDIO_KIND_STREAM ? request->input.callback != NULL
                                                                : request->input.samples != NULL;
      if ((audio_open && !audio_al_float32()) || !has_input || (request->channels != 1 && request->channels != 2) ||
          request->rate == 0 || request->rate > (uint32_t)INT32_MAX) {
        AUDIO_LOG(LOG_ERROR, "bogus params supplied");
        return 0;
      }
      return 1;
    }
    case AUDIO_KIND_FILE: return 1;
    default: AUDIO_LOG(LOG_ERROR, "unkown audio source input type?!"); return 0;
  }
}

// The kind-specific part of a new record; 0 when a buffer could not be made or filled.
static int audio_prepare_stream(AudioSource *source) {
  source->source_data.callback_argument = &source->callable;
  source->draining = 0;
  source->duration = 0.0f;
  if (!audio_al_gen_buffers(2, source->stream_buffers)) return 0;
  if (!fill_procedural_buffer(source, source->stream_buffers[0])) {
    AUDIO_LOG(LOG_DEBUG, "Failed to fill first procedural buffer!");
    source->paused = 1;
    source->finished = 1;
  } else if (!fill_procedural_buffer(source, source->stream_buffers[1])) {
    AUDIO_LOG(LOG_DEBUG, "Failed to fill second procedural buffer!");
    source->draining = 1;
  }
  return 1;
}

static int audio_prepare_static(AudioSource *source) {
  const size_t count = audio_samples_whole_frames(source->source_data.samples.count, source->channels);
  audio_samples_clean(source->input.samples, count);
  ALuint buffer = 0;
  if (!audio_al_gen_buffers(1, &buffer)) return 0;
  if (!audio_al_buffer_data(buffer, audio_al_format(32, source->channels), source->input.samples,
                            count * sizeof(float), source->rate)) {
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  source->source_data.samples.count = count;
  source->source_data.samples.buffer = buffer;
  // The samples stay the caller's; the buffer holds its own copy.
  source->input.samples = NULL;
  source->duration = (float)(count / source->channels) / (float)source->rate;
  alSourcei(source->al_source, AL_BUFFER, (ALint)buffer);
  alSourcei(source->al_source, AL_LOOPING, source->looping ? AL_TRUE : AL_FALSE);
  return 1;
}

// Gives a file source its entry's buffers and what they tell. A song's run of
// buffers is queued whole: OpenAL loops, seeks and tells the offset over the
// queue as over one buffer.
static void audio_attach_file(AudioSource *source, AudioBufferCacheEntry *entry) {
  source->waiting = 0;
  source->channels = entry->channels;
  source->rate = entry->frequency;
  source->duration = audio_cache_duration(entry);
  if (entry->buffer_count == 1) {
    alSourcei(source->al_source, AL_BUFFER, (ALint)entry->buffers[0]);
  } else {
    alSourceQueueBuffers(source->al_source, (ALsizei)entry->buffer_count, entry->buffers);
  }
  alSourcei(source->al_source, AL_LOOPING, source->looping ? AL_TRUE : AL_FALSE);
}

// While a source waits for its file, the offset the game asks for is held,
// not applied: it reads back what it asked for, and the source starts there
// (clamped to the length that decoded) once it has its buffers.
static void audio_hold_offset(AudioSource *source) {
  if (!std::isfinite(source->requested_offset)) source->requested_offset = source->applied_offset;
  if (source->requested_offset < 0.0f) source->requested_offset = 0.0f;
  source->applied_offset = source->requested_offset;
}

static void audio_prepare_file(AudioSource *source, AudioBufferCacheEntry *entry) {
  source->input.path = entry->path;
  source->source_data.entry = entry;
  entry->references++;
  if (entry->buffers) {
    audio_attach_file(source, entry);
    return;
  }
  // The file decodes in the background: nothing to play or seek yet, but its
  // probe told its format and length.
  source->waiting = AUDIO_WAIT_FILE;
  source->channels = entry->channels;
  source->rate = entry->frequency;
  source->duration = audio_cache_duration(entry);
}

// A waiting source once its file has decoded: 1 when it now has its buffer,
// 0 while it still waits; a failed decode finishes it.
static int audio_file_arrived(AudioSource *source) {
  const int ready = audio_cache_ready(source->source_data.entry);
  if (ready == 0) return 0;
  if (ready < 0) {
    source->waiting = 0;
    source->finished = 1;
    return 0;
  }
  const float probed = source->duration;
  audio_attach_file(source, source->source_data.entry);
  // A probe can be wrong (a header that lies); what decoded is what plays.
  source->length_changed = source->duration != probed;
  // The buffers start at 0: the offset held while waiting is sought from there.
  source->applied_offset = 0.0f;
  return 1;
}

// Gives a record its OpenAL source and what its kind plays from, applies its parameters
// and starts it where it asked (or holds it: paused, or its file still decoding); 0 with
// its OpenAL objects deleted again when something failed.
static int audio_begin(AudioSource *source, AudioBufferCacheEntry *entry) {
  if (!audio_al_gen_source(&source->al_source)) return 0;
  int prepared = 1;
  switch (source->kind) {
    case AUDIO_KIND_STREAM: prepared = audio_prepare_stream(source); break;
    case AUDIO_KIND_STATIC: prepared = audio_prepare_static(source); break;
    default: audio_prepare_file(source, entry); break;
  }
  if (!prepared) {
    alDeleteSources(1, &source->al_source);
    if (source->stream_buffers[0]) alDeleteBuffers(2, source->stream_buffers);
    source->al_source = 0;
    source->stream_buffers[0] = source->stream_buffers[1] = 0;
    return 0;
  }
  audio_apply_params(source);
  if (source->waiting) {
    audio_hold_offset(source);
  } else {
    audio_seek(source);
    if (!source->paused && !source->finished) alSourcePlay(source->al_source);
  }
  return 1;
}

// A file asked for before the output is open: its probe tells now what the cache's would
// at a play (its length, or that no decoder takes it, logged as the cache logs it); 0 when
// it is refused. A WAV file whose format only SDL's reader knows waits with length 0.
static int audio_probe_waiting_file(AudioSource *source) {
  AudioFile file;
  const char *why = NULL;
  AudioProbe probe;
  int probed = 0;
  if (audio_file_open(source->input.path, &file, &why)) {
    unsigned char *bytes = NULL;
    // The float formats are not known before the output: OpenAL libraries with a loopback
    // device have them, and one without refuses the file when the output arrives.
    probed = audio_probe_opened(&file, 1, &probe, &bytes);
    SDL_free(bytes);
    if (!probed && file.kind == AUDIO_FILE_WAV) probed = -1;
    why = AUDIO_DECODE_NO_DECODER;
    audio_file_close(&file);
  }
  if (!probed) {
    audio_cache_log_unsupported(source->input.path, why);
    return 0;
  }
  if (probed > 0 && probe.frequency > 0) {
    source->channels = probe.channels;
    source->rate = probe.frequency;
    source->duration = (float)((double)probe.frames / (double)probe.frequency);
  }
  return 1;
}

// A request made while the output still opens: the record keeps copies of what the
// caller lets go of after the call (a file's path, a static sound's samples) and waits.
static int audio_wait_for_output(AudioSource *source) {
  source->waiting = AUDIO_WAIT_OUTPUT;
  if (source->kind == AUDIO_KIND_FILE) {
    source->source_data.entry = NULL;
    source->input.path = SDL_strdup(source->input.path);
    if (!source->input.path) AUDIO_LOG(LOG_ERROR, "Out of memory!");
    return source->input.path && audio_probe_waiting_file(source);
  }
  if (source->kind == AUDIO_KIND_STATIC) {
    source->source_data.samples.buffer = 0;
    const size_t count = audio_samples_whole_frames(source->source_data.samples.count, source->channels);
    const float *samples = source->input.samples;
    // Until it holds the copy, the record holds nothing of its own.
    source->input.samples = (float *)SDL_malloc(count ? count * sizeof(float) : 1);
    if (!source->input.samples) {
      AUDIO_LOG(LOG_ERROR, "Out of memory!");
      return 0;
    }
    SDL_memcpy(source->input.samples, samples, count * sizeof(float));
    source->source_data.samples.count = count;
    source->duration = (float)(count / source->channels) / (float)source->rate;
  }
  return 1;
}

// What a record waiting for the output owns: its copy of the path or samples.
static void *audio_waiting_copy(const AudioSource *source) {
  if (source->waiting != AUDIO_WAIT_OUTPUT) return NULL;
  if (source->kind == AUDIO_KIND_FILE) return (void *)source->input.path;
  return source->kind == AUDIO_KIND_STATIC ? (void *)source->input.samples : NULL;
}

// A waiting record once the output is open: begun as a request made now would be, from
// the offset it holds; a request that fails now finishes it.
static void audio_output_arrived(AudioSource *source) {
  void *copy = audio_waiting_copy(source);
  const float probed = source->duration;
  source->waiting = 0;
  AudioBufferCacheEntry *entry = NULL;
  int begun = audio_request_ok(source);
  if (begun && source->kind == AUDIO_KIND_FILE) {
    entry = audio_cache_get(source->input.path);
    begun = entry != NULL;
  }
  // Nothing was applied yet: the offset held while waiting is sought from the start.
  source->applied_offset = 0.0f;
  begun = begun && audio_begin(source, entry);
  SDL_free(copy);
  if (!begun) {
    if (source->kind != AUDIO_KIND_STREAM) source->input.path = NULL;
    source->finished = 1;
    return;
  }
  source->length_changed = source->duration != probed;
}

AudioSource *audio_play_source(const AudioSource *request) {
  if (!request) return NULL;
  const int ready = audio_output_ready();
  if ((!ready && !audio_start_opening()) || !audio_request_ok(request)) return NULL;
  AudioBufferCacheEntry *entry = NULL;
  if (ready && request->kind == AUDIO_KIND_FILE) {
    entry = audio_cache_get(request->input.path);
    if (!entry) return NULL;
  }
  AudioSource *source = (AudioSource *)SDL_malloc(sizeof(*source));
  if (!source) {
    AUDIO_LOG(LOG_ERROR, "Out of memory!");
    return NULL;
  }
  *source = *request;
  source->prev = source->next = NULL;
  source->finished = 0;
  source->waiting = 0;
  source->length_changed = 0;
  source->draining = 0;
  source->stream_buffers[0] = source->stream_buffers[1] = 0;
  source->applied_offset = 0.0f;
  source->al_source = 0;
  // Until the record exists, what the request's release would let go of is the caller's.
  source->release = NULL;
  if (ready) {
    if (!audio_begin(source, entry)) {
      SDL_free(source);
      return NULL;
    }
  } else if (audio_wait_for_output(source)) {
    audio_hold_offset(source);
  } else {
    SDL_free(audio_waiting_copy(source));
    SDL_free(source);
    return NULL;
  }
  source->release = request->release;
  source->next = live_head;
  if (live_head) live_head->prev = source;
  live_head = source;
  source_count++;
  return source;
}

void audio_update_source(AudioSource *source) {
  if (!source) return;
  // Its playtime stays where the game put it until there is something to play.
  if (source->waiting == AUDIO_WAIT_OUTPUT) {
    if (audio_output_ready()) {
      audio_output_arrived(source);
    } else if (!opening_thread) {
      source->waiting = 0;
      source->finished = 1;  // the output did not open
    }
    if (source->waiting || source->finished) {
      if (source->waiting) audio_hold_offset(source);
      return;
    }
  }
  if (source->waiting == AUDIO_WAIT_FILE && !audio_file_arrived(source)) {
    if (source->waiting) audio_hold_offset(source);
    return;
  }
  const ALuint al = source->al_source;
  if (source->kind != AUDIO_KIND_STREAM) alSourcei(al, AL_LOOPING, source->looping ? AL_TRUE : AL_FALSE);
  audio_seek(source);
  audio_apply_params(source);
  ALint state = AL_STOPPED;
  alGetSourcei(al, AL_SOURCE_STATE, &state);
  if (source->paused) {
    if (state == AL_PLAYING) {
      alSourcePause(al);
    } else if (state == AL_STOPPED && (source->kind != AUDIO_KIND_STREAM || source->draining)) {
      // A stream stopped with its feed still open was starved; it picks up
      // again when it is resumed.
      source->finished = 1;
    }
  } else {
    int restart = state == AL_INITIAL || state == AL_PAUSED;
    if (source->kind == AUDIO_KIND_STREAM && !source->draining) {
      ALint processed = 0;
      alGetSourcei(al, AL_BUFFERS_PROCESSED, &processed);
      for (ALint i = 0; i < processed; i++) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(al, 1, &buffer);
        if (!fill_procedural_buffer(source, buffer)) {
          AUDIO_LOG(LOG_DEBUG, "Procedural buffer says stop. Marking source as draining so we don't queue more.");
          source->draining = 1;
          break;
        }
        if (state == AL_STOPPED) {
          AUDIO_LOG(LOG_DEBUG, "Streaming source appears to have suffered buffer queue starvation.");
          restart = 1;
        }
      }
    }
    if (restart) {
      alSourcePlay(al);
    } else if (state == AL_STOPPED) {
      source->finished = 1;
    }
  }
  ALfloat offset = source->applied_offset;
  // OpenAL tells 0 for a source that never played, whatever offset it was given; it
  // starts from that offset, which is what it reads back until then.
  if (!(source->paused && state == AL_INITIAL)) alGetSourcef(al, AL_SEC_OFFSET, &offset);
  if (source->finished && source->kind != AUDIO_KIND_STREAM && !source->looping) offset = source->duration;
  source->applied_offset = offset;
  source->requested_offset = offset;
}

int fill_procedural_buffer(AudioSource *source, ALuint buffer) {
  if (!audio_al_float32()) {
    AUDIO_LOG(LOG_ERROR, "uhoh, no float32 support!");
    return 0;
  }
  if (!source || source->kind != AUDIO_KIND_STREAM) {
    AUDIO_LOG(LOG_ERROR, "uhoh, not a procedural source!");
    return 0;
  }
  size_t count = 0;
  float *samples = source->input.callback ? source->input.callback(source->source_data.callback_argument, &count)
                                          : NULL;
  if (!samples) {
    AUDIO_LOG(LOG_DEBUG, "Procedural callback returned NULL, we're done.");
    return 0;
  }
  count = audio_samples_whole_frames(count, source->channels);
  audio_samples_clean(samples, count);
  const int filled = audio_al_buffer_data(buffer, audio_al_format(32, source->channels), samples,
                                          count * sizeof(float), source->rate);
  SDL_free(samples);
  if (!filled) return 0;
  audio_al_clear_error();
  alSourceQueueBuffers(source->al_source, 1, &buffer);
  if (alGetError() != AL_NO_ERROR) {
    AUDIO_LOG(LOG_ERROR, "Queueing a procedural buffer failed");
    return 0;
  }
  return 1;
}

void audio_stop_source(AudioSource *source) {
  if (!source) return;
  audio_unlink(source);
  SDL_free(audio_waiting_copy(source));
  if (source->al_source) {
    alSourceStop(source->al_source);
    alSourcei(source->al_source, AL_BUFFER, 0);
    alDeleteSources(1, &source->al_source);
  }
  switch (source->kind) {
    case AUDIO_KIND_STREAM:
      if (source->stream_buffers[0]) alDeleteBuffers(2, source->stream_buffers);
      break;
    case AUDIO_KIND_STATIC:
      if (source->source_data.samples.buffer) alDeleteBuffers(1, &source->source_data.samples.buffer);
      break;
    default:
      if (source->source_data.entry && source->source_data.entry->references > 0) {
        source->source_data.entry->references--;
      }
      break;
  }
  if (source->release) source->release(source);
  SDL_free(source);
  if (source_count > 0) source_count--;
}
