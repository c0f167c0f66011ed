#pragma once
// FFI::MRB: run a Ruby source at top level (eval) and syntax-check one
// without running it (parse). A source is read with its length and ends at
// its first NUL byte.
#include <mruby.h>

// Define class FFI::MRB with eval and parse under ffi_module; the class.
struct RClass *ffi_mrb_define(mrb_state *mrb, struct RClass *ffi_module);
