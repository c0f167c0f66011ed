/*
 * Calls the runtime's passes and take_screenshot and packs nothing into the scene; the result is
 * take_screenshot's truthiness.
 */
#include "engine/pass_walk_standin.h"

#include "engine/ruby_exception.h"

int pack_render_passes(GameContext *ctx, threadstream *scene) {
  (void)scene;
  mrb_state *mrb = ctx->ruby;
  ruby_call_checked(mrb, ctx->runtime, "passes", 0, NULL);
  return ruby_truthy(ruby_call_checked(mrb, ctx->runtime, "take_screenshot", 0, NULL));
}
