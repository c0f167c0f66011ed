/*
 * Opens an OpenAL loopback device, looking up its three extension functions at run time, and makes
 * a float32 stereo context on it, with the output limiter when the device offers it. With an SDL
 * audio device, the device's callback pulls each block from the loopback device and passes it to
 * final_audio_mix; without one, audio_output_render pulls frames on request. A second context
 * behind a mutex lets one other thread at a time make OpenAL calls through alcSetThreadContext.
 * All state is file-static: audio_output_open fills it and audio_output_close empties it again,
 * SDL device first, then the contexts, then the loopback device.
 */
#include "audio/audio_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL.h>

#include <cstdlib>

#include "audio/audio_log.h"
#include "render/renderstream.h"

// Filled by output_find_loopback on each call; the loopback path is usable only when all three are
// non-NULL.
static LPALCLOOPBACKOPENDEVICESOFT output_open_loopback = NULL;
static LPALCISRENDERFORMATSUPPORTEDSOFT output_format_supported = NULL;
static LPALCRENDERSAMPLESSOFT output_render_samples = NULL;

// NULL while closed; audio_output_render tests it to refuse rendering when nothing is open.
static ALCdevice *output_device = NULL;
static ALCcontext *output_context = NULL;
// A context of its own for the threads that fill buffers: OpenAL's error
// state belongs to the context, so errors of their calls are read by them
// alone, never by the engine's checks. One thread at a time holds it.
static ALCcontext *output_worker_context = NULL;
// Set only when the device has ALC_EXT_thread_local_context.
static PFNALCSETTHREADCONTEXTPROC output_set_thread_context = NULL;
// Set together with the worker context or not at all: output_open_context drops the context when
// no mutex was made.
static SDL_mutex *output_worker_lock = NULL;
// 0 when no SDL device is open. audio_output_render refuses while this is nonzero, so the callback
// and on-request rendering never pull the loopback device at the same time.
static SDL_AudioDeviceID output_sdl_device = 0;
static int output_limiter = 0;
// std::atexit cannot be undone, so the handler is registered at most once per process; the flag
// stays 1 across later close and open cycles.
static int output_atexit_registered = 0;
// Reset to 0 by audio_output_open and raised once per callback.
static SDL_atomic_t output_callback_count;

static void output_callback(void *userdata, Uint8 *stream, int length) {
  (void)userdata;
  // length is in bytes: 8192 bytes / (4 bytes × 2 channels) = 1024 frames.
  const int frames = length / (int)(sizeof(float) * AUDIO_OUTPUT_CHANNELS);
  output_render_samples(output_device, stream, frames);
  // Runs after rendering, so the recorder gets the same block that is played.
  final_audio_mix(output_device, stream, (size_t)length);
  SDL_AtomicAdd(&output_callback_count, 1);
}

