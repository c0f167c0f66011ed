/*
 * Reconciles the game's audio Hash with the engine's live sources once a step. Every Ruby call
 * goes through run, which wraps it in mrb_protect_error and reports any raise through the caller's
 * check. A sorted snapshot of live sources (known) lets each entry's cptr be matched by address.
 * New entries get a started source and a GC-registered handle, and matched entries get their
 * values applied. A second pass over the kept list writes playtime back, deletes finished entries
 * and keeps the rest; audio_stop_unkept_sources then stops every other source. Values held by
 * source records are wrapped in Held and freed through the sync_release hook.
 */
#include "audio/audio_sync.h"

#include <SDL.h>
#include <mruby/array.h>
#include <mruby/error.h>
#include <mruby/hash.h>
#include <mruby/object.h>
#include <mruby/string.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "audio/audio_log.h"
#include "bridge/cptr.h"
#include "render/renderstream.h"

namespace {

// Interned at each reconciliation and also read by audio_input_samples.
struct SyncNames {
  mrb_sym audio, input, x, y, z, playtime, gain, pitch, looping, paused, cptr, length, call;
};

// The VM the last reconciliation ran in: the sample callback and the release hook, called
// from inside the audio engine, reach Ruby through it.
mrb_state *sync_mrb = NULL;
// The exception_check from the last reconciliation. When it is NULL, sync_report only clears the
// exception.
int (*sync_check)(mrb_state *) = NULL;
SyncNames sync_names;

void sync_names_init(mrb_state *mrb) {
  SyncNames &n = sync_names;
  n.audio = mrb_intern_lit(mrb, "audio");
  n.input = mrb_intern_lit(mrb, "input");
  n.x = mrb_intern_lit(mrb, "x");
  n.y = mrb_intern_lit(mrb, "y");
  n.z = mrb_intern_lit(mrb, "z");
  n.playtime = mrb_intern_lit(mrb, "playtime");
  n.gain = mrb_intern_lit(mrb, "gain");
  n.pitch = mrb_intern_lit(mrb, "pitch");
  n.looping = mrb_intern_lit(mrb, "looping");
  n.paused = mrb_intern_lit(mrb, "paused");
  n.cptr = mrb_intern_lit(mrb, "cptr");
  n.length = mrb_intern_lit(mrb, "length");
  n.call = mrb_intern_lit(mrb, "call");
}

// ------------------------------------------------------------------
// Protected calls

enum OpKind { OP_CALL, OP_GET, OP_SET, OP_DELETE, OP_KEYS, OP_CPTR_NEW };

// One protected operation; fields a kind does not use stay nil, 0 or NULL.
struct Op {
  OpKind kind;
  mrb_value target;  // receiver or Hash
  mrb_sym method;
  mrb_value key;
  mrb_value value;
  void *pointer;
};

// Runs under mrb_protect_error, so a raise from any Hash operation or call ends here and never
// unwinds through the C callers.
mrb_value op_body(mrb_state *mrb, void *data) {
  Op *op = (Op *)data;
  switch (op->kind) {
    case OP_CALL: return mrb_funcall_argv(mrb, op->target, op->method, 0, NULL);
    case OP_GET: return mrb_hash_get(mrb, op->target, op->key);
    case OP_SET: mrb_hash_set(mrb, op->target, op->key, op->value); return mrb_nil_value();
    case OP_DELETE: return mrb_hash_delete_key(mrb, op->target, op->key);
    case OP_KEYS: return mrb_hash_keys(mrb, op->target);
    // Covers OP_CPTR_NEW.
    default: return ffi_cptr_new(mrb, op->pointer);
  }
}

void sync_report(mrb_state *mrb, mrb_value exception) {
  // Sets the exception as pending so the check sees it. It is cleared afterwards whatever the
  // check did.
  mrb->exc = mrb_obj_ptr(exception);
  if (sync_check) sync_check(mrb);
  mrb->exc = NULL;
}

// 1 with *result set; 0 when it raised (reported and cleared).
int run(mrb_state *mrb, Op *op, mrb_value *result) {
  mrb_bool failed = FALSE;
  mrb_value value = mrb_protect_error(mrb, op_body, op, &failed);
  if (failed) {
    // A failure value that is nil or immediate is not an exception object, so nothing is reported.
    // The result is nil either way.
    if (!mrb_nil_p(value) && !mrb_immediate_p(value)) sync_report(mrb, value);
    *result = mrb_nil_value();
    return 0;
  }
  *result = value;
  return 1;
}

// Gives nil both for a missing key and for a raise.
mrb_value get(mrb_state *mrb, mrb_value hash, mrb_sym key) {
  Op op = {OP_GET, hash, 0, mrb_symbol_value(key), mrb_nil_value(), NULL};
  mrb_value result;
  run(mrb, &op, &result);
  return result;
}

int set(mrb_state *mrb, mrb_value hash, mrb_sym key, mrb_value value) {
  Op op = {OP_SET, hash, 0, mrb_symbol_value(key), value, NULL};
  mrb_value result;
  return run(mrb, &op, &result);
}

void remove_key(mrb_state *mrb, mrb_value hash, mrb_value key) {
  Op op = {OP_DELETE, hash, 0, key, mrb_nil_value(), NULL};
  mrb_value result;
  run(mrb, &op, &result);
}

// ------------------------------------------------------------------
// Values held by records

struct Held {
  mrb_value value;
};

// Registers the value with the GC so it survives while only C code holds it. Returns NULL without
// memory, and then nothing is registered.
Held *held_new(mrb_state *mrb, mrb_value value) {
  Held *held = (Held *)SDL_malloc(sizeof(Held));
  if (!held) return NULL;
  held->value = value;
  mrb_gc_register(mrb, value);
  return held;
}

void held_free(mrb_state *mrb, Held *held) {
  if (!held) return;
  // With no VM (no reconciliation has run yet) the memory is freed without unregistering.
  if (mrb) mrb_gc_unregister(mrb, held->value);
  SDL_free(held);
}

// The release hook that start_source installs on every record; it uses the VM of the last
// reconciliation.
void sync_release(AudioSource *source) {
  held_free(sync_mrb, (Held *)source->callable);
  held_free(sync_mrb, (Held *)source->handle);
  source->callable = NULL;
  source->handle = NULL;
}

// ------------------------------------------------------------------
// Conversions

int is_number(mrb_value v) { return mrb_integer_p(v) || mrb_float_p(v); }

// Callers check is_number first, so anything that is not an Integer is read as a Float.
double number(mrb_value v) { return mrb_integer_p(v) ? (double)mrb_integer(v) : mrb_float(v); }

float position(mrb_value v) { return is_number(v) ? (float)number(v) : 0.0f; }

// nil means unset, so gain and pitch default to 1; any other non-number gives 0.
float level(mrb_value v) {
  if (mrb_nil_p(v)) return 1.0f;
  if (is_number(v)) return (float)number(v);
  return 0.0f;
}

// channels and rate: an Integer its value, a Float truncated, anything else 0; out of
// range 0 (the request is then refused).
uint32_t whole(mrb_value v) {
  if (!is_number(v)) return 0;
  const double d = number(v);
  // !(d >= 0.0) also rejects NaN. Examples: 44100.9 gives 44100, -1 gives 0, 3e9 gives 0.
  if (!(d >= 0.0) || d > 2147483647.0) return 0;
  return (uint32_t)d;
}

float *samples_of(mrb_value array, size_t *count) {
  const size_t length = (size_t)RARRAY_LEN(array);
  // Allocates at least one float, so an empty Array still gives a non-NULL buffer with count 0.
  float *samples = (float *)SDL_malloc((length ? length : 1) * sizeof(float));
  if (!samples) return NULL;
  const mrb_value *values = RARRAY_PTR(array);
  for (size_t i = 0; i < length; i++) samples[i] = is_number(values[i]) ? (float)number(values[i]) : 0.0f;
  *count = length;
  return samples;
}

// The stream's callable named by an entry's input: input[2] when input is an Array of at
// least three elements, else nil.
mrb_value callable_of(mrb_value input) {
  if (!mrb_array_p(input) || RARRAY_LEN(input) < 3) return mrb_nil_value();
  return RARRAY_PTR(input)[2];
}

// Copies the per-step keys of entry into record; values that are not finite leave the
// position and offset as they were.
void source_params(mrb_state *mrb, mrb_value entry, AudioSource *record) {
  const SyncNames &n = sync_names;
  const float x = position(get(mrb, entry, n.x));
  const float y = position(get(mrb, entry, n.y));
  const float z = position(get(mrb, entry, n.z));
  const float playtime = position(get(mrb, entry, n.playtime));
  // A Float beyond float range becomes infinite in the cast and is skipped here like NaN.
  if (std::isfinite(x)) record->x = x;
  if (std::isfinite(y)) record->y = y;
  if (std::isfinite(z)) record->z = z;
  if (std::isfinite(playtime)) record->requested_offset = playtime;
  record->gain = audio_clean_gain(level(get(mrb, entry, n.gain)));
  record->pitch = audio_clean_pitch(level(get(mrb, entry, n.pitch)));
  record->looping = mrb_test(get(mrb, entry, n.looping)) ? 1 : 0;
  record->paused = mrb_test(get(mrb, entry, n.paused)) ? 1 : 0;
  // Only a stream whose record holds a callable follows changes to input[2].
  if (record->kind != AUDIO_KIND_STREAM || !record->callable) return;
  Held *held = (Held *)record->callable;
  const mrb_value callable = callable_of(get(mrb, entry, n.input));
  // The new object is registered before the old one is let go, and only when the two differ.
  if (mrb_obj_eq(mrb, held->value, callable)) return;
  mrb_gc_register(mrb, callable);
  mrb_gc_unregister(mrb, held->value);
  held->value = callable;
}

// Grows an array of count elements of size bytes (doubling) so one more fits; 0 without memory.
int room_for_one(void **array, size_t count, size_t *capacity, size_t size) {
  if (count < *capacity) return 1;
  // The first growth gives 64 elements, then 128, 256 and so on; the array grows only when full.
  const size_t grown_capacity = *capacity ? *capacity * 2 : 64;
  void *grown = SDL_realloc(*array, grown_capacity * size);
  // On failure the old array and its capacity stay as they were.
  if (!grown) return 0;
  *array = grown;
  *capacity = grown_capacity;
  return 1;
}

// ------------------------------------------------------------------
// The live sources as they were when the step began, by address

struct Known {
  AudioSource *source;
  int claimed;
};

// Rebuilt at each step by known_build; the storage is reused and never freed.
Known *known = NULL;
size_t known_count = 0, known_capacity = 0;

int known_order(const void *a, const void *b) {
  // Compares addresses as integers, so qsort and bsearch share one order.
  const uintptr_t l = (uintptr_t)((const Known *)a)->source, r = (uintptr_t)((const Known *)b)->source;
  return l < r ? -1 : l > r ? 1 : 0;
}

// Returns 0 without memory; the step then ends before any source is stopped.
int known_build(void) {
  known_count = 0;
  for (AudioSource *s = audio_live_sources(); s; s = s->next) {
    if (!room_for_one((void **)&known, known_count, &known_capacity, sizeof(Known))) return 0;
    known[known_count++] = {s, 0};
  }
  if (known_count > 1) std::qsort(known, known_count, sizeof(Known), known_order);
  return 1;
}

Known *known_find(void *pointer) {
  if (!pointer || known_count == 0) return NULL;
  Known probe = {(AudioSource *)pointer, 0};
  // The cptr's address is only a search key. Nothing is dereferenced unless it is found among the
  // live sources, so a stale address finds nothing.
  return (Known *)std::bsearch(&probe, known, known_count, sizeof(Known), known_order);
}

// ------------------------------------------------------------------
// One entry

// An entry with a source after step 2; key and entry stay reachable through the holder.
struct Kept {
  mrb_value key;
  mrb_value entry;
  AudioSource *source;
};

Kept *kept = NULL;
size_t kept_count = 0, kept_capacity = 0;

// Capacity is checked first, so nothing is pushed on failure. Pushing key and entry onto holder
// keeps them alive after each entry's arena is restored.
int kept_push(mrb_state *mrb, mrb_value holder, mrb_value key, mrb_value entry, AudioSource *source) {
  if (!room_for_one((void **)&kept, kept_count, &kept_capacity, sizeof(Kept))) return 0;
  mrb_ary_push(mrb, holder, key);
  mrb_ary_push(mrb, holder, entry);
  kept[kept_count++] = {key, entry, source};
  return 1;
}

// A new source for entry; NULL when the entry cannot play (the caller deletes it).
AudioSource *start_source(mrb_state *mrb, mrb_value entry) {
  const SyncNames &n = sync_names;
  AudioSource request;
  SDL_zero(request);
  const mrb_value input = get(mrb, entry, n.input);
  char *path = NULL;
  Held *callable = NULL;
  if (mrb_array_p(input)) {
    // An Array input must hold channels, rate, and either samples or a callable.
    if (RARRAY_LEN(input) < 3) return NULL;
    request.channels = whole(RARRAY_PTR(input)[0]);
    request.rate = whole(RARRAY_PTR(input)[1]);
    const mrb_value samples = RARRAY_PTR(input)[2];
    if (mrb_array_p(samples)) {
      request.kind = AUDIO_KIND_STATIC;
      // The converted copy is freed once audio_play_source returns.
      request.input.samples = samples_of(samples, &request.source_data.samples.count);
      if (!request.input.samples) return NULL;
    } else if (mrb_respond_to(mrb, samples, n.call)) {
      request.kind = AUDIO_KIND_STREAM;
      request.input.callback = audio_input_samples;
      callable = held_new(mrb, samples);
      if (!callable) return NULL;
      request.callable = callable;
    } else {
      return NULL;
    }
  } else if (mrb_string_p(input)) {
    const size_t length = (size_t)RSTRING_LEN(input);
    // An embedded NUL would cut the C path short, so such a string is refused.
    if (memchr(RSTRING_PTR(input), '\0', length)) return NULL;
    path = (char *)SDL_malloc(length + 1);
    if (!path) return NULL;
    SDL_memcpy(path, RSTRING_PTR(input), length);
    path[length] = '\0';
    request.kind = AUDIO_KIND_FILE;
    request.input.path = path;
  } else {
    return NULL;
  }
  source_params(mrb, entry, &request);
  request.release = sync_release;
  float *samples = request.kind == AUDIO_KIND_STATIC ? request.input.samples : NULL;
  AudioSource *source = audio_play_source(&request);
  SDL_free(samples);
  SDL_free(path);
  // On failure the callable is released here. On success the record holds it and sync_release
  // frees it later.
  if (!source) held_free(mrb, callable);
  return source;
}

// Gives a new source its handle in entry; 0 (source stopped) when that fails.
int hand_out(mrb_state *mrb, mrb_value entry, AudioSource *source) {
  Op op = {OP_CPTR_NEW, mrb_nil_value(), 0, mrb_nil_value(), mrb_nil_value(), source};
  mrb_value handle;
  // The new handle must wrap this very source, or the source is stopped.
  if (!run(mrb, &op, &handle) || ffi_cptr_get(mrb, handle) != source) {
    audio_stop_source(source);
    return 0;
  }
  // The record keeps the handle registered, so later steps can check identity against the entry's
  // cptr.
  source->handle = held_new(mrb, handle);
  if (!source->handle || !set(mrb, entry, sync_names.cptr, handle)) {
    audio_stop_source(source);
    return 0;
  }
  set(mrb, entry, sync_names.length, mrb_float_value(mrb, (mrb_float)source->duration));
  return 1;
}

// Step 2 for one key: the entry's source (new or updated), or NULL after deleting the entry.
AudioSource *sync_entry(mrb_state *mrb, mrb_value audio, mrb_value key, mrb_value entry) {
  // A non-Hash or frozen entry cannot take length or playtime, so it is deleted.
  if (!mrb_hash_p(entry) || MRB_FROZEN_P(mrb_obj_ptr(entry))) {
    remove_key(mrb, audio, key);
    return NULL;
  }
  const mrb_value handle = get(mrb, entry, sync_names.cptr);
  if (mrb_nil_p(handle)) {
    AudioSource *source = start_source(mrb, entry);
    if (!source || !hand_out(mrb, entry, source)) {
      remove_key(mrb, audio, key);
      return NULL;
    }
    return source;
  }
  Known *found = known_find(ffi_cptr_get(mrb, handle));
  Held *held = found ? (Held *)found->source->handle : NULL;
  // The entry is deleted when the address is not live, the source was already claimed, the record
  // holds no handle, or it holds a different object. For example, a game's copy of an entry comes
  // later in key order, finds claimed set, and is removed.
  if (!found || found->claimed || !held || !mrb_obj_eq(mrb, held->value, handle)) {
    remove_key(mrb, audio, key);
    return NULL;
  }
  found->claimed = 1;
  source_params(mrb, entry, found->source);
  audio_update_source(found->source);
  if (found->source->length_changed) {
    found->source->length_changed = 0;
    set(mrb, entry, sync_names.length, mrb_float_value(mrb, (mrb_float)found->source->duration));
  }
  return found->source;
}

}  // namespace

