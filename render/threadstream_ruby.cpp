// Ruby values into draw-stream fields. The only part of the draw stream that
// knows the VM.
#include "render/threadstream_ruby.h"

#include <mruby/string.h>

#include <cmath>
#include <limits>

// The f32 of a double or Integer outside the float range is then Infinity,
// not undefined.
static_assert(std::numeric_limits<float>::is_iec559, "draw streams carry IEEE floats");

int32_t threadstream_float_to_i32(double value) {
  // Casting NaN or an out-of-range double to an integer is undefined, and
  // the two processors we build for answer differently: settle it here.
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= 2147483648.0) {
    return INT32_MAX;
  }
  if (value <= -2147483649.0) {
    return INT32_MIN;
  }
  return (int32_t)value;
}

int32_t threadstream_ruby_to_i32(mrb_value value, int32_t deflt) {
  if (mrb_integer_p(value)) {
    // The low 32 bits, two's complement: well defined through unsigned.
    return (int32_t)(uint32_t)(uint64_t)mrb_integer(value);
  }
  if (mrb_float_p(value)) {
    return threadstream_float_to_i32(mrb_float(value));
  }
  return deflt;
}

float threadstream_ruby_to_f32(mrb_value value, float deflt) {
  if (mrb_integer_p(value)) {
    return (float)mrb_integer(value);
  }
  if (mrb_float_p(value)) {
    return (float)mrb_float(value);
  }
  return deflt;
}

int threadstream_pack_ruby_int(threadstream *ts, mrb_value value) {
  return threadstream_pack_int(ts, (uint32_t)threadstream_ruby_to_i32(value, 0));
}

int threadstream_pack_ruby_int_or_default(threadstream *ts, mrb_value value, int32_t deflt) {
  return threadstream_pack_int(ts, (uint32_t)threadstream_ruby_to_i32(value, deflt));
}

int threadstream_pack_ruby_float(threadstream *ts, mrb_value value) {
  return threadstream_pack_float(ts, threadstream_ruby_to_f32(value, 0.0f));
}

int threadstream_pack_ruby_float_or_default(threadstream *ts, mrb_value value, float deflt) {
  return threadstream_pack_float(ts, threadstream_ruby_to_f32(value, deflt));
}

int threadstream_pack_ruby_string(threadstream *ts, mrb_value value) {
  if (!mrb_string_p(value)) {
    // nil, and anything else a caller let through: an absent string is the
    // one answer a reader of this field already handles.
    return threadstream_pack_buffer(ts, nullptr, 0);
  }
  return threadstream_pack_buffer(ts, RSTRING_PTR(value), (size_t)RSTRING_LEN(value));
}
