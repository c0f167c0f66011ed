#include "bridge/cptr.h"

#include <mruby/class.h>
#include <mruby/data.h>

// The object never owns what it points at: freeing it frees nothing else.
static void cptr_free(mrb_state *mrb, void *pointer) {
  (void)mrb;
  (void)pointer;
}

static const mrb_data_type cptr_type = {"CPtr", cptr_free};

// The class of the VM the bindings were last defined in; the engine has one VM.
static struct RClass *cptr_class = NULL;

// FFI::CPtr#initialize: no arguments, a NULL pointer.
static mrb_value ffi_cptr_initialize(mrb_state *mrb, mrb_value self) {
  mrb_get_args(mrb, "");
  DATA_TYPE(self) = &cptr_type;
  DATA_PTR(self) = NULL;
  return self;
}

struct RClass *ffi_cptr_define(mrb_state *mrb, struct RClass *ffi_module) {
  struct RClass *cptr = mrb_define_class_under(mrb, ffi_module, "CPtr", mrb->object_class);
  MRB_SET_INSTANCE_TT(cptr, MRB_TT_DATA);
  mrb_define_method(mrb, cptr, "initialize", ffi_cptr_initialize, MRB_ARGS_NONE());
  cptr_class = cptr;
  return cptr;
}

mrb_value ffi_cptr_new(mrb_state *mrb, void *pointer) {
  mrb_value object = mrb_obj_new(mrb, cptr_class, 0, NULL);
  // `initialize` may have been replaced from Ruby: set the type again.
  if (mrb_data_p(object)) {
    DATA_TYPE(object) = &cptr_type;
    DATA_PTR(object) = pointer;
  }
  return object;
}

void *ffi_cptr_get(mrb_state *mrb, mrb_value value) {
  if (!mrb_data_p(value)) return NULL;
  return mrb_data_check_get_ptr(mrb, value, &cptr_type);
}
