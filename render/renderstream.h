#pragma once
// The render-stream recorder: when the cvar renderstream.filename names a
// file, every scene that leaves the screen and every final audio mix is
// appended to it as a length-prefixed copy of its draw stream, in the order
// they reach the writer. The file lives in the write directory:
//   "HVRENDER" (8 bytes, no NUL), u32 version 3, then records until the end:
//   u32 n, then n bytes: u32 milliseconds since the time origin, u32 kind
//   (1 scene, 0 audio), payload (the scene's draw commands, or one mix block
//   of interleaved float32 stereo at 48000 Hz).
// Writing happens in jobs on the last janitor worker, so neither the main
// thread nor the audio thread waits for the disk. Whether to record is
// decided once, by the first job, which locks the cvar; a failed write
// deletes the file and recording stays off for the rest of the run.
#include <cstddef>
#include <cstdint>

#include "render/threadstream.h"

#define RENDERSTREAM_MAGIC "HVRENDER"
#define RENDERSTREAM_VERSION 3u

// Start and stop
int renderstream_init(void);   // registers renderstream.filename, clears the started flag; 1, 0 when registration fails
void renderstream_quit(void);  // closes the file when one is open (after the janitors have finished)

// Time origin
// SDL milliseconds at the origin, fixed by its first use (one atomic compare-and-swap,
// whichever thread comes first; never 0). Scenes and mixes are stamped relative to it.
uint32_t renderstream_tick_offset(void);

// Producers
// Takes a scene that left the screen (main thread): queued for writing while a file is
// open or before the first write job ran, else reset and returned to the pool. NULL is ignored.
void renderstream_queue_scene(threadstream *scene);
// One final mixed audio block (audio thread): copied into a pooled stream and queued
// under the same condition; dropped when no stream can be had or grown. device is unused.
void final_audio_mix(void *device, const void *bytes, size_t length);

// Writer
// The janitor job: opens the file on its first run, appends the stream as a record,
// returns the stream to the pool.
void renderstream_write_job(void *stream);

// Inspection (tests)
// 1 while a recording file is open.
int renderstream_recording(void);
