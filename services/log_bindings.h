#pragma once
// The Ruby side of the native log: FFI::Misc#log.
#include <mruby.h>

// Define log(subsystem, level, message) ("z!iz!") as an instance method of
// ffi_misc: a nil subsystem is "Game", the level is taken as an unsigned
// 32-bit value, a nil message is written as "(null)"; returns nil.
void log_bindings_define(mrb_state *mrb, struct RClass *ffi_misc);
