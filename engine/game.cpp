/*
 * Prepares, creates and drives the runtime object. game_pre_init must run first: it interns the
 * tick symbol, clears the key slots, builds the command-line and program-path Strings and asks
 * TARVIKRuntime for the window scale. game_init then caches classes and modules by constant
 * lookup, passes eight values to TARVIKRuntime.new and ends the process on any exception raised on
 * the way. game_tick hands SDL's millisecond clock to the runtime's __sdl_tick__ once per step.
 */
#include "engine/game.h"

#include <SDL.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <cstdio>
#include <cstdlib>

#include "engine/command_line.h"
#include "engine/ruby_exception.h"
#include "services/cvar.h"
#include "services/cvar_bindings.h"

// Zero until game_pre_init interns it; game_tick calls with whatever it holds.
static mrb_sym game_sdl_tick_sym = 0;

mrb_sym game_sdl_tick_symbol(void) { return game_sdl_tick_sym; }

// A top-level constant, or NULL when it is not defined (or is no class or module).
static struct RClass *game_lookup(mrb_state *mrb, struct RClass *outer, const char *name) {
  // A NULL outer gives NULL, so a missing TARVIK module makes OpenEntity's lookup NULL as well.
  if (!outer) return NULL;
  mrb_sym sym = mrb_intern_cstr(mrb, name);
  mrb_value holder = mrb_obj_value(outer);
  if (!mrb_const_defined(mrb, holder, sym)) return NULL;
  mrb_value value = mrb_const_get(mrb, holder, sym);
  // The pending exception is dropped: a failed lookup only yields NULL and leaves no error for a
  // later check to report.
  if (mrb->exc) {
    mrb->exc = NULL;
    return NULL;
  }
  // A constant that holds, say, an Integer counts as not defined.
  if (!mrb_class_p(value) && !mrb_module_p(value)) return NULL;
  return mrb_class_ptr(value);
}

// 1 only for a defined bool cvar holding a nonzero value; a missing cvar or one of another type
// reads as 0.
static uint32_t game_bool_cvar(const char *name) {
  CvarType type;
  const uint32_t *value = (const uint32_t *)cvar_get(name, &type, NULL);
  return value && type == CVAR_TYPE_BOOL && *value ? 1 : 0;
}

// The int value, or 0 when the cvar is missing or is not an int.
static int32_t game_int_cvar(const char *name) {
  CvarType type;
  const int32_t *value = (const int32_t *)cvar_get(name, &type, NULL);
  return value && type == CVAR_TYPE_INT ? *value : 0;
}

void game_pre_init(GameContext *ctx, int argc, char **argv) {
  mrb_state *mrb = ctx->ruby;
  game_sdl_tick_sym = mrb_intern_lit(mrb, "__sdl_tick__");
  // Every player's slots start idle (0).
  SDL_memset(ctx->key_slots, 0, sizeof(ctx->key_slots));

  char joined[COMMAND_LINE_JOINED_SIZE];
  command_line_join(argc, argv, joined);
  // The String always spans all COMMAND_LINE_JOINED_SIZE bytes, not just up to the first NUL.
  ctx->command_line = mrb_str_new(mrb, joined, COMMAND_LINE_JOINED_SIZE);
  // Registered because only the C struct refers to it, so the collector would otherwise free it.
  mrb_gc_register(mrb, ctx->command_line);
  ctx->program_path = mrb_str_new_cstr(mrb, argc > 0 && argv[0] ? argv[0] : "");
  mrb_gc_register(mrb, ctx->program_path);

  ctx->window_scale = 1.0f;
  struct RClass *runtime_class = game_lookup(mrb, mrb->object_class, "TARVIKRuntime");
  if (runtime_class) {
    mrb_value scale = ruby_call_checked(mrb, mrb_obj_value(runtime_class), "argv_window_scale", 1, &ctx->command_line);
    // An Integer answer such as 2 becomes 2.0f; any other answer keeps 1.0. The check below is
    // written as !(scale > 0), so zero, negatives and NaN all fall back to 1.0.
    if (mrb_float_p(scale)) {
      ctx->window_scale = (float)mrb_float(scale);
    } else if (mrb_integer_p(scale)) {
      ctx->window_scale = (float)mrb_integer(scale);
    }
    // A scale that makes no window would end start-up for no good reason.
    if (!(ctx->window_scale > 0.0f)) ctx->window_scale = 1.0f;
  }

  // game_init passes these logical sizes on to TARVIKRuntime.new.
  ctx->output_width = ctx->logical_width = 1280;
  ctx->output_height = ctx->logical_height = 720;
}

