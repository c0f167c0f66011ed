#include "engine/startup.h"

#include <mruby.h>
#include <mruby/class.h>
#include <mruby/compile.h>
#include <mruby/variable.h>
#include <physfs.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "audio/audio.h"
#include "bridge/ffi.h"
#include "engine/command_line.h"
#include "engine/engine_library.h"
#include "engine/engine_state.h"
#include "engine/game.h"
#include "engine/game_context.h"
#include "engine/physfs_allocator.h"
#include "engine/ruby_exception.h"
#include "engine/scene_handoff.h"
#include "net/httpserver.h"
#include "pelk/image.h"
#include "render/ffi_draw.h"
#include "render/gl_preload.h"
#include "render/primitive_keys.h"
#include "render/render_context.h"
#include "render/renderstream.h"
#include "render/threadstream.h"
#include "services/cvar.h"
#include "services/fileutil.h"
#include "services/janitor.h"
#include "services/log.h"
#include "services/metadata.h"
#include "services/physfs_rwops.h"

static const char *startup_physfs_error(void) {
  const char *text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
  return text ? text : "(null)";
}

// SDL's base path without its trailing separator, SDL_malloc'd; NULL when SDL has none.
static char *startup_install_directory(void) {
  char *base = SDL_GetBasePath();
  if (!base) return NULL;
  size_t length = SDL_strlen(base);
  while (length > 1 && base[length - 1] == '/') base[--length] = '\0';
  return base;
}

static char *startup_copy(const char *text) {
  char *copy = SDL_strdup(text);
  if (!copy) startup_failure("Out of memory!");
  return copy;
}

static const char *startup_string_cvar(const char *name) {
  CvarType type;
  char **value = (char **)cvar_get(name, &type, NULL);
  return value && type == CVAR_TYPE_STRING && *value ? *value : "";
}

static void startup_register_cvars(void) {
  if (!register_renderer_cvars() || !register_metadata_cvars() || !httpserver_register_cvars()) {
    startup_failure("Failed to register engine cvars: %s", SDL_GetError());
  }
  char config_ui_default[64];
  SDL_snprintf(config_ui_default, sizeof(config_ui_default), "%d", 0);
  if (!cvar_register("controller.config_ui", CVAR_TYPE_INT,
                     "Use the controller config UI? 0==for unknown joysticks, 1==for all joysticks, -1==for no "
                     "joysticks",
                     NULL, config_ui_default)) {
    startup_failure("Failed to register engine cvars: %s", SDL_GetError());
  }
}

// What the game directory named on the command line is, for the report of
// a failed mount: the file system's own words ("not found", "unsupported")
// do not tell a mistyped path from a file named in place of its folder.
static const char *startup_game_directory_problem(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? "it does not exist" : strerror(errno);
  if (S_ISDIR(info.st_mode)) return "it is a folder that could not be read";
  return "it is a file, not a folder (name the folder that holds app/main.rb)";
}

// The virtual file system: the program file, the install directory and the
// game, each mounted in front of the ones before. Returns the game
// directory as the host names it to the Ruby layer (a new string).
static char *startup_mount_game(const char *argv0, const char *install_dir, const char *game_arg) {
  if (!PHYSFS_setAllocator(physfs_sdl_allocator())) {
    startup_failure("PHYSFS_setAllocator failed: %s", startup_physfs_error());
  }
  if (!PHYSFS_init(argv0)) startup_failure("PHYSFS_init failed: %s", startup_physfs_error());
  // Only an archive (a game bundled into the program) mounts; a plain program does not.
  if (argv0) PHYSFS_mount(argv0, NULL, 0);
  if (!install_dir) startup_failure("Couldn't find installation directory: %s", startup_physfs_error());
  if (!PHYSFS_mount(install_dir, NULL, 0)) {
    startup_failure("Couldn't mount installation directory: %s", startup_physfs_error());
  }

  if (game_arg) {
    if (!PHYSFS_mount(game_arg, NULL, 0)) {
      startup_failure("Couldn't mount '%s' directory: %s: %s", game_arg, startup_physfs_error(),
                      startup_game_directory_problem(game_arg));
    }
    return startup_copy(game_arg);
  }
  // A game in the install directory itself, or none found: the install
  // directory is where its files are, so that is where writes, screenshots
  // and hot reload must look too.
  if (PHYSFS_exists("app") || !PHYSFS_exists("mygame")) return startup_copy(install_dir);
  char *mygame = sprintf_alloc("%s/mygame", install_dir);
  if (!mygame) startup_failure("Out of memory!");
  if (!PHYSFS_mount(mygame, NULL, 0)) startup_failure("Couldn't mount '%s' directory: %s", mygame, startup_physfs_error());
  return mygame;
}

// The write directory: the per-user preference directory in a production
// build, else the install directory; mounted in front when it differs.
static char *startup_set_write_directory(const char *install_dir, int production) {
  char *write_dir = NULL;
  if (production) {
    write_dir = SDL_GetPrefPath(startup_string_cvar("game_metadata.devtitle"),
                                startup_string_cvar("game_metadata.gametitle"));
    if (!write_dir) startup_failure("Couldn't mount write directory: %s", SDL_GetError());
    size_t length = SDL_strlen(write_dir);
    while (length > 1 && write_dir[length - 1] == '/') write_dir[--length] = '\0';
  } else {
    write_dir = startup_copy(install_dir);
  }
  if (!PHYSFS_setWriteDir(write_dir)) startup_failure("Couldn't set write directory: %s", startup_physfs_error());
  if (SDL_strcmp(write_dir, install_dir) != 0 && !PHYSFS_mount(write_dir, NULL, 0)) {
    startup_failure("Couldn't mount write directory: %s", startup_physfs_error());
  }
  return write_dir;
}

