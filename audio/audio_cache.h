#pragma once
// The decoded-buffer cache: each sound file is decoded once into OpenAL
// buffers, found again by its exact path and shared by every source that
// plays it. A short sound's entry lives until audio_cache_clear (at
// audio_quit), whatever its reference count. A file that could not be
// decoded or put into buffers is not cached, so the next request for its
// path tries again.
//
// Songs are let go: three minutes of song are 30 to 60 MB of samples, and a
// game that plays one song after another would otherwise keep every one of
// them. The songs no source plays are kept within AUDIO_CACHE_SONG_BUDGET_BYTES;
// past it, whenever a file is about to decode or a song has just been put into
// its buffers, the one played longest ago goes (buffers deleted, entry freed,
// its finished job with it) and decodes again at its next play. A song some
// source plays (or holds paused), or whose thread still decodes it, is never
// let go; the samples themselves are freed as soon as the buffers hold them.
//
// A song (an Ogg or MP3 file of AUDIO_CACHE_BACKGROUND_BYTES or more, a WAV
// file of AUDIO_CACHE_BACKGROUND_WAV_BYTES or more) is decoded on a thread of
// its own, since a song takes the better part of a second to decode. It is
// probed first, on the caller's thread (a WAV file by its chunk headers, a
// long Ogg file by its header pages and last 64 KiB, a short one read whole,
// which its decode then takes over, an MP3 file by its frame headers through
// a small buffer): a file no decoder opens is refused
// there and then, and the entry of one that opens is returned at once without
// buffers but with the format and size the probe found, so its length is
// known from the start.
//
// A song is held as a run of short buffers (AUDIO_CACHE_CHUNK_FRAMES each)
// that sources queue whole: OpenAL copies samples into a buffer holding a
// lock that every buffer call of the engine's thread takes too, and a
// three-minute song in one buffer held it for a tenth of a second and more.
// The decoding thread fills them, one short hold at a time, through the
// output's second context (audio_output_worker_begin), so its OpenAL errors
// are never read as the engine's; without that context the engine's thread
// fills them, AUDIO_CACHE_STEP_BYTES per step. A
// background decode that fails leaves the entry without buffers or size; the
// next request for its path tries it again. audio_cache_clear stops the
// decodes under way instead of waiting for them to finish.
// Thread: the one that owns the audio engine, which also writes every log
// line (the decoding threads touch only their own job and its buffers, which
// the engine's thread takes over once they have ended).
#include <AL/al.h>

#include <cstddef>
#include <cstdint>

struct AudioBufferCacheEntry {
  char *path;          // own copy
  ALuint *buffers;        // the sound in order, SDL_malloc'd; NULL while its file decodes or after that failed
  uint32_t buffer_count;  // 1 for a sound read in the step
  uint32_t references; // sources that play it now
  size_t size;         // bytes of sample data (while decoding: what the probe expects)
  uint32_t bits;       // 8, 16 or 32
  uint32_t channels;
  uint32_t frequency;
  uint32_t song;       // 1: decoded in the background, let go when no source plays it and the songs pass the budget
  uint64_t last_used;  // when a source last asked for it or was seen playing it (a count, not a time)
  struct AudioCacheDecode *decode;  // the decode under way; NULL once it has ended
  AudioBufferCacheEntry *next;
};

// Compressed files at least this long decode in the background, and WAV files this long.
#define AUDIO_CACHE_BACKGROUND_BYTES (16u * 1024u)
#define AUDIO_CACHE_BACKGROUND_WAV_BYTES (1024u * 1024u)
// Frames per buffer of a song: a third of a second at 48 kHz.
#define AUDIO_CACHE_CHUNK_FRAMES 16384u
// Bytes of songs the engine's thread puts into buffers per step (AUDIO_CACHE_STEP_MS or
// less) when no second context lets the decoding threads do it.
#define AUDIO_CACHE_STEP_BYTES (512u * 1024u)
#define AUDIO_CACHE_STEP_MS 15u
// At most this many decodes run at once; a file asked for beyond them waits for one to end.
#define AUDIO_CACHE_MAX_DECODES 4
// Bytes of sample data of the songs no source plays that the cache keeps (four
// three-minute songs of float samples); the one played longest ago goes first.
#define AUDIO_CACHE_SONG_BUDGET_BYTES (256u * 1024u * 1024u)

// The entry for path: the cached one, else a newly decoded one pushed at the head; NULL
// when path is NULL or no decoder, allocation or buffer works (reason logged). An entry
// whose file decodes in the background has no buffers yet (see audio_cache_ready).
AudioBufferCacheEntry *audio_cache_get(const char *path);
// 1 when the entry's buffers are there (taking them over from a finished background
// decode, whose size may differ from the probe's), 0 while its file is still decoding or
// filling them, -1 when that failed (reason logged).
int audio_cache_ready(AudioBufferCacheEntry *entry);
// The size from which compressed files decode in the background (tests lower it); 0
// restores AUDIO_CACHE_BACKGROUND_BYTES.
void audio_cache_set_background_bytes(size_t bytes);
// The bytes of songs no source plays that are kept (tests lower it); 0 restores
// AUDIO_CACHE_SONG_BUDGET_BYTES.
void audio_cache_set_song_budget(size_t bytes);
// 0 makes the engine's thread fill songs' buffers as without a second context (tests,
// benchmarks); 1 (the default) lets the decoding threads do it where they can.
void audio_cache_set_thread_fill(int allowed);
// The cached entry for path without decoding; NULL when none.
AudioBufferCacheEntry *audio_cache_find(const char *path);
// Decoding threads that have not ended yet (tests, benchmarks).
int audio_cache_decodes_under_way(void);
// Logs (rate-limited) that the file at path is refused, and why in a few words.
void audio_cache_log_unsupported(const char *path, const char *why);
// Stops the decodes under way, deletes every entry's buffers and frees the entries; the
// log counts the decodes that were still running and gave up.
void audio_cache_clear(void);
// Seconds of sound in an entry: frames / frequency; 0 for an empty format.
float audio_cache_duration(const AudioBufferCacheEntry *entry);
