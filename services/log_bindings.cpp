/*
 * Exposes the native log queue to mruby as FFI::Misc#log, passing each call to hvx_log_write.
 */
#include "services/log_bindings.h"

#include "services/log.h"

// log(subsystem, level, message): queue the message; nil.
static mrb_value ffi_misc_log(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *subsystem = NULL;
  mrb_int level = 0;
  const char *message = NULL;
  mrb_get_args(mrb, "z!iz!", &subsystem, &level, &message);
  // The cast turns a Ruby -1 into 4294967295.
  hvx_log_write(subsystem ? subsystem : "Game", (uint32_t)level, message);
  return mrb_nil_value();
}

void log_bindings_define(mrb_state *mrb, struct RClass *ffi_misc) {
  mrb_define_method(mrb, ffi_misc, "log", ffi_misc_log, MRB_ARGS_REQ(3));
}
