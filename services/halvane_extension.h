#pragma once
// The interface between the engine and a native extension: a shared library
// at "native/linux/NAME.so" in a game that FFI::Misc#tarvik_dlopen("NAME")
// loads. Extensions include this header; so does the engine.
//
// An extension exports (C linkage) either or both entry points below. Both run
// on the thread that runs the Ruby VM, inside the Ruby call to tarvik_dlopen:
// whatever they raise reaches that caller. Build an extension with the
// engine's VM defines (the ones in build/mruby/defines.txt) and unwind tables
// (-fexceptions for C): the VM raises by C++ exception through its frames.
// Including this header exports hvx_extension_abi_version and
// hvx_extension_value_size, which the loader compares with its own and
// refuses the library on a mismatch.
#include <stdint.h>

#include <mruby.h>
#include <mruby/data.h>

// A different layout of mrb_value or of the VM's state would be silent
// corruption: refuse to build instead.
#if !defined(MRB_NO_BOXING) || !defined(MRB_INT64) || !defined(MRB_USE_CXX_EXCEPTION)
#error "Build halvane extensions with the engine's VM defines: -DMRB_NO_BOXING -DMRB_INT64 -DMRB_USE_CXX_EXCEPTION -DMRB_USE_CXX_ABI -DMRB_UTF8_STRING"
#endif

#define HVX_ABI_VERSION 1u

#ifdef __cplusplus
#define HVX_EXTERN_C extern "C"
#else
#define HVX_EXTERN_C
#endif

// The data of Ruby objects extensions make with mrb_data_object_alloc;
// hvx_free_foreign_object is fit as their data type's free function.
typedef struct ForeignObject {
  uint32_t kind;  // 1: data is a heap block from malloc
  void *data;
  uint32_t owns_data;
} ForeignObject;

// mrb_int is also a function-like macro of the VM: a field type spelled
// "mrb_int (*" would expand it.
typedef mrb_int hvx_mrb_int;

// The table handed to hvx_register_c_extensions_with_api, in this order.
typedef struct ExtensionApi {
  void (*mrb_raise)(mrb_state *mrb, struct RClass *c, const char *msg);
  void (*mrb_raisef)(mrb_state *mrb, struct RClass *c, const char *fmt, ...);
  struct RClass *(*mrb_module_get)(mrb_state *mrb, const char *name);
  struct RClass *(*mrb_module_get_under)(mrb_state *mrb, struct RClass *outer, const char *name);
  struct RClass *(*mrb_define_module_under)(mrb_state *mrb, struct RClass *outer, const char *name);
  struct RClass *(*mrb_class_get_under)(mrb_state *mrb, struct RClass *outer, const char *name);
  struct RClass *(*mrb_define_class_under)(mrb_state *mrb, struct RClass *outer, const char *name,
                                           struct RClass *super);
  void (*mrb_define_module_function)(mrb_state *mrb, struct RClass *c, const char *name, mrb_func_t f,
                                     mrb_aspec aspec);
  void (*mrb_define_method)(mrb_state *mrb, struct RClass *c, const char *name, mrb_func_t f, mrb_aspec aspec);
  void (*mrb_define_class_method)(mrb_state *mrb, struct RClass *c, const char *name, mrb_func_t f,
                                  mrb_aspec aspec);
  hvx_mrb_int (*mrb_get_args)(mrb_state *mrb, mrb_args_format format, ...);
  mrb_value (*mrb_str_new_cstr)(mrb_state *mrb, const char *text);
  struct RData *(*mrb_data_object_alloc)(mrb_state *mrb, struct RClass *klass, void *datap,
                                         const mrb_data_type *type);
  void (*hvx_free_foreign_object)(mrb_state *mrb, void *object);
  void (*hvx_typecheck_float)(mrb_state *mrb, mrb_value value);
  void (*hvx_typecheck_int)(mrb_state *mrb, mrb_value value);
  void (*hvx_typecheck_bool)(mrb_state *mrb, mrb_value value);
  mrb_value (*hvx_float_value)(mrb_state *mrb, double value);
  struct RClass *(*hvx_getruntime_error)(mrb_state *mrb);
  struct RClass *(*hvx_getargument_error)(mrb_state *mrb);
  void (*hvx_typecheck_aggregate)(mrb_state *mrb, mrb_value value, struct RClass *klass, const mrb_data_type *type);
  // Sides 0 to 16384, width x height RGBA pixels; nothing outside a tick.
  void (*hvx_upload_pixel_array)(const char *name, int width, int height, const uint32_t *pixels);
  // RGBA pixels from SDL's allocator, or NULL; free them with hvx_free_image.
  uint8_t *(*hvx_load_image)(const char *path, int *width, int *height);
  void (*hvx_free_image)(uint8_t *pixels);
  void (*hvx_log_write)(const char *subsystem, uint32_t level, const char *text);
} ExtensionApi;

typedef void *(*hvx_lookup_function)(const char *name);

// The entry points an extension may export.
typedef void (*hvx_register_c_extensions_fn)(hvx_lookup_function lookup, mrb_state *mrb, struct RClass *ffi_module);
typedef void (*hvx_register_c_extensions_with_api_fn)(mrb_state *mrb, ExtensionApi *api);

#ifndef HALVANE_ENGINE
// What the loader compares; weak, so every file of an extension may include this header.
HVX_EXTERN_C __attribute__((weak, visibility("default"))) const uint32_t hvx_extension_abi_version = HVX_ABI_VERSION;
HVX_EXTERN_C __attribute__((weak, visibility("default"))) const uint32_t hvx_extension_value_size =
    (uint32_t)sizeof(mrb_value);
#endif
