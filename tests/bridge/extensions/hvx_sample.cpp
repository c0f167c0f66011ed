// A native extension as a game would ship one: built as a module against the
// engine's headers, reaching the VM only through the table it is handed.
#include "services/halvane_extension.h"

#include <mruby/class.h>
#include <stdlib.h>

// The table stored at registration: every method below reaches the VM only through it, so none may
// run before registration stores it.
static ExtensionApi *api;

// Its free function comes from the table, so it is filled in at registration.
static mrb_data_type sample_thing_type = {"SampleThing", NULL};

static mrb_value sample_add(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_float a, b;
  // "ff" converts both arguments to floats, so Sample.add(2, 3) gives 5.0.
  api->mrb_get_args(mrb, "ff", &a, &b);
  return api->hvx_float_value(mrb, a + b);
}

static mrb_value sample_fail(mrb_state *mrb, mrb_value self) {
  (void)self;
  // mrb_raise does not return, and the nil return below only satisfies the signature.
  api->mrb_raise(mrb, api->hvx_getargument_error(mrb), "raised inside the extension");
  return mrb_nil_value();
}

static mrb_value sample_check_bool(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value value;
  api->mrb_get_args(mrb, "o", &value);
  // The test shows nil passing and an Integer raising TypeError "expected true or false".
  api->hvx_typecheck_bool(mrb, value);
  return mrb_true_value();
}

// A data object that owns a heap block, freed by the engine's free function.
static mrb_value sample_make_thing(mrb_state *mrb, mrb_value self) {
  (void)self;
  ForeignObject *thing = (ForeignObject *)malloc(sizeof(ForeignObject));
  // Only the free function in sample_thing_type, set at registration, ever releases the record and
  // its block.
  thing->kind = 1;
  thing->data = malloc(64);
  thing->owns_data = 1;
  struct RClass *module = api->mrb_module_get(mrb, "Sample");
  struct RClass *klass = api->mrb_class_get_under(mrb, module, "Thing");
  return mrb_obj_value(api->mrb_data_object_alloc(mrb, klass, thing, &sample_thing_type));
}

static mrb_value sample_check_thing(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value value;
  api->mrb_get_args(mrb, "o", &value);
  struct RClass *module = api->mrb_module_get(mrb, "Sample");
  // A String raises TypeError naming Sample::Thing, and a Thing made by make_thing passes.
  api->hvx_typecheck_aggregate(mrb, value, api->mrb_class_get_under(mrb, module, "Thing"), &sample_thing_type);
  return mrb_true_value();
}

static mrb_value sample_log(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *text;
  api->mrb_get_args(mrb, "z", &text);
  // The text goes to the engine log under the tag "Sample" at level 2 and is returned as a new
  // String, so the caller sees it in both places.
  api->hvx_log_write("Sample", 2, text);
  return api->mrb_str_new_cstr(mrb, text);
}

extern "C" __attribute__((visibility("default"))) void hvx_register_c_extensions_with_api(mrb_state *mrb,
                                                                                          ExtensionApi *table) {
  api = table;
  // Filled in here, before make_thing is defined, so every Thing that gets created has a free
  // function.
  sample_thing_type.dfree = api->hvx_free_foreign_object;
  struct RClass *module = api->mrb_define_module_under(mrb, mrb->object_class, "Sample");
  struct RClass *thing = api->mrb_define_class_under(mrb, module, "Thing", mrb->object_class);
  // Instances of Thing are marked as data objects, the kind that mrb_data_object_alloc creates and
  // that check_thing tests against.
  MRB_SET_INSTANCE_TT(thing, MRB_TT_DATA);
  api->mrb_define_module_function(mrb, module, "add", sample_add, MRB_ARGS_REQ(2));
  api->mrb_define_module_function(mrb, module, "fail", sample_fail, MRB_ARGS_NONE());
  api->mrb_define_module_function(mrb, module, "check_bool", sample_check_bool, MRB_ARGS_REQ(1));
  api->mrb_define_module_function(mrb, module, "make_thing", sample_make_thing, MRB_ARGS_NONE());
  api->mrb_define_module_function(mrb, module, "check_thing", sample_check_thing, MRB_ARGS_REQ(1));
  api->mrb_define_module_function(mrb, module, "log", sample_log, MRB_ARGS_REQ(1));
}
