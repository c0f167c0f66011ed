#include "devtools/parse_source.h"

#include <mruby/string.h>

#include <cstring>

#include "services/text.h"

ParseSource::ParseSource(mrb_state *vm) : mrb(vm), context(mrbc_context_new(vm)), parser(NULL) {}

ParseSource::~ParseSource() {
  if (parser) mrb_parser_free(parser);
  mrbc_context_free(mrb, context);
}

struct mrb_parser_state *ParseSource::parse(const char *text, size_t length) {
  parser = mrb_parse_nstring(mrb, text, length, context);
  if (!parser) mrb_exc_raise(mrb, mrb_obj_value(mrb->nomem_err));
  // The parser turns a failed allocation into an error count and a pending exception.
  parse_source_raise_pending(mrb);
  return parser;
}

const char *parse_source_text(mrb_state *mrb, mrb_value source, size_t *length) {
  source = mrb_ensure_string_type(mrb, source);
  const char *text = RSTRING_PTR(source);
  const size_t full = (size_t)RSTRING_LEN(source);
  // A String's bytes need not be NUL-terminated; its length bounds the search.
  const char *nul = (const char *)std::memchr(text, '\0', full);
  *length = nul ? (size_t)(nul - text) : full;
  const size_t bom = utf8_bom_length(text, *length);
  *length -= bom;
  return text + bom;
}

void parse_source_raise_pending(mrb_state *mrb) {
  if (!mrb->exc) return;
  mrb_value exception = mrb_obj_value(mrb->exc);
  mrb->exc = NULL;
  mrb_exc_raise(mrb, exception);
}
