#include "render/renderstream.h"

#include <SDL.h>
#include <physfs.h>

#include "services/cvar.h"
#include "services/janitor.h"

#define RENDERSTREAM_CVAR "renderstream.filename"

// The cvar's value, read by the first write job only.
static char *renderstream_filename = NULL;
// Written by the writer (the last janitor worker) alone; the producers read
// the two flags to decide whether a stream is worth queueing.
static PHYSFS_File *renderstream_file = NULL;
static char *renderstream_path = NULL;  // the open file's name, to delete it after a failed write
static SDL_atomic_t renderstream_started;
static SDL_atomic_t renderstream_open;
static SDL_atomic_t renderstream_origin;

int renderstream_init(void) {
  SDL_AtomicSet(&renderstream_started, 0);
  SDL_AtomicSet(&renderstream_open, 0);
  return cvar_register_string(RENDERSTREAM_CVAR, "Filename to save render stream to. If empty, no stream is saved.",
                              &renderstream_filename, "");
}

static void renderstream_close(int remove) {
  if (renderstream_file) PHYSFS_close(renderstream_file);
  renderstream_file = NULL;
  SDL_AtomicSet(&renderstream_open, 0);
  if (remove && renderstream_path) PHYSFS_delete(renderstream_path);
  SDL_free(renderstream_path);
  renderstream_path = NULL;
}

void renderstream_quit(void) { renderstream_close(0); }

int renderstream_recording(void) { return SDL_AtomicGet(&renderstream_open); }

uint32_t renderstream_tick_offset(void) {
  const int origin = SDL_AtomicGet(&renderstream_origin);
  if (origin != 0) return (uint32_t)origin;
  // 0 means unset, so a clock that reads 0 counts as 1.
  uint32_t now = SDL_GetTicks();
  if (now == 0) now = 1;
  if (SDL_AtomicCAS(&renderstream_origin, 0, (int)now)) return now;
  return (uint32_t)SDL_AtomicGet(&renderstream_origin);
}

// Whether a new record can still reach a file: one is open, or the first
// job has not yet decided.
static int renderstream_wanted(void) {
  return SDL_AtomicGet(&renderstream_open) || !SDL_AtomicGet(&renderstream_started);
}

// Queues stream for the writer; a job the janitor refuses (none running,
// shutting down, no memory) gives the stream back to the pool.
static void renderstream_queue(threadstream *stream) {
  if (!janitor_queue_job(renderstream_write_job, stream, -1, 0)) threadstream_free(stream);
}

void renderstream_queue_scene(threadstream *scene) {
  if (!scene) return;
  if (renderstream_wanted()) {
    renderstream_queue(scene);
  } else {
    threadstream_free(scene);
  }
}

void final_audio_mix(void *device, const void *bytes, size_t length) {
  (void)device;
  if (!renderstream_wanted() || (length > 0 && !bytes) || length > UINT32_MAX) return;
  threadstream *stream = threadstream_allocate();
  if (!stream) return;
  const uint32_t now = SDL_GetTicks();
  threadstream_pack_int(stream, now - renderstream_tick_offset());
  threadstream_pack_int(stream, THREADSTREAM_KIND_AUDIO);
  threadstream_pack_bytes(stream, bytes, length);
  if (stream->failed || !renderstream_wanted()) {
    threadstream_free(stream);
    return;
  }
  renderstream_queue(stream);
}

static int renderstream_write(const void *data, size_t length) {
  return PHYSFS_writeBytes(renderstream_file, data, (PHYSFS_uint64)length) == (PHYSFS_sint64)length;
}

// The first job decides: with a file name, open it and write the header.
static void renderstream_open_file(void) {
  cvar_lock(RENDERSTREAM_CVAR);
  if (!renderstream_filename || !*renderstream_filename) return;
  renderstream_path = SDL_strdup(renderstream_filename);
  if (!renderstream_path) return;
  renderstream_file = PHYSFS_openWrite(renderstream_path);
  if (!renderstream_file) {
    SDL_free(renderstream_path);
    renderstream_path = NULL;
    return;
  }
  const uint32_t version = RENDERSTREAM_VERSION;
  if (!renderstream_write(RENDERSTREAM_MAGIC, 8) || !renderstream_write(&version, sizeof(version))) {
    renderstream_close(1);
    return;
  }
  SDL_AtomicSet(&renderstream_open, 1);
}

void renderstream_write_job(void *arg) {
  threadstream *stream = (threadstream *)arg;
  if (!SDL_AtomicGet(&renderstream_started)) {
    renderstream_open_file();
    // Only now: until the file is known to be open, the producers keep queueing.
    SDL_AtomicSet(&renderstream_started, 1);
  }
  if (renderstream_file && stream) {
    const uint32_t length = (uint32_t)stream->used;
    if (stream->used > UINT32_MAX || !renderstream_write(&length, sizeof(length)) ||
        !renderstream_write(stream->data, (size_t)stream->used)) {
      renderstream_close(1);
    }
  }
  threadstream_free(stream);
}
