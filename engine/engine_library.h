#pragma once
// Running the engine library (the Ruby layer compiled into the program) at
// start-up, and checking that it left the VM able to make the runtime.
//
// Opening the VM and running the library need nothing of SDL, the file
// system or the cvars, so start-up does them on a thread of their own (the
// loader) while the main thread brings up SDL's video, the janitors and the
// file system. The loader owns the VM it opens until engine_library_join
// returns; from then on the joining thread is the only one that uses it (the
// VM has no lock). The library's top-level code only defines classes,
// modules, constants and globals, so the loader writes no output.
#include <mruby.h>

#include <cstddef>
#include <cstdint>

// Runs the bytecode image at top level (within its length). NULL when it ran and left
// TARVIKRuntime defined; else why not (SDL_malloc'd): the inspect text of the exception it
// left pending (taken) or what is missing. Never aborts.
char *engine_library_run(mrb_state *mrb, const uint8_t *image, size_t size);
// engine_library_run, with a failure ending start-up with "Couldn't load the engine
// library: %s".
void engine_library_load(mrb_state *mrb, const uint8_t *image, size_t size);

// The loader (main thread only)
// Starts the loader on the image: it opens a VM and runs the library. Without a thread
// the work waits for engine_library_join, which then does it itself.
void engine_library_start(const uint8_t *image, size_t size);
// Waits for the loader and returns its VM; a VM that did not open ("Couldn't open the Ruby
// virtual machine: out of memory") or a library that failed to run ends start-up.
mrb_state *engine_library_join(void);
// Waits for a loader that was started and not joined: a start-up failure calls it before it
// ends the process, so that no thread is left running through the exit.
void engine_library_abandon(void);
