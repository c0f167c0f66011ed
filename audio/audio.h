#pragma once
// The audio engine: one OpenAL source per playing sound, kept in a list of
// AudioSource records; sound files decoded once into cached buffers
// (audio/audio_cache.h); generated sound either as one static buffer or as a
// stream of two buffers that take turns and are refilled from a sample
// callback. The mix is rendered on SDL's audio thread (audio/audio_output.h).
//
// Threads: every function here runs on the thread that owns the engine: the
// main thread at start-up and shutdown, the simulation thread in between.
// The engine takes no lock; openal-soft serializes its API calls with the
// mixing. The sample callback is called from audio_play_source and
// audio_update_source, on that same thread, so it may call into Ruby.
// Left for the first sound by audio_init_at_first_sound, the output opens on
// a thread of its own (audio_open), which touches nothing of the engine's but
// the output and hands it over when done; the engine's thread takes it at the
// first call that needs it after that (audio_output_ready), and audio_quit
// waits for that thread. Sounds asked for while it opens wait, as a song
// waits for its decode, and start once it is open.
//
// What reaches OpenAL is cleaned first: samples are finite, within [-1, 1]
// and whole frames; a gain that is negative or not finite is 0; a pitch that
// is not finite or not above 0 is 1; a position or requested offset that is
// not finite is not applied. Seeking to the end of a sound that does not
// loop stops it and marks it finished.
#include <AL/al.h>

#include <cstddef>
#include <cstdint>

#include "audio/audio_cache.h"

enum AudioSourceKind : uint32_t { AUDIO_KIND_FILE = 0, AUDIO_KIND_STATIC = 1, AUDIO_KIND_STREAM = 2 };
// What a source waits for before it can play.
enum AudioSourceWait : uint32_t { AUDIO_WAIT_NONE = 0, AUDIO_WAIT_FILE = 1, AUDIO_WAIT_OUTPUT = 2 };

// The sample callback of a streaming source: given the callback argument (the address of
// the record's callable field), a newly SDL_malloc'd array of samples and *count, or NULL
// when the stream is over.
typedef float *(*AudioSampleCallback)(void *argument, size_t *count);

struct AudioSource;
// Called once on a record that is about to be freed, so that its owner lets go of what the
// record's callable and handle fields hold.
typedef void (*AudioSourceRelease)(AudioSource *source);

struct AudioSource {
  uint32_t kind;  // AudioSourceKind
  union {
    const char *path;              // file: the request's path; in a record the cache entry's copy
    float *samples;                // static: the request's samples (cleaned in place when played)
    AudioSampleCallback callback;  // stream
  } input;
  union {
    AudioBufferCacheEntry *entry;  // file
    struct {
      size_t count;  // samples in input.samples
      ALuint buffer;
    } samples;              // static
    void *callback_argument;  // stream: &callable of the record
  } source_data;
  void *callable;  // stream: what the sample callback reads (owned through release)
  uint32_t draining;
  ALuint stream_buffers[2];
  uint32_t channels;
  uint32_t rate;
  float duration;  // seconds; 0 for streams
  float x, y, z;
  float gain;
  float pitch;
  float requested_offset;  // seconds
  float applied_offset;    // seconds
  uint32_t looping;
  uint32_t paused;
  uint32_t finished;
  uint32_t waiting;         // AudioSourceWait: its file still decodes, or the output still opens
  uint32_t length_changed;  // set when a waiting source's duration changed as it arrived; the owner clears it
  ALuint al_source;
  void *handle;                // the owner's handle for this record (owned through release)
  AudioSourceRelease release;  // NULL: nothing to let go of
  AudioSource *prev, *next;
};

// Start and stop
// Opens the output (loopback device rendered by an SDL device); when no device opens, sets
// SDL_AUDIODRIVER to "dummy" and tries once more. 1 on success, 0 on failure.
int audio_init(void);
// The same without an SDL device: the mix is rendered only by audio_output_render.
int audio_init_without_device(void);
// Start-up when nothing records the mix: checks that the OpenAL library offers the output
// and leaves opening it to the first sound, so a game that plays none never pays for the
// device, its mixing thread and buffers, nor for closing them at quit. 1 when the output
// can be had, else 0 (reason logged).
int audio_init_at_first_sound(void);
// Starts opening the output left for the first sound (audio_init's work, with its fallback
// to the dummy driver, by SDL's hint) on a thread of its own, once; 1 when the output is
// open or opening, else 0. Never waits.
int audio_start_opening(void);
// 1 when the output is open, taking it over from the thread that opened it the first time;
// 0 while it still opens, when it could not be opened, or after audio_quit. Never waits.
int audio_output_ready(void);
// 1 while an open in the background has not been taken over yet.
int audio_output_opening(void);
// Tests: while held (1), the thread that opens in the background waits before it opens
// anything; 0 lets it go (audio_quit lets it go too).
void audio_hold_background_open(int held);
// Waits for an open under way, silences and stops every source, deletes the cached buffers,
// closes the output.
void audio_quit(void);

// Sources
// A new playing (or paused) source from request (copied), at the head of the live list;
// NULL when the request is bogus, no output can be had, or a decoder, buffer, source or
// allocation fails. The first starts the output's opening; while it opens, the record waits (AUDIO_WAIT_OUTPUT) with
// copies of the path or samples and a file's probed format and length (a file no decoder
// takes is refused then), and starts at the first update after the output is open, as a
// request made then would (finished when that fails).
AudioSource *audio_play_source(const AudioSource *request);
// Applies the record's parameters to its OpenAL source and reads its state back (streams
// are refilled here); marks it finished when it stopped for good. A source whose file
// decodes in the background waits, neither playing nor moving, with the duration its
// probe told, its applied offset holding the offset asked for meanwhile, and starts there
// at the first update after the decode (length_changed set when the decoded duration
// differs); a failed decode finishes it. A paused source that never played reads back
// the offset it will start from.
void audio_update_source(AudioSource *source);
// Stops, unlinks and frees one source; NULL is ignored.
void audio_stop_source(AudioSource *source);
// Refills and queues one buffer of a stream from its callback; 1 when queued, else 0.
int fill_procedural_buffer(AudioSource *source, ALuint buffer);

// The live list, for the per-step reconciliation
AudioSource *audio_live_sources(void);  // head of the live list
// Moves a live source to the kept list (order kept).
void audio_keep_source(AudioSource *source);
// Stops every source still in the live list; the kept list becomes the live list.
void audio_stop_unkept_sources(void);
// Live sources now.
size_t audio_live_count(void);

// Parameter cleaning (shared with the reconciliation)
float audio_clean_gain(float gain);    // 0 for negative or non-finite values
float audio_clean_pitch(float pitch);  // 1 for values not above 0 or non-finite
