/*
 * Connects Ruby scripts to the cvar module in two directions. Four FFI::Misc methods, defined by
 * cvar_bindings_define, unpack their string arguments, call the matching cvar_ function and box
 * its result as a Ruby value. In the other direction, cvar_publish_to_ruby runs cvar_mirror_body
 * under mrb_protect_error to store a TARVIKCvar object in the global `$cvars` hash. Any exception
 * is turned into a log line, and the GC arena is restored before returning.
 */
#include "services/cvar_bindings.h"

#include <SDL.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/hash.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include "services/log.h"

// Tries each type value from CVAR_TYPE_STRING through CVAR_TYPE_BOOL against its name. The loop
// relies on those values being contiguous, and the 0 it returns on no match is what the caller
// tests with !type.
static CvarType cvar_type_from_name(const char *type_name) {
  for (uint32_t type = CVAR_TYPE_STRING; type <= CVAR_TYPE_BOOL; type++) {
    if (SDL_strcmp(type_name, cvar_type_name((CvarType)type)) == 0) return (CvarType)type;
  }
  return (CvarType)0;
}

// cvar_register(name, description, type name, default): true or false.
static mrb_value ffi_misc_cvar_register(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *name, *description, *type_name, *default_text;
  mrb_get_args(mrb, "zzzz", &name, &description, &type_name, &default_text);
  // An unknown type name such as "double" logs the accepted names and returns false before
  // cvar_register is reached.
  const CvarType type = cvar_type_from_name(type_name);
  if (!type) {
    log_error("Engine",
              "Can't register cvar '%s' with unknown type '%s' (try 'string', 'int', 'uint', 'float', or 'bool').",
              name, type_name);
    return mrb_false_value();
  }
  // No variable of its own: the value lives in the record's inline slot.
  return mrb_bool_value(cvar_register(name, type, description, NULL, default_text) != 0);
}

// cvar_get(name): the value by the cvar's type, nil when not registered.
static mrb_value ffi_misc_cvar_get(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *name;
  mrb_get_args(mrb, "z", &name);
  CvarType type;
  // Returns a pointer to the value's storage and writes the cvar's type through the out-parameter;
  // NULL means no cvar of that name.
  void *variable = cvar_get(name, &type, NULL);
  if (!variable) return mrb_nil_value();
  switch (type) {
    case CVAR_TYPE_STRING: {
      // A string cvar's storage holds a char pointer; a NULL one reads as "" rather than nil.
      const char *text = *(char **)variable;
      return mrb_str_new_cstr(mrb, text ? text : "");
    }
    case CVAR_TYPE_INT:
      return mrb_int_value(mrb, *(int32_t *)variable);
    case CVAR_TYPE_UINT:
      return mrb_int_value(mrb, (mrb_int) * (uint32_t *)variable);
    case CVAR_TYPE_FLOAT:
      return mrb_float_value(mrb, (mrb_float) * (float *)variable);
    case CVAR_TYPE_BOOL:
      // Bools are stored as uint32_t, so any nonzero word reads as true.
      return mrb_bool_value(*(uint32_t *)variable != 0);
  }
  // Reached only for a type value outside the five cases.
  return mrb_nil_value();
}

// cvar_set(name, text): true or false.
static mrb_value ffi_misc_cvar_set(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *name, *text;
  mrb_get_args(mrb, "zz", &name, &text);
  // The value is always passed as text whatever the cvar's type, so parsing and range checks
  // belong to cvar_set.
  return mrb_bool_value(cvar_set(name, text) != 0);
}

// cvar_islocked(name): true when registered and locked.
static mrb_value ffi_misc_cvar_islocked(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *name;
  mrb_get_args(mrb, "z", &name);
  return mrb_bool_value(cvar_islocked(name) != 0);
}

// Each arity given here matches the count of "z" specifiers in that method's mrb_get_args format.
void cvar_bindings_define(mrb_state *mrb, struct RClass *ffi_misc) {
  mrb_define_method(mrb, ffi_misc, "cvar_register", ffi_misc_cvar_register, MRB_ARGS_REQ(4));
  mrb_define_method(mrb, ffi_misc, "cvar_get", ffi_misc_cvar_get, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, ffi_misc, "cvar_set", ffi_misc_cvar_set, MRB_ARGS_REQ(2));
  mrb_define_method(mrb, ffi_misc, "cvar_islocked", ffi_misc_cvar_islocked, MRB_ARGS_REQ(1));
}

