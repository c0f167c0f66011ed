#pragma once
// Handing a finished scene to the main thread.
#include <cstdint>

#include "render/threadstream.h"
#include "render/threadstreamqueue.h"

// A scene whose packing failed goes back to the pool (the screen keeps the previous one);
// any other is stamped with milliseconds (when stamp is non-zero: SDL's clock minus the
// render-stream time origin) and appended to queue. 1 when queued, 0 when returned; NULL is 0.
int scene_hand_off(threadstreamqueue *queue, threadstream *scene, int stamp);
