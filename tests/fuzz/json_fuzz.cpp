// The JSON converter on arbitrary bytes: a value or nil, never a crash, a leak
// or a Ruby exception left behind.
#include <mruby.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bridge/parse_bindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static mrb_state *mrb = mrb_open();
  const int arena = mrb_gc_arena_save(mrb);
  // The binding hands the converter a C string; so does the target.
  const std::string text((const char *)data, size);
  json_text_to_ruby(mrb, text.c_str(), strlen(text.c_str()));
  if (mrb->exc) __builtin_trap();
  mrb_gc_arena_restore(mrb, arena);
  return 0;
}
