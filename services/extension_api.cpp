/*
 * Builds the table of function pointers that native extensions call into the engine through, along
 * with the engine-side hvx_ helpers in it. extension_api_fill rewrites every entry of one static
 * table on each call and returns it. hvx_lookup_api_function calls fill and resolves a single
 * entry by name. The three image helpers forward to renderer callbacks stored by
 * extension_api_set_render. Until that runs, they do nothing or return NULL.
 */
#include "services/extension_api.h"

#include <mruby/class.h>
#include <mruby/string.h>

#include <cstdlib>
#include <cstring>

#include "services/log.h"

// NULL until extension_api_set_render; every hvx_ image wrapper checks before calling.
static void (*extension_api_upload)(const char *, int, int, const uint32_t *) = NULL;
static uint8_t *(*extension_api_load)(const char *, int *, int *) = NULL;
static void (*extension_api_free)(uint8_t *) = NULL;
// One table shared by every extension, refilled with the same pointers on each fill.
static ExtensionApi extension_api_table;

void extension_api_set_render(void (*upload)(const char *name, int width, int height, const uint32_t *pixels),
                              uint8_t *(*load)(const char *path, int *width, int *height),
                              void (*free_pixels)(uint8_t *pixels)) {
  extension_api_upload = upload;
  extension_api_load = load;
  extension_api_free = free_pixels;
}

// Only kind 1 with owns_data frees its data; the ForeignObject itself is always released with
// free, so it must come from the C allocator.
void hvx_free_foreign_object(mrb_state *mrb, void *object) {
  (void)mrb;
  ForeignObject *foreign = (ForeignObject *)object;
  if (!foreign) return;
  if (foreign->kind == 1 && foreign->owns_data) free(foreign->data);
  free(foreign);
}

// The type name as the VM writes it in its own type errors.
static const char *hvx_type_name(mrb_state *mrb, mrb_value value) {
  if (mrb_nil_p(value)) return "nil";
  if (mrb_integer_p(value)) return "Integer";
  if (mrb_symbol_p(value)) return "Symbol";
  // Any other immediate is named by its string form, so true appears as "true".
  if (mrb_immediate_p(value)) return RSTRING_PTR(mrb_obj_as_string(mrb, value));
  return mrb_obj_classname(mrb, value);
}

void hvx_typecheck_float(mrb_state *mrb, mrb_value value) { mrb_check_type(mrb, value, MRB_TT_FLOAT); }

void hvx_typecheck_int(mrb_state *mrb, mrb_value value) { mrb_check_type(mrb, value, MRB_TT_INTEGER); }

// nil is accepted alongside true and false. An Integer 1 raises "wrong argument type Integer
// (expected true or false)".
void hvx_typecheck_bool(mrb_state *mrb, mrb_value value) {
  if (mrb_nil_p(value) || mrb_true_p(value) || mrb_false_p(value)) return;
  mrb_raisef(mrb, E_TYPE_ERROR, "wrong argument type %s (expected true or false)", hvx_type_name(mrb, value));
}

// The double is narrowed when mrb_float is single precision.
mrb_value hvx_float_value(mrb_state *mrb, double value) { return mrb_float_value(mrb, (mrb_float)value); }

// The classes are returned so an extension can raise them through the table's mrb_raise entry.
struct RClass *hvx_getruntime_error(mrb_state *mrb) { return E_RUNTIME_ERROR; }

struct RClass *hvx_getargument_error(mrb_state *mrb) { return E_ARGUMENT_ERROR; }

// Data types match by struct_name text, not pointer, so an extension's own mrb_data_type with the
// same name passes. The expected name in the error prefers the class, then struct_name, then "?".
void hvx_typecheck_aggregate(mrb_state *mrb, mrb_value value, struct RClass *klass, const mrb_data_type *type) {
  if (mrb_data_p(value) && type && type->struct_name) {
    const mrb_data_type *actual = DATA_TYPE(value);
    if (actual && actual->struct_name && strcmp(actual->struct_name, type->struct_name) == 0) return;
  }
  const char *expected = klass ? mrb_class_name(mrb, klass) : (type && type->struct_name ? type->struct_name : "?");
  mrb_raisef(mrb, E_TYPE_ERROR, "wrong argument type %s (expected %s)", hvx_type_name(mrb, value), expected);
}

void hvx_upload_pixel_array(const char *name, int width, int height, const uint32_t *pixels) {
  // Bad input is dropped silently; each side is capped at 16384.
  if (!name || width < 0 || height < 0 || width > 16384 || height > 16384) return;
  // NULL pixels pass only for an empty image, e.g. 0 by 100. The product is taken in 64 bits.
  if (!pixels && (uint64_t)width * (uint64_t)height > 0) return;
  if (extension_api_upload) extension_api_upload(name, width, height, pixels);
}

