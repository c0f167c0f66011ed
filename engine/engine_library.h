#pragma once
// Running the engine library (the Ruby layer compiled into the program) at
// start-up, and checking that it left the VM able to make the runtime.
#include <mruby.h>

#include <cstddef>
#include <cstdint>

// Runs the bytecode image at top level (within its length). An exception it leaves pending,
// or a missing TARVIKRuntime afterwards, ends start-up with "Couldn't load the engine
// library: %s" (the exception's inspect text, or what is missing); never aborts.
void engine_library_load(mrb_state *mrb, const uint8_t *image, size_t size);
