/*
 * Takes, reports and clears exceptions left pending in the mruby VM after the host calls into
 * Ruby. ruby_call_checked makes a call and then runs ruby_exception_check. In the game's VM, that
 * check hands a SystemExit to the runtime's system_exit! through ruby_exception_hand_exit. Any
 * other exception is logged through ruby_exception_report, which gets its text from
 * ruby_inspect_alloc. Each path that makes Ruby objects saves the GC arena and restores it
 * afterwards, so temporaries do not pile up across calls.
 */
#include "engine/ruby_exception.h"

#include <SDL.h>
#include <mruby/class.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include "engine/game_context.h"

#include "services/text.h"

mrb_value ruby_exception_take(mrb_state *mrb) {
  if (!mrb || !mrb->exc) return mrb_nil_value();
  mrb_value exc = mrb_obj_value(mrb->exc);
  // Clearing the slot is what lets later calls into the VM run. A caller that only wants to look
  // must put the exception back, as ruby_inspect_alloc does.
  mrb->exc = NULL;
  return exc;
}

char *ruby_inspect_alloc(mrb_state *mrb, mrb_value value) {
  // A pending exception would make inspect fail before it starts.
  mrb_value pending = ruby_exception_take(mrb);
  const int arena = mrb_gc_arena_save(mrb);
  mrb_value text = mrb_funcall_argv(mrb, value, mrb_intern_lit(mrb, "inspect"), 0, NULL);
  char *result = NULL;
  if (!mrb->exc && mrb_string_p(text)) {
    const size_t length = (size_t)RSTRING_LEN(text);
    result = (char *)SDL_malloc(length + 1);
    if (result) {
      SDL_memcpy(result, RSTRING_PTR(text), length);
      result[length] = '\0';
    }
  } else {
    // If inspect raised or returned a non-String, that new exception is dropped and the class name
    // is used instead, so no exception is left pending.
    mrb->exc = NULL;
    result = sprintf_alloc("#<%s>", mrb_obj_classname(mrb, value));
  }
  mrb_gc_arena_restore(mrb, arena);
  // The exception that was pending on entry is put back, so inspecting a value leaves the VM as it
  // found it.
  if (!mrb_nil_p(pending)) mrb->exc = mrb_obj_ptr(pending);
  return result;
}

mrb_value ruby_exception_report(mrb_state *mrb) {
  mrb_value exc = ruby_exception_take(mrb);
  if (mrb_nil_p(exc)) return exc;
  mrb_gc_protect(mrb, exc);  // inspect may collect; the caller's arena keeps it from here on
  char *text = ruby_inspect_alloc(mrb, exc);
  SDL_Log("%s", text ? text : "(out of memory)");
  SDL_free(text);
  return exc;
}

int ruby_exception_hand_exit(mrb_state *mrb, mrb_value runtime, const char *path) {
  if (!mrb || !mrb->exc) return 0;
  mrb_sym system_exit = mrb_intern_lit(mrb, "SystemExit");
  mrb_sym handler = mrb_intern_lit(mrb, "system_exit!");
  if (mrb_nil_p(runtime) || !mrb_respond_to(mrb, runtime, handler)) return 0;
  mrb_value object = mrb_obj_value(mrb->object_class);
  if (!mrb_const_defined(mrb, object, system_exit)) return 0;
  mrb_value exit_class = mrb_const_get(mrb, object, system_exit);
  // Only an instance of the class named by Object's SystemExit constant, or of a subclass, is
  // handed over. Anything else stays pending for the caller to report.
  if (!mrb_class_p(exit_class) || !mrb_obj_is_kind_of(mrb, mrb_obj_value(mrb->exc), mrb_class_ptr(exit_class))) {
    return 0;
  }
  const int arena = mrb_gc_arena_save(mrb);
  // The exception is taken first, so system_exit! runs with nothing pending. Any exception the
  // handler raises goes through the usual check.
  mrb_value args[2] = {ruby_exception_take(mrb), path ? mrb_str_new_cstr(mrb, path) : mrb_nil_value()};
  ruby_call_checked(mrb, runtime, handler, 2, args);
  mrb_gc_arena_restore(mrb, arena);
  return 1;
}

int ruby_exception_check(mrb_state *mrb) {
  if (!mrb || !mrb->exc) return 0;
  // Game code that the host calls outside the tick (a sound's callable,
  // say) may call exit too: the run quits instead of losing it.
  if (mrb == game_context.ruby && ruby_exception_hand_exit(mrb, game_context.runtime, NULL)) return 1;
  const int arena = mrb_gc_arena_save(mrb);
  ruby_exception_report(mrb);
  mrb_gc_arena_restore(mrb, arena);
  return 1;
}

mrb_value ruby_call_checked(mrb_state *mrb, mrb_value receiver, mrb_sym method, mrb_int argc, const mrb_value *argv) {
  mrb_value result = mrb_funcall_argv(mrb, receiver, method, argc, argv);
  // A method that returns nil gives the same result, so the caller cannot tell a failure from the
  // return value alone.
  if (ruby_exception_check(mrb)) return mrb_nil_value();
  return result;
}

mrb_value ruby_call_checked(mrb_state *mrb, mrb_value receiver, const char *method, mrb_int argc,
                            const mrb_value *argv) {
  return ruby_call_checked(mrb, receiver, mrb_intern_cstr(mrb, method), argc, argv);
}

int ruby_truthy(mrb_value value) { return mrb_test(value) ? 1 : 0; }
