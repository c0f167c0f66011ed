/*
 * Puts a finished scene on the main thread's queue, optionally stamped with a time, or frees it
 * when packing failed or there is no queue.
 */
#include "engine/scene_handoff.h"

#include <SDL.h>

#include "render/renderstream.h"

int scene_hand_off(threadstreamqueue *queue, threadstream *scene, int stamp) {
  if (!scene) return 0;
  if (scene->failed || !queue) {
    threadstream_free(scene);
    return 0;
  }
  if (stamp) {
    const uint32_t origin = renderstream_tick_offset();
    threadstream_stamp_scene(scene, SDL_GetTicks() - origin);
  }
  threadstreamqueue_putitem(queue, scene);
  return 1;
}
