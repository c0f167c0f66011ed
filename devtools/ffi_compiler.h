#pragma once
// FFI::Compiler: the syntax tree and bytecode listing of a Ruby source,
// printed on standard output, for developers at the console.
#include <mruby.h>

// Define class FFI::Compiler with dump_codegen under ffi_module; the class.
struct RClass *ffi_compiler_define(mrb_state *mrb, struct RClass *ffi_module);
