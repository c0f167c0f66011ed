/*
 * Defines every Ruby binding in one protected call and reports a raised definition as an SDL
 * error. ffi_init checks the context and prepares window requests, then runs ffi_define_all under
 * mrb_protect_error with both contexts packed into FfiDefinition. On failure, ffi_inspect_failure
 * turns the exception into text under a second protection. The GC arena is saved before and
 * restored after, so objects made while defining are not kept pinned, and ffi_quit calls
 * window_requests_quit to pair with the start-up.
 */
#include "bridge/ffi.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/string.h>

#include "bridge/cptr.h"
#include "bridge/ffi_dlopen.h"
#include "bridge/ffi_file.h"
#include "bridge/ffi_measure.h"
#include "bridge/ffi_misc.h"
#include "bridge/float_text.h"
#include "bridge/iteration.h"
#include "bridge/parse_bindings.h"
#include "bridge/window_requests.h"
#include "devtools/ffi_compiler.h"
#include "devtools/ffi_mrb.h"
#include "engine/game_context.h"
#include "math/geometry_bindings.h"
#include "math/matrix_bindings.h"
#include "net/http_bindings.h"
#include "render/ffi_outputs.h"
#include "render/render_context.h"

// Carries both contexts through the single void pointer that mrb_protect_error hands to the
// callback; rc may be NULL.
struct FfiDefinition {
  GameContext *ctx;
  RenderContext *rc;
};

static mrb_value ffi_define_all(mrb_state *mrb, void *userdata) {
  FfiDefinition *definition = (FfiDefinition *)userdata;
  GameContext *ctx = definition->ctx;
  RenderContext *rc = definition->rc;

  float_text_define(mrb);
  struct RClass *ffi = mrb_define_module(mrb, "FFI");
  ctx->ffi_module = ffi;
  ctx->ffi_file_class = ffi_file_define(mrb, ffi, ctx);
  // With no render context the window is NULL and the device size is 0 x 0.
  ctx->ffi_misc_class = ffi_misc_define(mrb, ffi, rc ? rc->window : NULL, rc ? rc->device_width : 0,
                                        rc ? rc->device_height : 0);
  // The measuring, http, joystick, parse and dlopen methods all go onto FFI::Misc, so it must
  // exist first.
  ffi_measure_define(mrb, ctx->ffi_misc_class, rc);
  http_bindings_define(mrb, ctx->ffi_misc_class);
  ffi_misc_define_joystick(mrb, ctx->ffi_misc_class, ctx->base_directory);
  parse_bindings_define(mrb, ctx->ffi_misc_class);
  ffi_dlopen_define(mrb, ctx->ffi_misc_class);
  ctx->ffi_mrb_class = ffi_mrb_define(mrb, ffi);
  ffi_cptr_define(mrb, ffi);
  ctx->ffi_compiler_class = ffi_compiler_define(mrb, ffi);
  ctx->fn_class = fn_define(mrb);
  array_iteration_define(mrb);
  ctx->geometry_module = ffi_init_geometry(mrb);
  // Without the engine library (a bare VM) there are no layers to give them to.
  ffi_init_outputs(mrb);
  ffi_init_matrix(mrb);
  return mrb_nil_value();
}

// text points into the inspected String, and SDL_SetError copies it before the arena is restored.
struct FfiFailure {
  mrb_value exception;
  const char *text;
};

static mrb_value ffi_inspect_failure(mrb_state *mrb, void *userdata) {
  FfiFailure *failure = (FfiFailure *)userdata;
  mrb_value text = mrb_inspect(mrb, failure->exception);
  failure->text = mrb_string_cstr(mrb, text);
  return text;
}

int ffi_init(GameContext *ctx, RenderContext *rc) {
  if (!ctx || !ctx->ruby) {
    SDL_InvalidParamError("ctx");
    return 0;
  }
  if (!window_requests_init()) return 0;

  mrb_state *mrb = ctx->ruby;
  const int arena = mrb_gc_arena_save(mrb);
  FfiDefinition definition = {ctx, rc};
  mrb_bool failed = FALSE;
  mrb_value exception = mrb_protect_error(mrb, ffi_define_all, &definition, &failed);
  if (failed) {
    // A name already taken by something else (FFI as a class, say) ends up here.
    FfiFailure failure = {exception, NULL};
    // Inspecting can raise too; then only the exception's class name is reported.
    mrb_bool inspect_failed = FALSE;
    mrb_protect_error(mrb, ffi_inspect_failure, &failure, &inspect_failed);
    SDL_SetError("Defining the FFI bindings failed: %s",
                 !inspect_failed && failure.text ? failure.text : mrb_obj_classname(mrb, exception));
  }
  mrb_gc_arena_restore(mrb, arena);
  return failed ? 0 : 1;
}

void ffi_quit(void) { window_requests_quit(); }
