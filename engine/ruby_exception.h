#pragma once
// The exception check that follows the host's calls into Ruby, and the safe
// ways to look at what those calls return. A pending exception left in the
// VM would be raised again by the next native method Ruby code calls, so
// one failing call would spoil every later one: the check writes it and
// clears it. Ruby's exit is a SystemExit that the engine library raises
// instead of ending the process from the simulation thread: it is handed to
// the runtime, which quits the way a quit does.
#include <mruby.h>

// Writes a pending exception's inspect text through SDL's log ("%s") and clears it;
// 1 when there was one, 0 when nothing was pending. A SystemExit (Ruby's exit) in the
// game's VM goes to its runtime instead, as ruby_exception_hand_exit does, unwritten.
int ruby_exception_check(mrb_state *mrb);
// Hands a pending SystemExit to the runtime's system_exit! (with path, nil when NULL), which
// quits with its status: taken from the VM, 1. 0, and left pending, when nothing or another
// exception is pending or the runtime has no such method.
int ruby_exception_hand_exit(mrb_state *mrb, mrb_value runtime, const char *path);
// Takes the pending exception out of the VM (cleared); nil when none is pending.
mrb_value ruby_exception_take(mrb_state *mrb);
// The check for callers that go on to use the exception: writes it as ruby_exception_check
// does, clears it and returns it (nil when nothing was pending). The caller keeps it reachable.
mrb_value ruby_exception_report(mrb_state *mrb);
// The inspect text of any value, SDL_malloc'd (free with SDL_free); never raises and never
// leaves an exception pending (the class name as "#<Name>" when inspect fails or returns no
// String). NULL only when memory runs out.
char *ruby_inspect_alloc(mrb_state *mrb, mrb_value value);

// Calls a method by name with the exception check after it; nil when it raised.
mrb_value ruby_call_checked(mrb_state *mrb, mrb_value receiver, mrb_sym method, mrb_int argc, const mrb_value *argv);
// The same by method name.
mrb_value ruby_call_checked(mrb_state *mrb, mrb_value receiver, const char *method, mrb_int argc,
                            const mrb_value *argv);

// Truthiness as Ruby sees it: anything but nil and false.
int ruby_truthy(mrb_value value);
