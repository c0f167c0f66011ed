#pragma once
// Float#to_s and Float#inspect written with the C library's number
// formatting. The VM's own float formatter once wrote wrong digits, or
// characters that are no digits at all, for some values (1e60 came out as
// "0.0,6.04*2000001e+59"), so a saved state holding such a Float could not be
// read back and a label showing it showed garbage. The engine's VM now hands
// its float digits to the C library as well (Kernel#format, sprintf and
// String#% included, tools/mruby/float-format.patch), and its own Float#to_s
// gives this same text; defining it here keeps the text saved states are
// written in fixed by the engine rather than by the VM's patch level. The text
// keeps the VM's form: 15 significant digits, a ".0" when there is no point
// (before the exponent when there is one), "Infinity", "-Infinity" and "NaN".
//
// Keeps nothing. Defined once in a VM, by the thread that runs it.
#include <mruby.h>

// Defines both methods on Float, replacing the VM's.
void float_text_define(mrb_state *mrb);
// The text of a Float as Float#to_s gives it, into out (at least 32 bytes).
void float_text_format(double value, char *out, size_t size);
