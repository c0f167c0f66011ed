#pragma once
// The draw stream: a growable byte buffer with a read position, the one
// container in which data crosses between threads (scenes, event batches,
// recorded audio mixes). Streams come from a process-wide pool and go back
// to it with their grown buffers, so a running engine stops allocating.
//
// Encoding: untagged 4-byte elements in native byte order. A buffer element
// is a u32 length, the bytes, a NUL and zero padding up to a multiple of 4
// of `used`; the length THREADSTREAM_NONE alone marks an absent string.
//
// Errors are sticky: a failed growth or a read past `used` sets `failed`;
// from then on every pack does nothing and `threadstream_eos` reports the
// end, so a half-written command is never followed by more data and a
// reader's loop stops at its next check. Every function accepts NULL.
#include <cstddef>
#include <cstdint>

#include <SDL.h>

struct threadstream {
  uint8_t *data;          // owned content, reallocated as it grows
  uint64_t read_pos;      // offset of the next read
  uint64_t used;          // bytes written
  uint64_t capacity;      // bytes allocated: 1024, then only ever doubled
  int32_t failed;         // set by a failed growth or a read past `used`
  threadstream *next;     // link in the pool or a queue
};

#define THREADSTREAM_INITIAL_CAPACITY 1024u
#define THREADSTREAM_NONE 0xFFFFFFFFu  // buffer length of an absent string

// Scene header: u32 milliseconds since the render-stream time origin, then
// u32 kind; the draw commands follow from offset 8.
#define THREADSTREAM_SCENE_HEADER_SIZE 8u
#define THREADSTREAM_KIND_AUDIO 0u
#define THREADSTREAM_KIND_SCENE 1u

// Event batch: u64 event count, then one raw SDL_Event per 56-byte slot.
#define THREADSTREAM_EVENT_BATCH_HEADER_SIZE 8u
#define THREADSTREAM_EVENT_SIZE 56u
static_assert(sizeof(SDL_Event) == THREADSTREAM_EVENT_SIZE, "event batches hold SDL 2's 56-byte SDL_Event");

// Pool.
int threadstream_init(void);                 // empties the pool, creates its mutex; 0 when the mutex fails
void threadstream_quit(void);                // frees every pooled stream and the mutex
threadstream *threadstream_allocate(void);   // a reset stream from the pool, else a new one; NULL when out of memory
void threadstream_free(threadstream *ts);    // resets read_pos, used, failed (keeps the buffer) and pools it

// Writing: 1 on success, 0 when the stream is NULL, failed, or cannot grow.
int threadstream_claim_space(threadstream *ts, size_t n);                   // room for n more bytes, writes nothing
int threadstream_pack_int(threadstream *ts, uint32_t value);                // 4 bytes (take i32 as u32)
int threadstream_pack_float(threadstream *ts, float value);                 // 4 bytes
int threadstream_pack_size_t(threadstream *ts, uint64_t value);             // 8 bytes
int threadstream_pack_buffer(threadstream *ts, const void *data, size_t len);  // buffer element; NULL data: none marker
int threadstream_pack_string(threadstream *ts, const char *str);            // buffer of strlen bytes; NULL: none marker
int threadstream_pack_bytes(threadstream *ts, const void *data, size_t len);   // raw bytes, no length, no padding

// Writing in place (event slots): reserve room, fill it, then commit it.
void *threadstream_reserve(threadstream *ts, size_t n);   // pointer to room for n bytes at `used`; NULL on failure
int threadstream_commit(threadstream *ts, size_t n);      // counts n reserved bytes as written; 0 past capacity

// Overwriting what is already written (scene time stamp, event count).
int threadstream_set_int_at(threadstream *ts, uint64_t offset, uint32_t value);     // 0 when offset+4 > used
int threadstream_set_size_t_at(threadstream *ts, uint64_t offset, uint64_t value);  // 0 when offset+8 > used

// Scene header.
int threadstream_pack_scene_header(threadstream *ts);                 // u32 0 (time stamp), u32 kind 1
int threadstream_stamp_scene(threadstream *ts, uint32_t milliseconds);  // overwrites the time stamp; 0 without a header

// Reading: a read past `used` sets `failed` and yields 0, 0.0 or "" with
// length 0, leaving read_pos where it was.
int threadstream_eos(const threadstream *ts);              // 1 when NULL, failed, or read_pos >= used
uint64_t threadstream_unpack_size_t(threadstream *ts);     // next u64
uint32_t threadstream_unpack_int(threadstream *ts);        // next u32 (take it as i32 where the format says so)
float threadstream_unpack_float(threadstream *ts);         // next f32
const char *threadstream_unpack_buffer(threadstream *ts, uint32_t *len);  // bytes inside the stream, NUL-terminated; NULL for none
const char *threadstream_unpack_string(threadstream *ts, uint32_t *len);  // same as threadstream_unpack_buffer
const void *threadstream_unpack_bytes(threadstream *ts, size_t n);        // next n raw bytes inside the stream; NULL past the end
