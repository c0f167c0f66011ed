// Runs Ruby-level tests inside the engine's own VM: loads the embedded engine
// library, defines the native bindings as start-up does (over a scratch
// directory that is the game directory, the base directory, the root of the
// virtual file system and its write directory; no window), then loads the
// harness and every file named on the command line in order, and runs the
// HvTest cases they define. Exit status 0 only when every case passed and
// every file loaded. The engine's log goes to standard error, so that the
// closing "N passed, N failed" line stays the last one on standard output.
#include <SDL.h>
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/irep.h>
#include <mruby/string.h>
#include <physfs.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bridge/ffi.h"
#include "engine/game_context.h"
#include "pelk/image.h"
#include "services/cvar.h"
#include "services/cvar_bindings.h"
#include "services/log.h"

static int report_exception(mrb_state *mrb, const char *what) {
  if (!mrb->exc) return 0;
  mrb_value exc = mrb_obj_value(mrb->exc);
  mrb->exc = nullptr;
  mrb_value text = mrb_inspect(mrb, exc);
  std::fprintf(stdout, "error while loading %s: %s\n", what, RSTRING_PTR(text));
  mrb_value bt = mrb_funcall(mrb, exc, "backtrace", 0);
  mrb_value lines = mrb_funcall(mrb, bt, "join", 1, mrb_str_new_lit(mrb, "\n    "));
  if (mrb_string_p(lines)) std::fprintf(stdout, "    %s\n", RSTRING_PTR(lines));
  mrb->exc = nullptr;
  return 1;
}

static int load_file(mrb_state *mrb, const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stdout, "error: cannot open %s\n", path);
    return 1;
  }
  mrbc_context *cxt = mrbc_context_new(mrb);
  mrbc_filename(mrb, cxt, path);
  mrb_load_file_cxt(mrb, f, cxt);
  mrbc_context_free(mrb, cxt);
  std::fclose(f);
  return report_exception(mrb, path);
}

static void *vfs_malloc(PHYSFS_uint64 n) { return SDL_malloc((size_t)n); }
static void *vfs_realloc(void *p, PHYSFS_uint64 n) { return SDL_realloc(p, (size_t)n); }
static const PHYSFS_Allocator vfs_allocator = {nullptr, nullptr, vfs_malloc, vfs_realloc, SDL_free};

// The scratch directory as the game sees it: mounted at the root and written into.
static int start_file_system(const char *argv0, const char *scratch) {
  if (!PHYSFS_setAllocator(&vfs_allocator) || !PHYSFS_init(argv0) || !PHYSFS_mount(scratch, nullptr, 1) ||
      !PHYSFS_setWriteDir(scratch)) {
    std::fprintf(stdout, "error: the virtual file system did not start: %s\n",
                 PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    return 0;
  }
  return 1;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s HARNESS.rb FILE.rb...\n", argv[0]);
    return 2;
  }
  char scratch[] = "/tmp/hvruby.XXXXXX";
  if (!mkdtemp(scratch)) {
    std::perror("mkdtemp");
    return 2;
  }

  int errors = 0;
  if (!start_file_system(argv[0], scratch)) errors++;
  cvar_init();
  log_init();
  log_set_output(stderr);

  mrb_state *mrb = mrb_open();
  if (!mrb) {
    std::fprintf(stdout, "error: the VM did not open\n0 passed, 1 failed\n");
    return 1;
  }
  GameContext ctx{};
  ctx.ruby = mrb;
  ctx.game_directory = SDL_strdup(scratch);
  ctx.base_directory = SDL_strdup(scratch);

  if (!errors) {
    mrb_load_irep_buf(mrb, hv_pelk_image, hv_pelk_image_size);
    errors += report_exception(mrb, "the engine library");
  }
  if (!errors && !ffi_init(&ctx, nullptr)) {
    std::fprintf(stdout, "error: %s\n", SDL_GetError());
    errors++;
  }
  // Cvars registered from Ruby reach `$cvars` as they do in the engine.
  if (!errors) cvar_set_register_callback(cvar_publish_to_ruby, mrb);
  for (int i = 1; i < argc && !errors; i++) errors += load_file(mrb, argv[i]);

  int failed = 1;
  if (!errors) {
    mrb_value cls = mrb_obj_value(mrb_class_get(mrb, "HvTest"));
    mrb_value result = mrb_funcall(mrb, cls, "run_all", 0);
    errors += report_exception(mrb, "the test run");
    if (mrb_integer_p(result)) failed = (int)mrb_integer(result);
  } else {
    std::fprintf(stdout, "0 passed, 1 failed\n");
  }
  std::fflush(stdout);

  cvar_set_register_callback(nullptr, nullptr);
  ffi_quit();
  mrb_close(mrb);
  log_quit();
  cvar_quit();
  PHYSFS_deinit();
  SDL_free(ctx.game_directory);
  SDL_free(ctx.base_directory);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return (errors || failed) ? 1 : 0;
}
