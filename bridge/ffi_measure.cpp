/*
 * Gives FFI::Misc two measuring methods that read the render context stored by ffi_measure_define,
 * so that call must come before either method runs. Each method unpacks its Ruby arguments, lets
 * render/measure.h fill in the sizes, and returns them as a two-element Array.
 */
#include "bridge/ffi_measure.h"

#include <mruby/array.h>

#include "render/measure.h"

static RenderContext *ffi_measure_context = NULL;

// calcstringbox(text, size_enum, font): [width, height] as Floats, [0.0, 0.0] without a font.
static mrb_value ffi_measure_calcstringbox(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *text, *font;
  mrb_int size_enum;
  mrb_get_args(mrb, "ziz", &text, &size_enum, &font);
  // Starting at zero means the result is [0.0, 0.0] wherever measure_string leaves a size unset.
  float width = 0.0f, height = 0.0f;
  measure_string(ffi_measure_context, text, (int64_t)size_enum, font, &width, &height);
  mrb_value size[2] = {mrb_float_value(mrb, (mrb_float)width), mrb_float_value(mrb, (mrb_float)height)};
  return mrb_ary_new_from_values(mrb, 2, size);
}

// calcspritebox(path): [width, height] as Integers; nil when a loaded texture cannot be queried.
static mrb_value ffi_measure_calcspritebox(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  int width = 0, height = 0;
  if (!measure_sprite(ffi_measure_context, path, &width, &height)) return mrb_nil_value();
  mrb_value size[2] = {mrb_int_value(mrb, width), mrb_int_value(mrb, height)};
  return mrb_ary_new_from_values(mrb, 2, size);
}

void ffi_measure_define(mrb_state *mrb, struct RClass *misc_class, RenderContext *rc) {
  // Kept, not copied: rc must outlive every call, and one static serves every VM that gets these
  // methods.
  ffi_measure_context = rc;
  mrb_define_method(mrb, misc_class, "calcstringbox", ffi_measure_calcstringbox, MRB_ARGS_REQ(3));
  mrb_define_method(mrb, misc_class, "calcspritebox", ffi_measure_calcspritebox, MRB_ARGS_REQ(1));
}