// Both out-parameters are optional. They read 0 by 0 whenever no pixels came back, including when
// no renderer loader is set or path is NULL.
uint8_t *hvx_load_image(const char *path, int *width, int *height) {
  int w = 0;
  int h = 0;
  uint8_t *pixels = path && extension_api_load ? extension_api_load(path, &w, &h) : NULL;
  if (width) *width = pixels ? w : 0;
  if (height) *height = pixels ? h : 0;
  return pixels;
}

// Meant for buffers from hvx_load_image, which came from the same renderer.
void hvx_free_image(uint8_t *pixels) {
  if (pixels && extension_api_free) extension_api_free(pixels);
}

ExtensionApi *extension_api_fill(void) {
  ExtensionApi *api = &extension_api_table;
  api->mrb_raise = mrb_raise;
  api->mrb_raisef = mrb_raisef;
  api->mrb_module_get = mrb_module_get;
  api->mrb_module_get_under = mrb_module_get_under;
  api->mrb_define_module_under = mrb_define_module_under;
  api->mrb_class_get_under = mrb_class_get_under;
  api->mrb_define_class_under = mrb_define_class_under;
  api->mrb_define_module_function = mrb_define_module_function;
  api->mrb_define_method = mrb_define_method;
  api->mrb_define_class_method = mrb_define_class_method;
  api->mrb_get_args = mrb_get_args;
  api->mrb_str_new_cstr = mrb_str_new_cstr;
  api->mrb_data_object_alloc = mrb_data_object_alloc;
  api->hvx_free_foreign_object = hvx_free_foreign_object;
  api->hvx_typecheck_float = hvx_typecheck_float;
  api->hvx_typecheck_int = hvx_typecheck_int;
  api->hvx_typecheck_bool = hvx_typecheck_bool;
  api->hvx_float_value = hvx_float_value;
  api->hvx_getruntime_error = hvx_getruntime_error;
  api->hvx_getargument_error = hvx_getargument_error;
  api->hvx_typecheck_aggregate = hvx_typecheck_aggregate;
  api->hvx_upload_pixel_array = hvx_upload_pixel_array;
  api->hvx_load_image = hvx_load_image;
  api->hvx_free_image = hvx_free_image;
  api->hvx_log_write = hvx_log_write;
  return api;
}

// A NULL name yields NULL. The table is filled first so the returned pointers equal the table's.
void *hvx_lookup_api_function(const char *name) {
  if (!name) return NULL;
  ExtensionApi *api = extension_api_fill();
  const struct {
    const char *name;
    void *function;
  } entries[] = {
      {"mrb_raise", (void *)api->mrb_raise},
      {"mrb_raisef", (void *)api->mrb_raisef},
      {"mrb_module_get", (void *)api->mrb_module_get},
      {"mrb_module_get_under", (void *)api->mrb_module_get_under},
      {"mrb_define_module_under", (void *)api->mrb_define_module_under},
      {"mrb_class_get_under", (void *)api->mrb_class_get_under},
      {"mrb_define_class_under", (void *)api->mrb_define_class_under},
      {"mrb_define_module_function", (void *)api->mrb_define_module_function},
      {"mrb_define_method", (void *)api->mrb_define_method},
      {"mrb_define_class_method", (void *)api->mrb_define_class_method},
      {"mrb_get_args", (void *)api->mrb_get_args},
      {"mrb_str_new_cstr", (void *)api->mrb_str_new_cstr},
      {"mrb_data_object_alloc", (void *)api->mrb_data_object_alloc},
      {"hvx_free_foreign_object", (void *)api->hvx_free_foreign_object},
      {"hvx_typecheck_float", (void *)api->hvx_typecheck_float},
      {"hvx_typecheck_int", (void *)api->hvx_typecheck_int},
      {"hvx_typecheck_bool", (void *)api->hvx_typecheck_bool},
      {"hvx_float_value", (void *)api->hvx_float_value},
      {"hvx_getruntime_error", (void *)api->hvx_getruntime_error},
      {"hvx_getargument_error", (void *)api->hvx_getargument_error},
      {"hvx_typecheck_aggregate", (void *)api->hvx_typecheck_aggregate},
      {"hvx_upload_pixel_array", (void *)api->hvx_upload_pixel_array},
      {"hvx_load_image", (void *)api->hvx_load_image},
      {"hvx_free_image", (void *)api->hvx_free_image},
      {"hvx_log_write", (void *)api->hvx_log_write},
  };
  // Linear scan with exact, case-sensitive comparison; the first match wins.
  for (const auto &entry : entries) {
    if (strcmp(entry.name, name) == 0) return entry.function;
  }
  return NULL;
}
