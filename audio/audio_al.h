#pragma once
// The engine's checked use of the OpenAL API: the sample formats, and object
// generation and buffer filling that report failure instead of leaving an id
// unwritten or a buffer half filled. Every failure is logged (rate-limited)
// and reported as 0. Thread: the one that owns the audio engine (the format
// values, set before any decoding thread starts, are read by those too).
#include <AL/al.h>

#include <cstddef>
#include <cstdint>

// Formats
// Reads whether the current context takes float32 samples and their format values; 1
// when float32 is there. Called once the context is current, before any thread fills a
// buffer.
int audio_al_init_formats(void);
void audio_al_clear_formats(void);
int audio_al_float32(void);  // 1 when float32 buffers can be made
// The OpenAL format for bits (8, 16, 32 = float) and channels (1, 2); 0 when there is none.
ALenum audio_al_format(uint32_t bits, uint32_t channels);

// Objects
int audio_al_gen_source(ALuint *source);                 // 1 and *source written; 0 and *source = 0
int audio_al_gen_buffers(ALsizei count, ALuint *buffers); // 1 and all written; 0 and all 0
// Fills buffer with size bytes at frequency; 0 for no format, a size over INT32_MAX bytes,
// frequency 0 or above INT32_MAX, or an OpenAL error. Size must be whole frames.
int audio_al_buffer_data(ALuint buffer, ALenum format, const void *data, size_t size, uint32_t frequency);
// The same without a log line, for a thread that must not log (a decoding thread, on a
// context of its own): 0 with *error AL_NO_ERROR when refused before OpenAL, 0 with
// OpenAL's error when it failed.
int audio_al_fill_buffer(ALuint buffer, ALenum format, const void *data, size_t size, uint32_t frequency,
                         ALenum *error);
// Clears OpenAL's pending error so that the next check sees only its own call.
void audio_al_clear_error(void);

// Bytes of sample data the calling thread has handed to OpenAL so far.
uint64_t audio_al_bytes_handed_here(void);
