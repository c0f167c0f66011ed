// The XML converter on arbitrary bytes: a tree or nil, never a crash, a leak
// or a Ruby exception left behind.
#include <mruby.h>

#include <cstddef>
#include <cstdint>

#include "bridge/parse_bindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static mrb_state *mrb = mrb_open();
  const int arena = mrb_gc_arena_save(mrb);
  // The first byte picks the strip flag, as both settings build different trees.
  const mrb_bool strip = size > 0 && (data[0] & 1);
  xml_to_ruby(mrb, (const char *)data, size, strip);
  if (mrb->exc) __builtin_trap();
  mrb_gc_arena_restore(mrb, arena);
  return 0;
}
