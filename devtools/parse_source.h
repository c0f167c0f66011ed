#pragma once
// What FFI::MRB and FFI::Compiler share: the compile context and parser
// state of one call, released on every way out (a raise included), and the
// handing on of an exception the VM left pending.
#include <mruby.h>
#include <mruby/compile.h>

struct ParseSource {
  mrb_state *mrb;
  mrbc_context *context;
  struct mrb_parser_state *parser;

  explicit ParseSource(mrb_state *vm);  // a zeroed context from the VM's allocator (raises when memory runs out)
  ~ParseSource();
  ParseSource(const ParseSource &) = delete;
  ParseSource &operator=(const ParseSource &) = delete;

  // Parse length bytes of text with the context's flags; raises when the parser
  // could not run (no memory). The parser state, for its errors and tree.
  struct mrb_parser_state *parse(const char *text, size_t length);
};

// The bytes of a source String up to its first NUL byte, from after a leading
// UTF-8 byte order mark (TypeError for a non-String).
const char *parse_source_text(mrb_state *mrb, mrb_value source, size_t *length);
// Raise the exception the VM left pending, cleared first; nothing when there is none.
void parse_source_raise_pending(mrb_state *mrb);
