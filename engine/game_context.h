#pragma once
// The engine's one static record: how native code reaches the Ruby VM, the
// runtime object, the cached Ruby classes, the controller state and the
// directories. Filled during start-up on the main thread; while the
// simulation thread runs, only it touches the Ruby fields.
#include <mruby.h>

#include <cstdint>

enum { GAME_PLAYERS = 4, GAME_KEY_SLOTS = 30, GAME_AXES = 4 };

// Player 1's key slot that carries the window quit request.
enum { GAME_QUIT_REQUEST_SLOT = 5 };

struct GameContext {
  uint32_t key_slots[GAME_PLAYERS][GAME_KEY_SLOTS];  // 0 idle, 1 pressed, 2 held, 3 released
  int32_t raw_axes[GAME_PLAYERS][GAME_AXES];          // left x, left y, right x, right y

  mrb_state *ruby;
  mrb_value runtime;  // the TARVIK::Runtime instance

  struct RClass *ffi_module;
  struct RClass *ffi_file_class;
  struct RClass *ffi_misc_class;
  struct RClass *ffi_mrb_class;
  struct RClass *ffi_draw_class;
  mrb_value ffi_draw;  // the runtime's FFI::Draw instance
  struct RClass *ffi_compiler_class;
  struct RClass *fn_class;
  struct RClass *hash_class;
  struct RClass *tarvik_module;
  struct RClass *open_entity_class;
  struct RClass *geometry_module;
  struct RClass *vec2_class, *mat2_class, *vec3_class, *mat3_class, *vec4_class, *mat4_class;
  struct RClass *value_type_module;
  struct RClass *struct_class;
  struct RClass *enumerable_module;
  struct RClass *array_class;

  uint32_t output_width, output_height;    // initial renderer output size
  uint32_t logical_width, logical_height;  // the game's coordinate space
  float window_scale;

  mrb_value command_line;  // the joined command line, a 255-byte String
  mrb_value program_path;  // argv[0]
  char *game_directory;    // owned
  char *base_directory;    // owned
  uint32_t production;     // 1 in a production build
};

extern GameContext game_context;
