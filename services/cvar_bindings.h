#pragma once
// The Ruby side of the cvars: the FFI::Misc methods and the observer that
// mirrors every registration into `$cvars`.
#include <mruby.h>

#include "services/cvar.h"

// Define cvar_register, cvar_get, cvar_set and cvar_islocked as instance methods of ffi_misc.
void cvar_bindings_define(mrb_state *mrb, struct RClass *ffi_misc);

// Observer for cvar_set_register_callback, with the mrb_state as user data:
// `$cvars[name] = TARVIKCvar.new(name, description, type name)`. Does nothing
// when `$cvars` is not a Hash, `TARVIKCvar` is not a class or the type is
// unknown; an exception raised on the way is cleared, never left pending.
void cvar_publish_to_ruby(void *mrb_state_ptr, const char *name, const char *description, CvarType type);