// Bundles the registration so it can pass as the single void pointer mrb_protect_error forwards.
struct CvarMirror {
  const char *name;
  const char *description;
  CvarType type;
};

// Each missing precondition returns nil quietly in this order: `$cvars` is not a Hash, the
// constant is undefined, it is not a class, or the type has no name. Only a raise from new or from
// the hash store counts as a failure.
static mrb_value cvar_mirror_body(mrb_state *mrb, void *userdata) {
  const CvarMirror *cvar = (const CvarMirror *)userdata;
  mrb_value cvars = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$cvars"));
  if (!mrb_hash_p(cvars)) return mrb_nil_value();
  mrb_value object = mrb_obj_value(mrb->object_class);
  const mrb_sym constant = mrb_intern_lit(mrb, "TARVIKCvar");
  if (!mrb_const_defined(mrb, object, constant)) return mrb_nil_value();
  mrb_value klass = mrb_const_get(mrb, object, constant);
  if (!mrb_class_p(klass)) return mrb_nil_value();
  const char *type_name = cvar_type_name(cvar->type);
  if (!type_name) return mrb_nil_value();

  // argv[0] is reused below as the hash key, so the key is the same string object passed to new.
  mrb_value argv[3] = {
      mrb_str_new_cstr(mrb, cvar->name ? cvar->name : ""),
      mrb_str_new_cstr(mrb, cvar->description ? cvar->description : ""),
      mrb_str_new_cstr(mrb, type_name),
  };
  mrb_value mirror = mrb_funcall_argv(mrb, klass, mrb_intern_lit(mrb, "new"), 3, argv);
  mrb_hash_set(mrb, cvars, argv[0], mirror);
  return mrb_nil_value();
}

// Carries the exception in and the C text of its inspect out, since the protected body has only
// one user-data pointer.
struct CvarInspect {
  mrb_value exception;
  const char *text;
};

static mrb_value cvar_inspect_body(mrb_state *mrb, void *userdata) {
  CvarInspect *inspect = (CvarInspect *)userdata;
  mrb_value text = mrb_inspect(mrb, inspect->exception);
  // Points into the Ruby string, which stays alive only while it sits in the GC arena.
  inspect->text = mrb_string_cstr(mrb, text);
  return text;
}

void cvar_publish_to_ruby(void *mrb_state_ptr, const char *name, const char *description, CvarType type) {
  mrb_state *mrb = (mrb_state *)mrb_state_ptr;
  if (!mrb) return;
  CvarMirror cvar = {name, description, type};
  // Registrations can come from inside a Ruby method (FFI::Misc#cvar_register):
  // a raise here must not unwind through the cvar module or reach the caller.
  const int arena = mrb_gc_arena_save(mrb);
  mrb_bool failed = FALSE;
  // When failed is set, the return value is the raised exception rather than the body's nil.
  mrb_value exception = mrb_protect_error(mrb, cvar_mirror_body, &cvar, &failed);
  if (failed) {
    // Inspecting can raise too; the class name is the fallback.
    CvarInspect inspect = {exception, NULL};
    mrb_bool inspect_failed = FALSE;
    mrb_value text = mrb_protect_error(mrb, cvar_inspect_body, &inspect, &inspect_failed);
    (void)text;  // kept in the arena until the restore below
    // Example: if inspect itself raises, a RuntimeError is reported by its class name
    // "RuntimeError".
    const char *reason = (!inspect_failed && inspect.text) ? inspect.text : mrb_obj_classname(mrb, exception);
    log_error("Engine", "Can't mirror cvar '%s' into $cvars: %s", name ? name : "", reason);
  }
  // Drops every object created since the save. A successful mirror survives because the `$cvars`
  // hash still references it.
  mrb_gc_arena_restore(mrb, arena);
}
