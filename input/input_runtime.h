#pragma once
// How the input code reaches the game's runtime object without knowing the
// Ruby VM: the engine installs one function that calls a runtime method by
// name with a few plain values. The engine's function follows every call
// with the exception check, so a method that raises never spoils the next.
#include <cstdint>

enum InputValueKind { INPUT_VALUE_INT, INPUT_VALUE_BOOL, INPUT_VALUE_TEXT };

// One argument: an Integer, true/false or a String (text copied by the callee).
struct InputValue {
  InputValueKind kind;
  int64_t number;    // INPUT_VALUE_INT, and 0/1 for INPUT_VALUE_BOOL
  const char *text;  // INPUT_VALUE_TEXT; NULL reads as ""
};

typedef void (*InputRuntimeCall)(void *userdata, const char *method, int argc, const InputValue *argv);

// Installs the function every runtime call goes through; NULL makes the calls do nothing.
void input_set_runtime_call(InputRuntimeCall fn, void *userdata);

// Calls the runtime method with argc values (nothing happens when no function is installed).
void input_call_runtime(const char *method, int argc, const InputValue *argv);
// Convenience wrappers for the common shapes of call.
void input_call0(const char *method);
void input_call_ints(const char *method, int argc, const int64_t *values);

// Value builders.
InputValue input_int(int64_t number);
InputValue input_bool(int truth);
InputValue input_text(const char *text);