static void startup_add_controller_mappings(void) {
  static const char *const files[] = {"metadata/engine_controller_mappings.txt",
                                      "metadata/game_controller_mappings.txt", "user_controller_mappings.txt"};
  for (const char *file : files) {
    if (!PHYSFS_exists(file)) continue;
    SDL_RWops *stream = PHYSFSRWOPS_openRead(file);
    if (stream) SDL_GameControllerAddMappingsFromRW(stream, 1);
  }
  SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// FFI::Draw and its methods; the runtime makes its instance.
static void startup_define_ffi_draw(GameContext *ctx) {
  mrb_state *mrb = ctx->ruby;
  struct RClass *ffi = ctx->ffi_module ? ctx->ffi_module : mrb_define_module(mrb, "FFI");
  mrb_sym draw = mrb_intern_lit(mrb, "Draw");
  if (mrb_const_defined_at(mrb, mrb_obj_value(ffi), draw)) {
    mrb_value existing = mrb_const_get(mrb, mrb_obj_value(ffi), draw);
    // Reopening a class of another superclass would raise with nobody to catch it.
    if (!mrb_class_p(existing) || mrb_class_real(mrb_class_ptr(existing)->super) != mrb->object_class) {
      startup_failure("Couldn't define FFI::Draw: %s", "the name is taken by something that is no plain class");
    }
  }
  ctx->ffi_draw_class = ffi_draw_define(mrb, ffi);
}

void engine_startup(int argc, char **argv) {
  GameContext *ctx = &game_context;
  const char *argv0 = argc > 0 ? argv[0] : NULL;

  engine_set_current_scene(NULL);
  if (SDL_Init(0) != 0) startup_failure("SDL_Init(0) failed: %s", SDL_GetError());
  // The VM and the engine library load meanwhile; they are joined where the VM opened before.
  engine_library_start(hv_pelk_image, hv_pelk_image_size);
  gl_preload_start();
  if (!log_init()) startup_failure("Failed to initialize logging: %s", SDL_GetError());
  startup_register_cvars();

  CommandLineOptions options;
  command_line_read(argc, argv, &options);

  SDL_SetHint("SDL_IOS_ORIENTATIONS", "LandscapeLeft LandscapeRight");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) startup_failure("SDL_Init(SDL_INIT_VIDEO) failed: %s", SDL_GetError());
  if (!threadstream_init()) startup_failure("Thread initialization failed");
  if (!janitor_init()) startup_failure("Couldn't initialize janitor: %s", SDL_GetError());
  if (!renderstream_init()) startup_failure("Couldn't initialize renderstream: %s", SDL_GetError());

  char *install_dir = startup_install_directory();
  char *game_dir = startup_mount_game(argv0, install_dir, options.game_directory);

  load_metadata("metadata/game_metadata.txt");
  const int production = metadata_apply_production(options.production);

  char *write_dir = startup_set_write_directory(install_dir, production);
  PHYSFS_mkdir("logs");
  if (!log_ready()) startup_failure("Logging startup failed: %s", SDL_GetError());

  startup_add_controller_mappings();

  mrb_state *mrb = engine_library_join();
  ctx->ruby = mrb;
  if (production) {
    ctx->game_directory = startup_copy(write_dir);
    ctx->base_directory = startup_copy(write_dir);
  } else {
    ctx->game_directory = startup_copy(game_dir);
    ctx->base_directory = startup_copy(install_dir);
  }
  SDL_free(write_dir);

  game_pre_init(ctx, argc, argv);
  primitive_keys_intern(mrb);

  RenderContext *rc = render_context_new(ctx->logical_width, ctx->logical_height, ctx->output_width,
                                         ctx->output_height, ctx->window_scale);
  gl_preload_finish();
  if (!rc) startup_failure("Couldn't create render context: %s", SDL_GetError());
  engine_set_render_context(rc);
  // A recording takes every mix from the start; otherwise the output waits for the first
  // sound, and a game that plays none pays nothing for it. It then opens on a thread of its
  // own, so that no step waits for it.
  const int recording = startup_string_cvar("renderstream.filename")[0] != '\0';
  if (!(recording ? audio_init() : audio_init_at_first_sound())) startup_failure("Couldn't initialize audio");

  if (!ffi_init(ctx, rc)) startup_failure("Couldn't define the native bindings: %s", SDL_GetError());
  ctx->tarvik_module = NULL;
  if (mrb_const_defined(mrb, mrb_obj_value(mrb->object_class), mrb_intern_lit(mrb, "TARVIK"))) {
    mrb_value tarvik = mrb_const_get(mrb, mrb_obj_value(mrb->object_class), mrb_intern_lit(mrb, "TARVIK"));
    if (mrb_module_p(tarvik) || mrb_class_p(tarvik)) ctx->tarvik_module = mrb_class_ptr(tarvik);
  }
  if (!draw_init(rc, ctx->game_directory)) startup_failure("Out of memory!");
  startup_define_ffi_draw(ctx);

  threadstream *scene = threadstream_allocate();
  if (scene) threadstream_pack_scene_header(scene);
  engine_set_current_scene(scene);

  game_init(ctx, argc, argv);

  static const char empty_tick[] = "def tick args; end;";
  const int arena = mrb_gc_arena_save(mrb);
  mrb_load_nstring(mrb, empty_tick, sizeof(empty_tick) - 1);
  ruby_exception_check(mrb);
  mrb_gc_arena_restore(mrb, arena);

  scene_hand_off(rc->scene_queue, engine_current_scene(), 0);
  engine_set_current_scene(NULL);
  SDL_free(game_dir);
  SDL_free(install_dir);
}
