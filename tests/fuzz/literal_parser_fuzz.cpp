// The saved-state reader: arbitrary bytes as the text of a save file, read by
// TARVIK::LiteralParser.parse in the engine's VM with the engine library
// loaded, as $tarvik.load_state reads one. Bad text may raise
// LiteralParser::Error and nothing else (any other exception, or a crash in
// the VM, is a finding); text that reads is saved again with LiteralWriter
// and must read back to the same saved text.
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/irep.h>
#include <mruby/string.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bridge/float_text.h"
#include "pelk/image.h"

static mrb_state *mrb;

// Runs one text; raises on a finding.
static const char kCheck[] = R"RUBY(
module HvFuzzLiteral
  def self.check(text)
    begin
      value = TARVIK::LiteralParser.parse(text)
    rescue TARVIK::LiteralParser::Error
      return
    end
    saved, = TARVIK::LiteralWriter.save_text(value)
    again, = TARVIK::LiteralWriter.save_text(TARVIK::LiteralParser.parse(saved))
    return if again == saved

    raise "#{text.inspect} read and saved as #{saved.inspect} reads back as #{again.inspect}"
  end
end
)RUBY";

static void fail_on_exception(const char *what) {
  if (!mrb->exc) return;
  mrb_value exc = mrb_obj_value(mrb->exc);
  mrb->exc = nullptr;
  mrb_value text = mrb_inspect(mrb, exc);
  std::fprintf(stderr, "%s: %s\n", what, mrb_string_p(text) ? RSTRING_PTR(text) : "(no text)");
  mrb_value bt = mrb_funcall(mrb, exc, "backtrace", 0);
  mrb->exc = nullptr;
  mrb_value lines = mrb_funcall(mrb, bt, "join", 1, mrb_str_new_lit(mrb, "\n    "));
  if (!mrb->exc && mrb_string_p(lines)) std::fprintf(stderr, "    %s\n", RSTRING_PTR(lines));
  std::abort();
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  (void)argc;
  (void)argv;
  mrb = mrb_open();
  if (!mrb) {
    std::fprintf(stderr, "the VM did not open\n");
    std::exit(2);
  }
  mrb_load_irep_buf(mrb, hv_pelk_image, hv_pelk_image_size);
  fail_on_exception("loading the engine library");
  // As the engine has it once its bindings are defined.
  float_text_define(mrb);
  mrb_load_string(mrb, kCheck);
  fail_on_exception("loading the check");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const int arena = mrb_gc_arena_save(mrb);
  mrb_value text = mrb_str_new(mrb, (const char *)data, (mrb_int)size);
  mrb_value check = mrb_obj_value(mrb_module_get(mrb, "HvFuzzLiteral"));
  mrb_funcall(mrb, check, "check", 1, text);
  fail_on_exception("reading a save");
  mrb_gc_arena_restore(mrb, arena);
  return 0;
}
