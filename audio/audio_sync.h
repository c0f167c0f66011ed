#pragma once
// The per-step reconciliation of the game's `args.audio` Hash with the audio
// engine's live sources: a source starts for every new entry, every known
// entry's values are applied to its source, `length` and `playtime` are
// written back, entries whose sound finished or could not start are deleted,
// and every source whose entry is gone is stopped.
//
// Handles: an entry's `cptr` is an FFI::CPtr that the record also holds (and
// keeps registered with the VM's GC); it counts only when it is that very
// object and the record is live. An entry copied by the game shares its
// handle: the first entry in the Hash's order keeps the source and the copy
// is deleted. A stream's callable is registered with the GC while a record
// holds it.
//
// Every call into Ruby (the runtime's `audio`, Hash reads and writes, FFI::CPtr.new, a
// stream's `call`) is protected: its exception is reported through exception_check, which
// clears it, and the step goes on. An `args.audio` that is frozen or not a Hash leaves the
// sources as they are for that step.
//
// Thread: the one that owns the Ruby VM (the simulation thread); the audio engine must be
// open (audio_init) or left for the first sound (audio_init_at_first_sound), and FFI::CPtr
// defined (ffi_cptr_define). A recording that started meanwhile starts opening it.
#include <mruby.h>

#include <cstddef>

// One reconciliation; runtime answers `audio` with the Hash.
void audio_sync_sources(mrb_state *mrb, mrb_value runtime, int (*exception_check)(mrb_state *mrb));

// The sample callback of streaming sources: calls the callable the argument points at,
// converts an Array result to floats (Integers and Floats their value, anything else 0).
// NULL (the stream is over) for a callable that does not answer `call`, a raise, or a
// result that is not an Array.
float *audio_input_samples(void *argument, size_t *count);
