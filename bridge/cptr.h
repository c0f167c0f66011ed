#pragma once
// FFI::CPtr: a Ruby object that carries a native pointer it does not own.
// The engine hands native records (server requests, audio sources) to Ruby
// this way; Ruby code only passes them back to native methods.
#include <mruby.h>

// Define class FFI::CPtr under ffi_module (instances are data objects whose
// `initialize` takes no arguments) and remember it for ffi_cptr_new; the class.
struct RClass *ffi_cptr_define(mrb_state *mrb, struct RClass *ffi_module);

// FFI::CPtr.new carrying pointer (may raise like any `new`); only after ffi_cptr_define.
mrb_value ffi_cptr_new(mrb_state *mrb, void *pointer);
// The pointer an FFI::CPtr carries; NULL for a NULL pointer or any other object.
void *ffi_cptr_get(mrb_state *mrb, mrb_value value);
