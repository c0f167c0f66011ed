#include "engine/engine_library.h"

#include <SDL.h>
#include <mruby/irep.h>
#include <mruby/variable.h>

#include <clocale>
#include <locale.h>

#include "engine/crash_handler.h"
#include "engine/ruby_exception.h"
#include "engine/startup.h"

char *engine_library_run(mrb_state *mrb, const uint8_t *image, size_t size) {
  const int arena = mrb_gc_arena_save(mrb);
  mrb_load_irep_buf(mrb, image, size);
  if (mrb->exc) {
    char *text = ruby_inspect_alloc(mrb, ruby_exception_take(mrb));
    mrb_gc_arena_restore(mrb, arena);
    return text ? text : SDL_strdup("(out of memory)");
  }
  mrb_gc_arena_restore(mrb, arena);
  if (!mrb_const_defined(mrb, mrb_obj_value(mrb->object_class), mrb_intern_lit(mrb, "TARVIKRuntime"))) {
    return SDL_strdup("it does not define TARVIKRuntime");
  }
  return NULL;
}

void engine_library_load(mrb_state *mrb, const uint8_t *image, size_t size) {
  char *failure = engine_library_run(mrb, image, size);
  if (failure) startup_failure("Couldn't load the engine library: %s", failure);
}

// ------------------------------------------------------------------
// The loader

struct LibraryLoad {
  const uint8_t *image;
  size_t size;
  mrb_state *mrb;  // NULL: the VM did not open
  char *failure;   // the library's failure, SDL_malloc'd
};

static LibraryLoad loader_work;
static SDL_Thread *loader_thread = NULL;
static int loader_pending = 0;  // started and not yet joined

static void loader_run(LibraryLoad *work) {
  work->mrb = mrb_open();
  if (work->mrb) work->failure = engine_library_run(work->mrb, work->image, work->size);
}

static int loader_main(void *data) {
  crash_handler_thread_init();
  // SDL's X11 start switches the process locale for a moment (to open the
  // input method) while this thread runs: the VM's number conversions here
  // keep the C locale of their own instead of reading the one being switched.
  locale_t c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  if (c_locale) uselocale(c_locale);
  loader_run((LibraryLoad *)data);
  if (c_locale) {
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(c_locale);
  }
  return 0;
}

void engine_library_start(const uint8_t *image, size_t size) {
  loader_work = LibraryLoad{image, size, NULL, NULL};
  loader_pending = 1;
  loader_thread = SDL_CreateThread(loader_main, "library", &loader_work);
}

// The loader's work, done: waited for, or done here when no thread ran it.
static void loader_finish(void) {
  if (loader_thread) {
    SDL_WaitThread(loader_thread, NULL);
    loader_thread = NULL;
  } else {
    loader_run(&loader_work);
  }
  loader_pending = 0;
}

mrb_state *engine_library_join(void) {
  loader_finish();
  if (!loader_work.mrb) startup_failure("Couldn't open the Ruby virtual machine: %s", "out of memory");
  if (loader_work.failure) startup_failure("Couldn't load the engine library: %s", loader_work.failure);
  return loader_work.mrb;
}

void engine_library_abandon(void) {
  if (!loader_pending || !loader_thread) return;
  SDL_WaitThread(loader_thread, NULL);
  loader_thread = NULL;
  loader_pending = 0;
}
