// What reading a long replay costs: the time one slice of the file takes
// (a tick reads slices until its share of time is gone), the ticks that
// takes, and the whole read in one go beside it. In the engine's own VM with
// the engine library loaded, on replays of mouse moves as a recording writes
// them.
#include <mruby.h>

#include <cstdio>
#include <initializer_list>

#include "bench/ruby_bench.h"

namespace {

const char *kRoutines = R"RUBY(
def build_replay(n)
  lines = ["replay_version 2.0", "stopped_at #{n}", "seed 1", "recorded_at now"]
  n.times { |i| lines << "[:mouse_move, #{i % 1280}, #{i % 720}, 2, #{i + 1}, #{i}]" }
  $replay_text = lines.join("\n") + "\n"
  $replay_text.bytesize
end

def slice_bytes(n)
  TARVIK::Recording::REPLAY_SLICE_BYTES
end

def tick_ms(n)
  (TARVIK::Recording::REPLAY_SECONDS_PER_TICK * 1000).to_i
end

def start_reading(n)
  $reader = TARVIK::ReplayReader.new("bench.txt", $replay_text)
  0
end

def read_slice(n)
  $reader.read(TARVIK::Recording::REPLAY_SLICE_BYTES) ? 1 : 0
end

def read_whole(n)
  reader = TARVIK::ReplayReader.new("bench.txt", $replay_text)
  reader.read($replay_text.bytesize)[:input_history].length
end
)RUBY";

}  // namespace

int main() {
  mrb_state *mrb = open_engine_vm(kRoutines);
  if (!mrb) return 1;
  const mrb_value slice = mrb_funcall(mrb, mrb_top_self(mrb), "slice_bytes", 1, mrb_fixnum_value(0));
  const mrb_value tick = mrb_funcall(mrb, mrb_top_self(mrb), "tick_ms", 1, mrb_fixnum_value(0));
  if (report(mrb, "the settings")) return 1;
  const double tick_ms = (double)mrb_integer(tick);
  std::printf("replay reading, slices of %lld bytes, %.0f ms of a tick\n", (long long)mrb_integer(slice), tick_ms);
  std::printf("%8s %10s %8s %12s %12s %8s %11s %11s\n", "lines", "bytes", "slices", "mean ms", "worst ms", "ticks",
              "sliced ms", "at once ms");
  for (mrb_int lines : {30000, 300000}) {
    const mrb_value bytes = mrb_funcall(mrb, mrb_top_self(mrb), "build_replay", 1, mrb_fixnum_value(lines));
    if (report(mrb, "build_replay")) return 1;
    mrb_funcall(mrb, mrb_top_self(mrb), "start_reading", 1, mrb_fixnum_value(0));
    if (report(mrb, "start_reading")) return 1;
    int slices = 0, ticks = 1;
    double total = 0, worst = 0, this_tick = 0;
    for (;;) {
      const int arena = mrb_gc_arena_save(mrb);
      const double start = now_ms();
      const mrb_value done = mrb_funcall(mrb, mrb_top_self(mrb), "read_slice", 1, mrb_fixnum_value(0));
      const double elapsed = now_ms() - start;
      mrb_gc_arena_restore(mrb, arena);
      if (report(mrb, "read_slice")) return 1;
      slices++;
      total += elapsed;
      if (elapsed > worst) worst = elapsed;
      if (mrb_integer(done)) break;
      // As the engine reads: slices until the tick's share of time is gone.
      this_tick += elapsed;
      if (this_tick >= tick_ms) {
        ticks++;
        this_tick = 0;
      }
    }
    const int arena = mrb_gc_arena_save(mrb);
    const double start = now_ms();
    mrb_funcall(mrb, mrb_top_self(mrb), "read_whole", 1, mrb_fixnum_value(0));
    const double whole = now_ms() - start;
    mrb_gc_arena_restore(mrb, arena);
    if (report(mrb, "read_whole")) return 1;
    std::printf("%8lld %10lld %8d %12.3f %12.2f %8d %11.0f %11.0f\n", (long long)lines, (long long)mrb_integer(bytes),
                slices, total / slices, worst, ticks, total, whole);
  }
  mrb_close(mrb);
  return 0;
}