// The argument points at the record's callable field and is read at each call, so a swap made in
// source_params is seen.
float *audio_input_samples(void *argument, size_t *count) {
  mrb_state *mrb = sync_mrb;
  *count = 0;
  if (!mrb || !argument) return NULL;
  Held *held = *(Held **)argument;
  if (!held || !mrb_respond_to(mrb, held->value, sync_names.call)) return NULL;
  // The arena is restored so objects made by the call do not pile up; the returned samples are a C
  // copy.
  const int arena = mrb_gc_arena_save(mrb);
  Op op = {OP_CALL, held->value, sync_names.call, mrb_nil_value(), mrb_nil_value(), NULL};
  mrb_value result;
  float *samples = NULL;
  if (run(mrb, &op, &result) && mrb_array_p(result)) samples = samples_of(result, count);
  mrb_gc_arena_restore(mrb, arena);
  return samples;
}

void audio_sync_sources(mrb_state *mrb, mrb_value runtime, int (*exception_check)(mrb_state *mrb)) {
  // Once a step, whatever the step finds: what the log's limits left out in windows now ended.
  audio_log_flush(SDL_GetTicks64());
  if (!mrb) return;
  // A recording that started after start-up wants every mix from then on, sounds or not.
  if (renderstream_recording()) audio_start_opening();
  // Interned each time: cheap, and right even for a new VM that got the old one's address.
  sync_names_init(mrb);
  sync_mrb = mrb;
  sync_check = exception_check;
  // Restored on every exit from this function.
  const int arena = mrb_gc_arena_save(mrb);

  Op fetch = {OP_CALL, runtime, sync_names.audio, mrb_nil_value(), mrb_nil_value(), NULL};
  mrb_value audio;
  // A raise, a non-Hash or a frozen Hash returns before known_build, so no source is stopped this
  // step.
  if (!run(mrb, &fetch, &audio) || !mrb_hash_p(audio) || MRB_FROZEN_P(mrb_obj_ptr(audio))) {
    mrb_gc_arena_restore(mrb, arena);
    return;
  }
  Op keys_op = {OP_KEYS, audio, 0, mrb_nil_value(), mrb_nil_value(), NULL};
  mrb_value keys;
  if (!run(mrb, &keys_op, &keys) || !mrb_array_p(keys) || !known_build()) {
    mrb_gc_arena_restore(mrb, arena);
    return;
  }
  // holder keeps kept keys and entries reachable through the per-entry arena restores.
  const mrb_value holder = mrb_ary_new(mrb);
  kept_count = 0;

  const mrb_int key_count = RARRAY_LEN(keys);
  // The bound is checked against the live length on each pass as well as the count taken at the
  // start.
  for (mrb_int i = 0; i < key_count && i < RARRAY_LEN(keys); i++) {
    const int entry_arena = mrb_gc_arena_save(mrb);
    const mrb_value key = RARRAY_PTR(keys)[i];
    Op read = {OP_GET, audio, 0, key, mrb_nil_value(), NULL};
    mrb_value entry;
    // When the read raised, the key is left in place for this step.
    if (run(mrb, &read, &entry)) {
      AudioSource *source = sync_entry(mrb, audio, key, entry);
      // When the kept list cannot grow, the key is deleted and its source, left unkept, is
      // stopped.
      if (source && !kept_push(mrb, holder, key, entry, source)) remove_key(mrb, audio, key);
    }
    mrb_gc_arena_restore(mrb, entry_arena);
  }

  // Runs after every entry has been synced, so the playtime written is the offset applied after
  // this step's updates.
  for (size_t i = 0; i < kept_count; i++) {
    const int entry_arena = mrb_gc_arena_save(mrb);
    AudioSource *source = kept[i].source;
    set(mrb, kept[i].entry, sync_names.playtime, mrb_float_value(mrb, (mrb_float)source->applied_offset));
    // A finished source is not kept, so audio_stop_unkept_sources stops it along with its deleted
    // entry.
    if (source->finished) {
      remove_key(mrb, audio, kept[i].key);
    } else {
      audio_keep_source(source);
    }
    mrb_gc_arena_restore(mrb, entry_arena);
  }
  kept_count = 0;
  known_count = 0;
  // Stops every live source that was not kept this step: entry gone or deleted, handle mismatched,
  // or sound finished.
  audio_stop_unkept_sources();
  mrb_gc_arena_restore(mrb, arena);
}
