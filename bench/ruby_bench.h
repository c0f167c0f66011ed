// Helpers of the benchmarks that run the engine library's Ruby in a VM of
// their own: a monotonic clock and the report of a pending exception.
#pragma once

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/irep.h>
#include <mruby/string.h>
#include <time.h>

#include <cstdio>

#include "pelk/image.h"

// Milliseconds on the monotonic clock.
inline double now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1e6;
}

// 1 (and the exception written to standard error, then cleared) when a call raised; else 0.
inline int report(mrb_state *mrb, const char *what) {
  if (!mrb->exc) return 0;
  mrb_value text = mrb_inspect(mrb, mrb_obj_value(mrb->exc));
  std::fprintf(stderr, "%s raised %s\n", what, RSTRING_PTR(text));
  mrb->exc = nullptr;
  return 1;
}

// Milliseconds for one call of the top-level method `name` with n, the best of five; -1 when it raised.
inline double time_routine(mrb_state *mrb, const char *name, mrb_int n) {
  double best = -1;
  for (int run = 0; run < 5; run++) {
    const int arena = mrb_gc_arena_save(mrb);
    const double start = now_ms();
    mrb_funcall(mrb, mrb_top_self(mrb), name, 1, mrb_fixnum_value(n));
    const double elapsed = now_ms() - start;
    mrb_gc_arena_restore(mrb, arena);
    if (report(mrb, name)) return -1;
    if (best < 0 || elapsed < best) best = elapsed;
  }
  return best;
}

// A VM with the engine library loaded and then `routines` run; nullptr (reported) on failure.
inline mrb_state *open_engine_vm(const char *routines) {
  mrb_state *mrb = mrb_open();
  if (!mrb) return nullptr;
  mrb_load_irep_buf(mrb, hv_pelk_image, hv_pelk_image_size);
  if (!report(mrb, "the engine library")) {
    mrb_load_string(mrb, routines);
    if (!report(mrb, "the routines")) return mrb;
  }
  mrb_close(mrb);
  return nullptr;
}
