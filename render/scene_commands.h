#pragma once
// The scene executor's commands, one function per command id. Each reads
// the command's whole payload (the id is already read) and acts only when
// asked to, so a skipped command leaves the stream at the next command.
// Main thread only; the caller holds the measure lock.
#include <SDL.h>

#include <cstdint>

#include "render/render_context.h"
#include "render/threadstream.h"

// Command ids of a scene.
enum SceneCommand : uint32_t {
  SCENE_NOOP = 0,
  SCENE_SOLID = 1,
  SCENE_SPRITE = 2,
  SCENE_LABEL = 3,
  SCENE_LINE = 4,
  SCENE_BORDER = 5,
  SCENE_SCREENSHOT = 6,
  SCENE_GRID = 7,
  SCENE_PASSES = 8,
  SCENE_END_OF_PASS = 9,
  SCENE_UNLOAD_SPRITE = 10,
  SCENE_CURSOR_VISIBILITY = 11,
  SCENE_FULLSCREEN = 12,
  SCENE_PIXEL_ARRAY = 13,
  SCENE_OPEN_URL = 14,
  SCENE_IMAGE_CURSOR = 15,
  SCENE_SYSTEM_CURSOR = 16,
  SCENE_TRIANGLE = 17,
};

// Values
// A colour channel clamped to 0..255.
uint8_t scene_channel(int32_t value);
// A float truncated toward zero, saturating at the int range; NaN gives 0.
int scene_trunc(float value);

// Grid transform (all zeros until the game's first grid command)
// (x + origin x, y * y scale + origin y).
void scene_transform_point(const RenderContext *rc, float *x, float *y);
// The same for a rectangle, h scaled too, then made to have no negative size.
void scene_transform_rect(const RenderContext *rc, SDL_FRect *rect);

// Drawing commands (inside a pass): draw is 0 in a skipped pass.
void scene_solid(RenderContext *rc, threadstream *scene, int draw, int border);  // 1 and 5
void scene_line(RenderContext *rc, threadstream *scene, int draw);              // 4
void scene_sprite(RenderContext *rc, threadstream *scene, int draw);            // 2
void scene_triangle(RenderContext *rc, threadstream *scene, int draw);          // 17
// 3; output_text: draw at the renderer's output resolution instead of the logical one.
void scene_label(RenderContext *rc, threadstream *scene, int draw, int output_text);
// Reads a pass's commands (the header already read) and answers whether they are
// exactly one solid that covers a whole w x h render target and replaces what it
// covers; 1 with its colour stored, the stream after the pass's end. On 0 the
// stream is somewhere inside the pass: the caller reads it again from its start.
int scene_pass_only_fills(RenderContext *rc, threadstream *scene, int w, int h, SDL_Color *colour);

// One-shot commands (top level): act is 0 when the scene is shown again.
// Reads the payload of id (6 or 10 to 16) and carries it out; 0 for any other id.
int scene_one_shot(RenderContext *rc, threadstream *scene, uint32_t id, int act);
