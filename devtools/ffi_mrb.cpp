#include "devtools/ffi_mrb.h"

#include <mruby/class.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include "devtools/parse_report.h"
#include "devtools/parse_source.h"

// eval(source): run it at top level (self the top-level object, methods defined
// on Object, no local variables carried between calls); nil. A syntax error
// raises SyntaxError after the parser has written its messages to standard
// error; what the code raises reaches the caller unchanged.
static mrb_value ffi_mrb_eval(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value source;
  mrb_get_args(mrb, "o", &source);
  size_t length;
  const char *text = parse_source_text(mrb, source, &length);
  mrb_load_nstring(mrb, text, length);
  parse_source_raise_pending(mrb);
  return mrb_nil_value();
}

// parse(source): "Syntax OK", or "line L:C: message\n" for each recorded error.
// Nothing runs and no code is generated.
static mrb_value ffi_mrb_parse(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value source;
  mrb_get_args(mrb, "o", &source);
  size_t length;
  const char *text = parse_source_text(mrb, source, &length);

  ParseSource parse(mrb);
  parse.context->capture_errors = TRUE;
  const struct mrb_parser_state *parser = parse.parse(text, length);
  if (parser->nerr == 0) return mrb_str_new_lit(mrb, "Syntax OK");

  // The count goes on past the errors whose messages were kept.
  size_t recorded = parser->nerr;
  if (recorded > PARSE_REPORT_MAX_ERRORS) recorded = PARSE_REPORT_MAX_ERRORS;
  char report[PARSE_REPORT_SIZE] = {0};
  for (size_t i = 0; i < recorded; i++) {
    const struct mrb_parser_message *error = &parser->error_buffer[i];
    parse_report_append(report, error->lineno, error->column, error->message);
  }
  return mrb_str_new_cstr(mrb, report);
}

struct RClass *ffi_mrb_define(mrb_state *mrb, struct RClass *ffi_module) {
  struct RClass *klass = mrb_define_class_under(mrb, ffi_module, "MRB", mrb->object_class);
  mrb_define_method(mrb, klass, "eval", ffi_mrb_eval, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, klass, "parse", ffi_mrb_parse, MRB_ARGS_REQ(1));
  return klass;
}