// The exception that ends start-up while the runtime object is made.
static void game_init_exit_on_exception(mrb_state *mrb) {
  // Prints the inspect text to standard output and exits with -1, seen as 255 by a POSIX shell.
  if (!mrb->exc) return;
  mrb_value exc = ruby_exception_take(mrb);
  // Keeps the taken exception alive through the allocations made while inspecting it.
  mrb_gc_protect(mrb, exc);
  char *text = ruby_inspect_alloc(mrb, exc);
  std::printf("%s\n", text ? text : "(out of memory)");
  SDL_free(text);
  std::fflush(stdout);
  std::exit(-1);
}

void game_init(GameContext *ctx, int argc, char **argv) {
  (void)argc;
  (void)argv;
  mrb_state *mrb = ctx->ruby;
  // Any class not found leaves its field NULL instead of failing here.
  struct RClass *runtime_class = game_lookup(mrb, mrb->object_class, "TARVIKRuntime");
  ctx->hash_class = mrb->hash_class;
  ctx->array_class = mrb->array_class;
  ctx->vec2_class = game_lookup(mrb, mrb->object_class, "Vec2");
  ctx->mat2_class = game_lookup(mrb, mrb->object_class, "Mat2");
  ctx->vec3_class = game_lookup(mrb, mrb->object_class, "Vec3");
  ctx->mat3_class = game_lookup(mrb, mrb->object_class, "Mat3");
  ctx->vec4_class = game_lookup(mrb, mrb->object_class, "Vec4");
  ctx->mat4_class = game_lookup(mrb, mrb->object_class, "Mat4");
  ctx->value_type_module = game_lookup(mrb, mrb->object_class, "ValueType");
  ctx->struct_class = game_lookup(mrb, mrb->object_class, "Struct");
  ctx->enumerable_module = game_lookup(mrb, mrb->object_class, "Enumerable");
  ctx->tarvik_module = game_lookup(mrb, mrb->object_class, "TARVIK");
  ctx->open_entity_class = game_lookup(mrb, ctx->tarvik_module, "OpenEntity");
  ctx->production = game_bool_cvar("game_metadata.deployment");

  const char *platform = SDL_GetPlatform();
  // TARVIKRuntime.new's arguments in order: platform name, production flag, the vrmode cvar,
  // logical width and height, command line, program path and a fixed -43.0.
  mrb_value args[8] = {
      mrb_str_new_cstr(mrb, platform ? platform : ""),
      mrb_bool_value(ctx->production != 0),
      mrb_int_value(mrb, game_int_cvar("game_metadata.vrmode")),
      mrb_int_value(mrb, (mrb_int)ctx->logical_width),
      mrb_int_value(mrb, (mrb_int)ctx->logical_height),
      ctx->command_line,
      ctx->program_path,
      mrb_float_value(mrb, -43.0),
  };
  // game_init_exit_on_exception exits, so a NULL class never reaches the call below.
  if (!runtime_class) {
    // Start-up checked the library; this only guards a caller that did not.
    mrb->exc = mrb_obj_ptr(mrb_exc_new_lit(mrb, E_NAME_ERROR, "uninitialized constant TARVIKRuntime"));
    game_init_exit_on_exception(mrb);
  }
  ctx->runtime = mrb_funcall_argv(mrb, mrb_obj_value(runtime_class), mrb_intern_lit(mrb, "new"), 8, args);
  game_init_exit_on_exception(mrb);
  mrb_gc_register(mrb, ctx->runtime);

  // When ffi_draw_class is unset, the kind check below is skipped and any answer is kept.
  ctx->ffi_draw = mrb_funcall_argv(mrb, ctx->runtime, mrb_intern_lit(mrb, "ffi_draw"), 0, NULL);
  game_init_exit_on_exception(mrb);
  // The packers write through it; anything else would be a wrong object to call.
  if (ctx->ffi_draw_class && !mrb_obj_is_kind_of(mrb, ctx->ffi_draw, ctx->ffi_draw_class)) {
    char *text = ruby_inspect_alloc(mrb, ctx->ffi_draw);
    SDL_Log("The runtime's ffi_draw is %s, not an FFI::Draw; drawing is off.", text ? text : "(out of memory)");
    SDL_free(text);
    // nil marks drawing as off; it is still registered below.
    ctx->ffi_draw = mrb_nil_value();
  }
  mrb_gc_register(mrb, ctx->ffi_draw);

  // From here, cvar registrations are published to Ruby through this VM.
  cvar_set_register_callback(cvar_publish_to_ruby, mrb);
}

mrb_value game_tick(GameContext *ctx) {
  mrb_state *mrb = ctx->ruby;
  // An exception raised by the tick stays pending for the caller to check.
  mrb_value now = mrb_int_value(mrb, (mrb_int)SDL_GetTicks64());
  return mrb_funcall_argv(mrb, ctx->runtime, game_sdl_tick_sym, 1, &now);
}
