#pragma once
// Running Ruby source in a test's VM and reading the outcome as text, so a
// case can be written as a line of Ruby and the inspect text it must give.
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <string>

// The inspect text of what src evaluates to at top level; "raised Class: message"
// when it raises; "syntax error" when it does not parse. Nothing is left pending.
inline std::string ruby_eval(mrb_state *mrb, const std::string &src) {
  const std::string wrapped = "begin\n(" + src +
                              "\n).inspect\nrescue Exception => e\n\"raised #{e.class}: #{e.message}\"\nend\n";
  const int arena = mrb_gc_arena_save(mrb);
  mrbc_context *context = mrbc_context_new(mrb);
  mrbc_filename(mrb, context, "(test)");
  mrb_value result = mrb_load_nstring_cxt(mrb, wrapped.data(), wrapped.size(), context);
  mrbc_context_free(mrb, context);
  std::string text = "syntax error";
  if (mrb->exc) {
    mrb->exc = nullptr;
  } else if (mrb_string_p(result)) {
    text.assign(RSTRING_PTR(result), (size_t)RSTRING_LEN(result));
  }
  mrb_gc_arena_restore(mrb, arena);
  return text;
}
