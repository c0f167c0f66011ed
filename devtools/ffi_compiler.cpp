#include "devtools/ffi_compiler.h"

#include <mruby/class.h>
#include <mruby/compile.h>
#include <mruby/proc.h>

#include <cstdio>
#include <cstring>

#include "devtools/parse_source.h"
#include "services/text.h"

// The VM's bytecode listing; it has no public header.
void mrb_codedump_all(mrb_state *mrb, struct RProc *proc);

// dump_codegen(source): print the syntax tree and the listing of the top-level
// code and every nested procedure; nothing runs; nil. After a syntax error the
// parser's messages on standard error are all there is: no tree exists to
// generate code from.
static mrb_value ffi_compiler_dump_codegen(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *source;
  mrb_get_args(mrb, "z", &source);

  ParseSource parse(mrb);
  parse.context->dump_result = TRUE;  // the parser prints the tree of a clean parse
  const size_t length = std::strlen(source);
  const size_t bom = utf8_bom_length(source, length);
  struct mrb_parser_state *parser = parse.parse(source + bom, length - bom);
  if (parser->nerr > 0 || !parser->tree) return mrb_nil_value();

  struct RProc *proc = mrb_generate_code(mrb, parser);
  if (!proc) {
    parse_source_raise_pending(mrb);
    mrb_raise(mrb, E_SCRIPT_ERROR, "codegen error");
  }
  mrb_codedump_all(mrb, proc);
  std::fflush(stdout);
  return mrb_nil_value();
}

struct RClass *ffi_compiler_define(mrb_state *mrb, struct RClass *ffi_module) {
  struct RClass *klass = mrb_define_class_under(mrb, ffi_module, "Compiler", mrb->object_class);
  mrb_define_method(mrb, klass, "dump_codegen", ffi_compiler_dump_codegen, MRB_ARGS_REQ(1));
  return klass;
}
