#pragma once
// The decoded-buffer cache: each sound file is decoded once into an OpenAL
// buffer, found again by its exact path and shared by every source that
// plays it. Entries live until audio_cache_clear (at audio_quit), whatever
// their reference count. A file that could not be decoded or put into a
// buffer is not cached, so the next request for its path tries again.
//
// A compressed file (Ogg or MP3) of AUDIO_CACHE_BACKGROUND_BYTES or more is
// decoded on a thread of its own, since a song takes the better part of a
// second to decode. It is probed first, on the caller's thread (an Ogg file is
// read whole, which its decode then takes over; of an MP3 file only the frame
// headers are read, through a small buffer): a
// file no decoder opens is refused there and then, and the entry of one that
// opens is returned at once without a buffer but with the format and size
// the probe found, so its length is known from the start. The decoding
// thread also fills the entry's buffer (a three-minute song is tens of MB,
// which the step that found it decoded used to copy, frozen for a tenth of a
// second and more), so audio_cache_ready only hands the buffer over once the
// thread has ended, whatever the song's length. A background decode
// that fails leaves the entry without buffer or size; the next request for
// its path tries it again.
// Thread: the one that owns the audio engine, which also writes every log
// line (the decoding threads touch only their own job and its buffer, which
// the engine's thread made for them and takes over once they have ended).
#include <AL/al.h>

#include <cstddef>
#include <cstdint>

struct AudioBufferCacheEntry {
  char *path;          // own copy
  ALuint buffer;       // 0 only while its file decodes in the background or after that failed
  uint32_t references; // sources that play it now
  size_t size;         // bytes of sample data (while decoding: what the probe expects)
  uint32_t bits;       // 8, 16 or 32
  uint32_t channels;
  uint32_t frequency;
  struct AudioCacheDecode *decode;  // the decode under way; NULL once it has ended
  AudioBufferCacheEntry *next;
};

// Compressed files at least this long decode in the background.
#define AUDIO_CACHE_BACKGROUND_BYTES (16u * 1024u)
// At most this many decodes run at once; a file asked for beyond them waits for one to end.
#define AUDIO_CACHE_MAX_DECODES 4

// The entry for path: the cached one, else a newly decoded one pushed at the head; NULL
// when path is NULL or no decoder, allocation or buffer works (reason logged). An entry
// whose file decodes in the background has no buffer yet (see audio_cache_ready).
AudioBufferCacheEntry *audio_cache_get(const char *path);
// 1 when the entry's buffer is there (taking it over from a finished background decode,
// whose size may differ from the probe's), 0 while its file is still decoding, -1 when
// that decode failed (reason logged).
int audio_cache_ready(AudioBufferCacheEntry *entry);
// The size from which compressed files decode in the background (tests lower it); 0
// restores AUDIO_CACHE_BACKGROUND_BYTES.
void audio_cache_set_background_bytes(size_t bytes);
// The cached entry for path without decoding; NULL when none.
AudioBufferCacheEntry *audio_cache_find(const char *path);
// Waits for the decodes under way, deletes every entry's buffer and frees the entries.
void audio_cache_clear(void);
// Seconds of sound in an entry: frames / frequency; 0 for an empty format.
float audio_cache_duration(const AudioBufferCacheEntry *entry);
