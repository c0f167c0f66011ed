/*
 * Formats Floats with snprintf's %.15g, adds ".0" when the digits hold no point, and installs that
 * text as both Float#to_s and Float#inspect.
 */
#include "bridge/float_text.h"

#include <mruby/string.h>

#include <cmath>
#include <cstdio>
#include <cstring>

void float_text_format(double value, char *out, size_t size) {
  if (std::isnan(value)) {
    std::snprintf(out, size, "NaN");
    return;
  }
  if (std::isinf(value)) {
    std::snprintf(out, size, value < 0 ? "-Infinity" : "Infinity");
    return;
  }
  // At most "-d.ddddddddddddddde-308" and the ".0" added below.
  char digits[40];
  std::snprintf(digits, sizeof digits, "%.15g", value);
  if (std::strchr(digits, '.')) {
    std::snprintf(out, size, "%s", digits);
    return;
  }
  // For 1e60, %.15g gives "1e+60", so the mantissa is "1" and the result is "1.0e+60"; 42.0 gives
  // "42" and becomes "42.0".
  const char *exponent = std::strchr(digits, 'e');
  const int mantissa = exponent ? (int)(exponent - digits) : (int)std::strlen(digits);
  std::snprintf(out, size, "%.*s.0%s", mantissa, digits, exponent ? exponent : "");
}

static mrb_value float_text_to_s(mrb_state *mrb, mrb_value self) {
  char text[48];
  float_text_format((double)mrb_float(self), text, sizeof text);
  mrb_value str = mrb_str_new_cstr(mrb, text);
  // Marks the String ASCII-only, which holds for every text the formatter produces.
  RSTR_SET_ASCII_FLAG(mrb_str_ptr(str));
  return str;
}

void float_text_define(mrb_state *mrb) {
  mrb_define_method(mrb, mrb->float_class, "to_s", float_text_to_s, MRB_ARGS_NONE());
  mrb_define_method(mrb, mrb->float_class, "inspect", float_text_to_s, MRB_ARGS_NONE());
}
