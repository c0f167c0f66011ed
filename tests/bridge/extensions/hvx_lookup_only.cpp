// An extension that exports only the lookup entry point: it must get the
// lookup call and never the table.
#include "services/halvane_extension.h"

typedef void (*define_function_fn)(mrb_state *, struct RClass *, const char *, mrb_func_t, mrb_aspec);
typedef mrb_value (*str_new_fn)(mrb_state *, const char *);

// Resolved in the registration call before the report method is defined, so the method never runs
// with it unset.
static str_new_fn str_new;
// Replaced by the registration call before the report method exists, so Ruby only ever sees one of
// the two results.
static const char *lookup_report = "unset";

static mrb_value lookup_only_report(mrb_state *mrb, mrb_value self) {
  (void)self;
  return str_new(mrb, lookup_report);
}

extern "C" __attribute__((visibility("default"))) void hvx_register_c_extensions(hvx_lookup_function lookup,
                                                                                 mrb_state *mrb,
                                                                                 struct RClass *ffi_module) {
  define_function_fn define = (define_function_fn)lookup("mrb_define_module_function");
  str_new = (str_new_fn)lookup("mrb_str_new_cstr");
  // The report reads "lookup ok" only if hvx_log_write resolves and both mrb_funcall and
  // hvx_nothing come back NULL; any other answer gives "lookup wrong".
  const bool known = lookup("hvx_log_write") != NULL;
  const bool unknown = lookup("mrb_funcall") == NULL && lookup("hvx_nothing") == NULL;
  lookup_report = known && unknown ? "lookup ok" : "lookup wrong";
  // Defined on the module the loader passes in, which the test reaches as FFI.lookup_only_report.
  define(mrb, ffi_module, "lookup_only_report", lookup_only_report, MRB_ARGS_NONE());
}
