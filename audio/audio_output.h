#pragma once
// Where the mix goes: openal-soft's loopback device (ALC_SOFT_loopback) makes
// the OpenAL context, and an SDL audio device's callback renders it, 1024
// frames of float32 stereo at 48000 Hz per block, and hands every block to
// the render-stream recorder (final_audio_mix). The context asks for the
// output limiter, without which a few loud sources clip far past full scale.
// Without an SDL device (tests, benchmarks) the mix is rendered on request.
// The OpenAL library's own output backends are never used (ALSOFT_DRIVERS is
// "null" unless the environment says otherwise).
//
// Threads: open on the thread that owns the audio engine or on a thread that
// opens it for the engine and hands it over once done (nothing else touches
// the output meanwhile); close on the engine's thread; the
// callback runs on SDL's audio thread and touches only the loopback device;
// decoding threads fill buffers through a second context (below), which
// must be let go before the output closes.
// Closing stops the SDL device (which waits for a running callback) before
// the context and the loopback device go. An exit that skips the orderly
// shutdown stops the SDL device too (an atexit handler), so no callback
// renders a device that the OpenAL library is tearing down.
#include <cstddef>
#include <cstdint>

#define AUDIO_OUTPUT_RATE 48000
#define AUDIO_OUTPUT_CHANNELS 2
#define AUDIO_OUTPUT_FRAMES 1024

// Opens the loopback device and its context (made current), then, when with_device, the
// SDL device, started. 1 on success; 0 with everything closed again (reason logged).
int audio_output_open(int with_device);
// Stops the SDL device, then destroys the context and closes the loopback device.
void audio_output_close(void);
// Whether the OpenAL library offers the loopback device, without opening anything; 1 or 0
// (reason logged).
int audio_output_available(void);

// Renders frames of interleaved float32 stereo into out (no SDL device running);
// 1, or 0 when nothing is open or an SDL device renders.
int audio_output_render(float *out, int frames);

// Filling buffers from other threads
// Makes the output's second context current on the calling thread, taking it
// from any other thread first (they wait): its OpenAL calls and their errors
// then stay apart from the engine's. 1 when it is current; 0 when the library
// has no thread-local contexts (or nothing is open), and the thread must not
// call OpenAL.
int audio_output_worker_begin(void);
// Lets the second context go again (after a begin that gave 1).
void audio_output_worker_end(void);
// 1 when the open output has that second context.
int audio_output_has_worker(void);

// State (tests)
int audio_output_limiter(void);           // 1 when the context reports the limiter on
const char *audio_output_sdl_driver(void);  // SDL's audio driver while a device is open, else NULL
uint64_t audio_output_callbacks(void);    // callbacks rendered since the device opened
