/*
 * Keeps the installed runtime function and its userdata in two file statics and sends every input
 * call through it; the helpers only pack integers, flags and text into InputValue arrays. Until a
 * function is installed, every call is dropped without effect.
 */
#include "input/input_runtime.h"

#include <cstddef>

static InputRuntimeCall input_runtime_fn = NULL;
static void *input_runtime_userdata = NULL;

void input_set_runtime_call(InputRuntimeCall fn, void *userdata) {
  input_runtime_fn = fn;
  input_runtime_userdata = userdata;
}

void input_call_runtime(const char *method, int argc, const InputValue *argv) {
  if (input_runtime_fn) input_runtime_fn(input_runtime_userdata, method, argc, argv);
}

void input_call0(const char *method) { input_call_runtime(method, 0, NULL); }

void input_call_ints(const char *method, int argc, const int64_t *values) {
  InputValue args[4];
  // At most four values fit the stack array, so any beyond the fourth are dropped.
  if (argc > 4) argc = 4;
  for (int i = 0; i < argc; i++) args[i] = input_int(values[i]);
  input_call_runtime(method, argc, args);
}

InputValue input_int(int64_t number) { return InputValue{INPUT_VALUE_INT, number, NULL}; }
InputValue input_bool(int truth) { return InputValue{INPUT_VALUE_BOOL, truth ? 1 : 0, NULL}; }
InputValue input_text(const char *text) { return InputValue{INPUT_VALUE_TEXT, 0, text}; }
