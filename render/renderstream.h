#pragma once
// The render-stream recorder's entry points. Recording is not built yet:
// the cvar exists and the time origin works, but a scene that leaves the
// screen simply goes back to the stream pool and no file is ever written.
#include <cstdint>

#include "render/threadstream.h"

// Start and stop.
int renderstream_init(void);   // registers renderstream.filename; 1, 0 when registration fails
void renderstream_quit(void);  // closes the recording file (there is none yet)

// The time origin in SDL milliseconds, fixed at its first use (atomically,
// whichever thread comes first); scenes are stamped relative to it.
uint32_t renderstream_tick_offset(void);

// Takes a scene that left the screen; NULL is ignored. For now: back to the pool.
void renderstream_queue_scene(threadstream *scene);
