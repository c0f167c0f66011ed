// The draw stream and its pool. No Ruby here: the Ruby-value packers live in
// threadstream_ruby.cpp.
#include "render/threadstream.h"

#include <cstdarg>
#include <cstring>

namespace {

// Reset streams, most recently returned first. The head is touched with
// SDL's atomic pointer operations, and always under the mutex as well.
struct ThreadstreamPool {
  void *head;
  SDL_mutex *mutex;
};

ThreadstreamPool pool;

const char empty_string[1] = {0};

// Marks the stream failed with the reason in SDL's error text; always 0.
int fail(threadstream *ts, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);

int fail(threadstream *ts, const char *fmt, ...) {
  ts->failed = 1;
  char text[128];
  va_list ap;
  va_start(ap, fmt);
  SDL_vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  SDL_SetError("%s", text);
  return 0;
}

// Room for n more bytes, by doubling. Every pack goes through here, so this
// is also where a failed stream stops taking data.
int grow(threadstream *ts, size_t n) {
  if (!ts || ts->failed) {
    return 0;
  }
  if (n > UINT64_MAX - ts->used) {
    return fail(ts, "draw stream: %llu more bytes cannot be addressed", (unsigned long long)n);
  }
  uint64_t need = ts->used + n;
  if (need <= ts->capacity) {
    return 1;
  }
  uint64_t capacity = ts->capacity ? ts->capacity : THREADSTREAM_INITIAL_CAPACITY;
  while (capacity < need) {
    if (capacity > UINT64_MAX / 2) {
      return fail(ts, "draw stream: cannot grow to %llu bytes", (unsigned long long)need);
    }
    capacity *= 2;
  }
  if ((size_t)capacity != capacity) {
    return fail(ts, "draw stream: cannot grow to %llu bytes", (unsigned long long)need);
  }
  void *data = SDL_realloc(ts->data, (size_t)capacity);
  if (!data) {
    // The old buffer and what it holds stay; the stream is dead until reset.
    SDL_OutOfMemory();
    ts->failed = 1;
    return 0;
  }
  ts->data = (uint8_t *)data;
  ts->capacity = capacity;
  return 1;
}

int append(threadstream *ts, const void *bytes, size_t n) {
  if (!grow(ts, n)) {
    return 0;
  }
  if (n) {
    memcpy(ts->data + ts->used, bytes, n);
    ts->used += n;
  }
  return 1;
}

// Whether n more bytes can be read; a short read marks the stream failed.
int readable(threadstream *ts, uint64_t n) {
  if (!ts || ts->failed) {
    return 0;
  }
  if (ts->read_pos > ts->used || n > ts->used - ts->read_pos) {
    ts->failed = 1;
    return 0;
  }
  return 1;
}

int overwrite(threadstream *ts, uint64_t offset, const void *bytes, size_t n) {
  if (!ts || offset > ts->used || n > ts->used - offset) {
    return 0;
  }
  memcpy(ts->data + offset, bytes, n);
  return 1;
}

void pool_push(threadstream *ts) {
  SDL_LockMutex(pool.mutex);
  ts->next = (threadstream *)SDL_AtomicGetPtr(&pool.head);
  SDL_AtomicSetPtr(&pool.head, ts);
  SDL_UnlockMutex(pool.mutex);
}

threadstream *pool_pop(void) {
  SDL_LockMutex(pool.mutex);
  threadstream *ts = (threadstream *)SDL_AtomicGetPtr(&pool.head);
  if (ts) {
    SDL_AtomicSetPtr(&pool.head, ts->next);
    ts->next = nullptr;
  }
  SDL_UnlockMutex(pool.mutex);
  return ts;
}

void destroy(threadstream *ts) {
  SDL_free(ts->data);
  SDL_free(ts);
}

}  // namespace

int threadstream_init(void) {
  if (pool.mutex) {
    return 1;
  }
  SDL_AtomicSetPtr(&pool.head, nullptr);
  pool.mutex = SDL_CreateMutex();
  return pool.mutex != nullptr;
}

void threadstream_quit(void) {
  if (!pool.mutex) {
    return;
  }
  SDL_LockMutex(pool.mutex);
  threadstream *ts = (threadstream *)SDL_AtomicGetPtr(&pool.head);
  SDL_AtomicSetPtr(&pool.head, nullptr);
  SDL_UnlockMutex(pool.mutex);
  while (ts) {
    threadstream *next = ts->next;
    destroy(ts);
    ts = next;
  }
  SDL_DestroyMutex(pool.mutex);
  pool.mutex = nullptr;
}

threadstream *threadstream_allocate(void) {
  if (pool.mutex) {
    threadstream *ts = pool_pop();
    if (ts) {
      return ts;
    }
  }
  threadstream *ts = (threadstream *)SDL_calloc(1, sizeof(threadstream));
  if (!ts) {
    SDL_OutOfMemory();
    return nullptr;
  }
  ts->data = (uint8_t *)SDL_malloc(THREADSTREAM_INITIAL_CAPACITY);
  if (!ts->data) {
    SDL_free(ts);
    SDL_OutOfMemory();
    return nullptr;
  }
  ts->capacity = THREADSTREAM_INITIAL_CAPACITY;
  return ts;
}

void threadstream_free(threadstream *ts) {
  if (!ts) {
    return;
  }
  ts->failed = 0;
  ts->read_pos = 0;
  ts->used = 0;
  if (!pool.mutex) {
    // Outside init/quit there is no pool to keep it in.
    destroy(ts);
    return;
  }
  pool_push(ts);
}