static void output_close_sdl_device(void) {
  // Returns early when nothing is open, so the atexit handler is harmless after an orderly close.
  if (output_sdl_device == 0) return;
  // Waits for a callback that is running; none starts after it.
  SDL_CloseAudioDevice(output_sdl_device);
  output_sdl_device = 0;
  // Balances the SDL_InitSubSystem call in output_open_sdl_device.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

static void output_atexit(void) { output_close_sdl_device(); }

static int output_find_loopback(void) {
  // Only the loopback device is used, never the library's own outputs: keep it from
  // probing them when it first starts (it would connect to a sound server and start
  // threads of its own). A setting the user made stays.
  SDL_setenv("ALSOFT_DRIVERS", "null", 0);
  // With a NULL device this asks about the library's own extensions; nothing is opened yet.
  if (!alcIsExtensionPresent(NULL, "ALC_SOFT_loopback")) {
    AUDIO_LOG(LOG_ERROR, "The OpenAL implementation has no loopback device (ALC_SOFT_loopback)");
    return 0;
  }
  output_open_loopback = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(NULL, "alcLoopbackOpenDeviceSOFT");
  output_format_supported =
      (LPALCISRENDERFORMATSUPPORTEDSOFT)alcGetProcAddress(NULL, "alcIsRenderFormatSupportedSOFT");
  output_render_samples = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(NULL, "alcRenderSamplesSOFT");
  // 1 only when all three functions resolved.
  return output_open_loopback && output_format_supported && output_render_samples;
}

// Has side effects: it sets ALSOFT_DRIVERS unless already set and fills the function pointers.
int audio_output_available(void) { return output_find_loopback(); }

static int output_open_context(void) {
  if (!output_find_loopback()) return 0;
  output_device = output_open_loopback(NULL);
  // Each failure below returns with whatever was opened still in the statics; audio_output_open
  // then calls audio_output_close, which releases it.
  if (!output_device) {
    AUDIO_LOG(LOG_ERROR, "Couldn't open the OpenAL loopback device");
    return 0;
  }
  if (!output_format_supported(output_device, AUDIO_OUTPUT_RATE, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    AUDIO_LOG(LOG_ERROR, "The loopback device can't render float32 stereo at %d Hz", AUDIO_OUTPUT_RATE);
    return 0;
  }
  const int has_limiter = alcIsExtensionPresent(output_device, "ALC_SOFT_output_limiter");
  // The list is zero-terminated. Slots 6 and 7 hold the limiter pair when it applies; otherwise
  // slot 6 stays 0 and ends the list early.
  ALCint attributes[] = {ALC_FREQUENCY, AUDIO_OUTPUT_RATE, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                         ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, 0, 0, 0};
  if (has_limiter) {
    attributes[6] = ALC_OUTPUT_LIMITER_SOFT;
    attributes[7] = ALC_TRUE;
  }
  output_context = alcCreateContext(output_device, attributes);
  if (!output_context || !alcMakeContextCurrent(output_context)) {
    AUDIO_LOG(LOG_ERROR, "Couldn't create the OpenAL context");
    return 0;
  }
  // Made now, before anything renders: a context made later would reset the device.
  if (alcIsExtensionPresent(output_device, "ALC_EXT_thread_local_context")) {
    output_set_thread_context = (PFNALCSETTHREADCONTEXTPROC)alcGetProcAddress(output_device, "alcSetThreadContext");
    // Each step runs only if the one before it produced something: function, then context, then
    // mutex.
    output_worker_context = output_set_thread_context ? alcCreateContext(output_device, attributes) : NULL;
    output_worker_lock = output_worker_context ? SDL_CreateMutex() : NULL;
  }
  // A context without a mutex is destroyed, so audio_output_worker_begin finds NULL and returns 0.
  if (!output_worker_lock) {
    if (output_worker_context) alcDestroyContext(output_worker_context);
    output_worker_context = NULL;
    AUDIO_LOG(LOG_WARN, "No thread-local OpenAL context: songs go into their buffers in the steps");
  }
  // Reads back what the device applied rather than what was asked; it stays ALC_FALSE when the
  // extension is absent.
  ALCint limiter = ALC_FALSE;
  if (has_limiter) alcGetIntegerv(output_device, ALC_OUTPUT_LIMITER_SOFT, 1, &limiter);
  output_limiter = limiter == ALC_TRUE;
  if (!output_limiter) AUDIO_LOG(LOG_WARN, "No output limiter: loud mixes will clip");
  return 1;
}

static int output_open_sdl_device(void) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    AUDIO_LOG(LOG_ERROR, "Couldn't start SDL audio: %s", SDL_GetError());
    return 0;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = AUDIO_OUTPUT_RATE;
  want.format = AUDIO_F32SYS;
  want.channels = AUDIO_OUTPUT_CHANNELS;
  want.samples = AUDIO_OUTPUT_FRAMES;
  want.callback = output_callback;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts whatever the hardware wants, so every
  // block the callback sees is the recorder's format.
  output_sdl_device = SDL_OpenAudioDevice(NULL, 0, &want, &have, 0);
  if (output_sdl_device == 0) {
    AUDIO_LOG(LOG_ERROR, "Couldn't open an audio device: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  // If std::atexit fails, the flag stays 0 and the next open tries again.
  if (!output_atexit_registered) output_atexit_registered = std::atexit(output_atexit) == 0;
  // SDL opens devices paused; unpausing starts the callbacks.
  SDL_PauseAudioDevice(output_sdl_device, 0);
  return 1;
}

int audio_output_open(int with_device) {
  SDL_AtomicSet(&output_callback_count, 0);
  // The SDL device is opened only after the context exists, because its callback renders from that
  // device.
  if (!output_open_context() || (with_device && !output_open_sdl_device())) {
    audio_output_close();
    return 0;
  }
  return 1;
}

void audio_output_close(void) {
  output_close_sdl_device();
  // Detaches the context from this thread before the contexts are destroyed.
  alcMakeContextCurrent(NULL);
  // Worker context and main context go before alcCloseDevice, since both belong to the device.
  // Each pointer is checked, so a half-finished open closes cleanly.
  if (output_worker_context) alcDestroyContext(output_worker_context);
  output_worker_context = NULL;
  if (output_worker_lock) SDL_DestroyMutex(output_worker_lock);
  output_worker_lock = NULL;
  if (output_context) alcDestroyContext(output_context);
  output_context = NULL;
  if (output_device) alcCloseDevice(output_device);
  output_device = NULL;
  output_limiter = 0;
}

int audio_output_render(float *out, int frames) {
  // frames of 0 passes through to the render call; a negative count is refused.
  if (!output_device || output_sdl_device != 0 || frames < 0) return 0;
  output_render_samples(output_device, out, frames);
  return 1;
}

int audio_output_worker_begin(void) {
  // The context is checked before locking. On success the mutex stays held until
  // audio_output_worker_end.
  if (!output_worker_context || SDL_LockMutex(output_worker_lock) != 0) return 0;
  if (output_set_thread_context(output_worker_context)) return 1;
  // When setting the thread context fails, the lock is released so other threads are not blocked.
  SDL_UnlockMutex(output_worker_lock);
  return 0;
}

void audio_output_worker_end(void) {
  // Clears the thread's context before unlocking, so the next thread to lock finds the context
  // free.
  output_set_thread_context(NULL);
  SDL_UnlockMutex(output_worker_lock);
}

int audio_output_has_worker(void) { return output_worker_context != NULL; }

int audio_output_limiter(void) { return output_limiter; }

const char *audio_output_sdl_driver(void) { return output_sdl_device ? SDL_GetCurrentAudioDriver() : NULL; }

uint64_t audio_output_callbacks(void) { return (uint64_t)SDL_AtomicGet(&output_callback_count); }
