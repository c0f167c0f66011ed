#pragma once
// Packing Ruby values into a draw stream. Numeric fields take Integers and
// Floats alike; any other value (nil, true, false, Symbols, Strings, ...)
// packs as the field's default, or 0 where it has none. Return 1 or 0 as
// the other packers do.
//
// i32 fields: an Integer packs its low 32 bits (2**32 + 5 -> 5, -1 ->
// 0xFFFFFFFF); a Float is truncated toward zero, saturating at the i32
// range (1e20 -> 2147483647, -1e20 and -Infinity -> -2147483648), NaN -> 0.
// f32 fields: the nearest float (beyond the f32 range: +-Infinity).
#include <mruby.h>

#include "render/threadstream.h"

int threadstream_pack_ruby_int(threadstream *ts, mrb_value value);                                // i32, 0 for a non-number
int threadstream_pack_ruby_int_or_default(threadstream *ts, mrb_value value, int32_t deflt);      // i32, deflt for a non-number
int threadstream_pack_ruby_float(threadstream *ts, mrb_value value);                              // f32, 0.0 for a non-number
int threadstream_pack_ruby_float_or_default(threadstream *ts, mrb_value value, float deflt);      // f32, deflt for a non-number
int threadstream_pack_ruby_string(threadstream *ts, mrb_value value);  // a String's bytes; nil (or any non-String): none marker

// The conversions themselves, for code that needs the number without packing it.
int32_t threadstream_ruby_to_i32(mrb_value value, int32_t deflt);
float threadstream_ruby_to_f32(mrb_value value, float deflt);
int32_t threadstream_float_to_i32(double value);  // truncating, saturating, NaN -> 0
