#include "engine/engine_library.h"

#include <mruby/irep.h>
#include <mruby/variable.h>

#include "engine/ruby_exception.h"
#include "engine/startup.h"

void engine_library_load(mrb_state *mrb, const uint8_t *image, size_t size) {
  const int arena = mrb_gc_arena_save(mrb);
  mrb_load_irep_buf(mrb, image, size);
  if (mrb->exc) {
    char *text = ruby_inspect_alloc(mrb, ruby_exception_take(mrb));
    startup_failure("Couldn't load the engine library: %s", text ? text : "(out of memory)");
  }
  mrb_gc_arena_restore(mrb, arena);
  if (!mrb_const_defined(mrb, mrb_obj_value(mrb->object_class), mrb_intern_lit(mrb, "TARVIKRuntime"))) {
    startup_failure("Couldn't load the engine library: %s", "it does not define TARVIKRuntime");
  }
}