int threadstream_claim_space(threadstream *ts, size_t n) {
  return grow(ts, n);
}

int threadstream_pack_int(threadstream *ts, uint32_t value) {
  return append(ts, &value, sizeof value);
}

int threadstream_pack_float(threadstream *ts, float value) {
  return append(ts, &value, sizeof value);
}

int threadstream_pack_size_t(threadstream *ts, uint64_t value) {
  return append(ts, &value, sizeof value);
}

int threadstream_pack_buffer(threadstream *ts, const void *data, size_t len) {
  if (!data) {
    return threadstream_pack_int(ts, THREADSTREAM_NONE);
  }
  if (!ts || ts->failed) {
    return 0;
  }
  if (len >= THREADSTREAM_NONE) {
    // Its length would read as the none marker (or be cut to 32 bits) and
    // everything after it as garbage: fail the stream instead.
    return fail(ts, "draw stream: a buffer of %llu bytes is too long", (unsigned long long)len);
  }
  // The padding never needs more room: capacity is a multiple of 4.
  if (!grow(ts, 4 + len + 1)) {
    return 0;
  }
  uint32_t len32 = (uint32_t)len;
  memcpy(ts->data + ts->used, &len32, 4);
  if (len) {
    memcpy(ts->data + ts->used + 4, data, len);
  }
  uint64_t end = ts->used + 4 + len;
  uint64_t padded = (end + 1 + 3) & ~(uint64_t)3;
  // Zeroed, so that identical scenes are identical bytes (recorded files).
  memset(ts->data + end, 0, (size_t)(padded - end));
  ts->used = padded;
  return 1;
}

int threadstream_pack_string(threadstream *ts, const char *str) {
  return threadstream_pack_buffer(ts, str, str ? strlen(str) : 0);
}

int threadstream_pack_bytes(threadstream *ts, const void *data, size_t len) {
  if (!data && len && ts && !ts->failed) {
    return fail(ts, "draw stream: no bytes to pack");
  }
  return append(ts, data, len);
}

void *threadstream_reserve(threadstream *ts, size_t n) {
  if (!grow(ts, n)) {
    return nullptr;
  }
  return ts->data + ts->used;
}

int threadstream_commit(threadstream *ts, size_t n) {
  if (!ts || ts->failed || n > ts->capacity - ts->used) {
    return 0;
  }
  ts->used += n;
  return 1;
}

int threadstream_set_int_at(threadstream *ts, uint64_t offset, uint32_t value) {
  return overwrite(ts, offset, &value, sizeof value);
}

int threadstream_set_size_t_at(threadstream *ts, uint64_t offset, uint64_t value) {
  return overwrite(ts, offset, &value, sizeof value);
}

int threadstream_pack_scene_header(threadstream *ts) {
  // Both or neither: a failed second pack fails the stream anyway.
  int ok = threadstream_pack_int(ts, 0);
  return threadstream_pack_int(ts, THREADSTREAM_KIND_SCENE) && ok;
}

int threadstream_stamp_scene(threadstream *ts, uint32_t milliseconds) {
  return threadstream_set_int_at(ts, 0, milliseconds);
}

int threadstream_eos(const threadstream *ts) {
  return !ts || ts->failed || ts->read_pos >= ts->used;
}

uint64_t threadstream_unpack_size_t(threadstream *ts) {
  uint64_t value = 0;
  if (readable(ts, sizeof value)) {
    memcpy(&value, ts->data + ts->read_pos, sizeof value);
    ts->read_pos += sizeof value;
  }
  return value;
}

uint32_t threadstream_unpack_int(threadstream *ts) {
  uint32_t value = 0;
  if (readable(ts, sizeof value)) {
    memcpy(&value, ts->data + ts->read_pos, sizeof value);
    ts->read_pos += sizeof value;
  }
  return value;
}

float threadstream_unpack_float(threadstream *ts) {
  float value = 0.0f;
  if (readable(ts, sizeof value)) {
    memcpy(&value, ts->data + ts->read_pos, sizeof value);
    ts->read_pos += sizeof value;
  }
  return value;
}

const char *threadstream_unpack_buffer(threadstream *ts, uint32_t *len) {
  if (len) {
    *len = 0;
  }
  uint32_t n = 0;
  if (!readable(ts, sizeof n)) {
    return empty_string;
  }
  memcpy(&n, ts->data + ts->read_pos, sizeof n);
  ts->read_pos += sizeof n;
  if (n == THREADSTREAM_NONE) {
    return nullptr;
  }
  if (!readable(ts, (uint64_t)n + 1)) {
    return empty_string;
  }
  const char *bytes = (const char *)ts->data + ts->read_pos;
  if (bytes[n] != '\0') {
    // Not something a writer here made; refuse to hand out an unterminated string.
    ts->failed = 1;
    return empty_string;
  }
  uint64_t end = (ts->read_pos + n + 1 + 3) & ~(uint64_t)3;
  ts->read_pos = end < ts->used ? end : ts->used;
  if (len) {
    *len = n;
  }
  return bytes;
}

const char *threadstream_unpack_string(threadstream *ts, uint32_t *len) {
  return threadstream_unpack_buffer(ts, len);
}

const void *threadstream_unpack_bytes(threadstream *ts, size_t n) {
  if (!readable(ts, n)) {
    return nullptr;
  }
  const void *bytes = ts->data + ts->read_pos;
  ts->read_pos += n;
  return bytes;
}
