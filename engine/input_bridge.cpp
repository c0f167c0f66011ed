#include "engine/input_bridge.h"

#include <mruby/string.h>

#include "engine/ruby_exception.h"
#include "input/controllers.h"
#include "input/input_runtime.h"

// The step hands the context's rows straight to the controller code.
static_assert((int)GAME_PLAYERS == (int)CONTROLLER_PLAYERS && (int)GAME_KEY_SLOTS == (int)CONTROLLER_SLOTS &&
                  (int)GAME_AXES == (int)CONTROLLER_AXES,
              "controller state shapes differ");

enum { INPUT_BRIDGE_MAX_ARGS = 4 };

static void input_bridge_call(void *userdata, const char *method, int argc, const InputValue *argv) {
  GameContext *ctx = (GameContext *)userdata;
  mrb_state *mrb = ctx->ruby;
  if (!mrb || argc < 0 || argc > INPUT_BRIDGE_MAX_ARGS) return;
  const int arena = mrb_gc_arena_save(mrb);
  mrb_value args[INPUT_BRIDGE_MAX_ARGS];
  for (int i = 0; i < argc; i++) {
    switch (argv[i].kind) {
      case INPUT_VALUE_BOOL:
        args[i] = mrb_bool_value(argv[i].number != 0);
        break;
      case INPUT_VALUE_TEXT:
        args[i] = mrb_str_new_cstr(mrb, argv[i].text ? argv[i].text : "");
        break;
      default:
        args[i] = mrb_int_value(mrb, (mrb_int)argv[i].number);
        break;
    }
  }
  // Checked and cleared after every call, so one bad event never drops the rest of the batch.
  ruby_call_checked(mrb, ctx->runtime, method, argc, args);
  mrb_gc_arena_restore(mrb, arena);
}

void input_bridge_install(GameContext *ctx) {
  input_set_runtime_call(ctx ? input_bridge_call : NULL, ctx);
}
