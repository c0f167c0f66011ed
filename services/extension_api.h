#pragma once
// The table of engine functions handed to native extensions (ExtensionApi in
// services/halvane_extension.h) and the engine's hvx_ functions in it. The
// table is one static, filled again for each extension that asks for it; the
// image and pixel-array entries come from the renderer, which hands them in
// at start-up (before that they do nothing and return NULL). Called on the
// thread that runs the Ruby VM.
#define HALVANE_ENGINE 1
#include "services/halvane_extension.h"

// The renderer's functions behind hvx_upload_pixel_array, hvx_load_image and hvx_free_image.
void extension_api_set_render(void (*upload)(const char *name, int width, int height, const uint32_t *pixels),
                              uint8_t *(*load)(const char *path, int *width, int *height),
                              void (*free_pixels)(uint8_t *pixels));
// The table with every entry filled.
ExtensionApi *extension_api_fill(void);
// The function of that exact name among the table's 25 (the same pointers), NULL otherwise.
void *hvx_lookup_api_function(const char *name);

// The engine's entries.
void hvx_free_foreign_object(mrb_state *mrb, void *object);
void hvx_typecheck_float(mrb_state *mrb, mrb_value value);
void hvx_typecheck_int(mrb_state *mrb, mrb_value value);
void hvx_typecheck_bool(mrb_state *mrb, mrb_value value);
mrb_value hvx_float_value(mrb_state *mrb, double value);
struct RClass *hvx_getruntime_error(mrb_state *mrb);
struct RClass *hvx_getargument_error(mrb_state *mrb);
void hvx_typecheck_aggregate(mrb_state *mrb, mrb_value value, struct RClass *klass, const mrb_data_type *type);
void hvx_upload_pixel_array(const char *name, int width, int height, const uint32_t *pixels);
uint8_t *hvx_load_image(const char *path, int *width, int *height);
void hvx_free_image(uint8_t *pixels);
