// Packing draw commands: seven-key Hash sprites through the native Hash
// packer (the hot path of a frame), the same through the pass walk over a
// sprites layer, and FFI::Draw calls made from Ruby. Figures are per millisecond of one core's CPU time.
#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/compile.h>
#include <mruby/variable.h>

#include <cstdio>
#include <ctime>

#include "render/drawcmd.h"
#include "render/ffi_draw.h"
#include "render/ffi_draw_pack.h"
#include "render/pass_walk.h"
#include "render/primitive_keys.h"
#include "render/threadstream.h"

namespace {

// CPU time of this thread: what one core spends, whatever else the machine runs.
double cpu_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // Whole seconds plus nanoseconds as one double: tv_sec 2 and tv_nsec 500000000 give 2.5.
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

double seconds_since(double start) { return cpu_seconds() - start; }

// A pass whose layers other than sprites each answer an empty array, and a runtime holding one
// such pass with per-pass getters; hash_sprites(n) builds n seven-key Hashes spread over a 1280 by
// 720 screen.
const char kRuntime[] = R"RUBY(
class BenchPass
  attr_accessor :target, :width, :height, :transient, :background_color, :clear_before_render, :sprites
  %i[solids static_solids static_sprites primitives static_primitives labels static_labels lines static_lines
     borders static_borders debug static_debug reserved static_reserved].each { |name| define_method(name) { [] } }
  def initialize
    @width = 1280; @height = 720; @transient = false; @background_color = [0, 0, 0, 255]
    @clear_before_render = true; @sprites = []
  end
end
class BenchRuntime
  attr_accessor :passes
  def initialize; @passes = [BenchPass.new]; end
  def pixel_arrays; end
  def take_screenshot; false; end
  def target(p); p.target; end
  def render_width(p); p.width; end
  def render_height(p); p.height; end
  def render_transient(p); p.transient; end
end
$rt = BenchRuntime.new
def hash_sprites(n)
  (0...n).map { |i| { x: i % 1280, y: i % 720, w: 32, h: 32, path: 'sprites/bunny.png', angle: i % 360, a: 255 } }
end
)RUBY";

constexpr int kSprites = 10000;

// Items per millisecond is items over seconds times 1000: 5,000,000 items in 1.0 s give 5000 per
// ms, 200 ns each.
void report(const char *what, long items, double seconds) {
  std::printf("%-52s %10.0f per ms  (%.1f ns each)\n", what, (double)items / (seconds * 1000.0),
              seconds * 1e9 / (double)items);
}

void bench_hash_packer(mrb_state *mrb, threadstream *scene) {
  mrb_value sprites = mrb_funcall(mrb, mrb_top_self(mrb), "hash_sprites", 1, mrb_int_value(mrb, kSprites));
  // Registered so the VM's collector keeps the array while only C holds it; unregistered once the
  // loop ends.
  mrb_gc_register(mrb, sprites);
  drawcmd_set_current_scene(scene);
  long packed = 0;
  const double start = cpu_seconds();
  double elapsed = 0;
  // Whole passes of 10000 until one second of CPU time has gone, so the count is always a multiple
  // of the passes run and the last pass may run past the second.
  do {
    // Emptying the scene each pass keeps it from growing across repeats; its capacity stays at the
    // largest size reached, which main prints at the end.
    scene->used = 0;
    // Sums what draw_hash_primitive returns for each Hash rather than counting calls.
    for (mrb_int i = 0; i < kSprites; i++) packed += draw_hash_primitive(mrb, mrb_ary_entry(sprites, i));
    elapsed = seconds_since(start);
  } while (elapsed < 1.0);
  report("draw_hash_primitive, 7-key Hash sprites", packed, elapsed);
  mrb_gc_unregister(mrb, sprites);
}

void bench_walk(mrb_state *mrb, threadstream *scene) {
  mrb_value runtime = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$rt"));
  mrb_value sprites = mrb_funcall(mrb, mrb_top_self(mrb), "hash_sprites", 1, mrb_int_value(mrb, kSprites));
  mrb_value pass = mrb_ary_entry(mrb_funcall(mrb, runtime, "passes", 0), 0);
  mrb_funcall(mrb, pass, "sprites=", 1, sprites);
  // The walk gets the VM, the runtime and $ffi; the remaining fields are left null or zero.
  const PassWalk walk = {mrb, runtime, mrb_gv_get(mrb, mrb_intern_lit(mrb, "$ffi")), nullptr, 0, nullptr};
  drawcmd_set_current_scene(scene);
  long frames = 0;
  const double start = cpu_seconds();
  double elapsed = 0;
  do {
    scene->used = 0;
    // One call packs the single pass and its 10000-sprite layer, so each frame counts as kSprites
    // items in the report.
    pack_render_passes(&walk);
    frames++;
    elapsed = seconds_since(start);
  } while (elapsed < 1.0);
  // A raised exception is only noted, so the figures still print.
  if (mrb->exc) std::printf("  (the walk raised)\n");
  report("pass walk, sprites layer of 7-key Hashes", frames * kSprites, elapsed);
  std::printf("%-52s %10.3f ms per frame of %d\n", "", elapsed * 1000.0 / (double)frames, kSprites);
}

void bench_ruby_calls(mrb_state *mrb, threadstream *scene) {
  drawcmd_set_current_scene(scene);
  // The string is compiled anew by every mrb_load_string, so each 10000 calls also pay for parsing
  // it.
  const char *code =
      "n = 0; while n < 10000; $ffi.draw_solid(n, n, 10, 10, 255, 0, 0, 255); n += 1; end";
  long calls = 0;
  const double start = cpu_seconds();
  double elapsed = 0;
  do {
    scene->used = 0;
    mrb_load_string(mrb, code);
    calls += 10000;
    elapsed = seconds_since(start);
  } while (elapsed < 1.0);
  report("FFI::Draw#draw_solid called from a Ruby loop", calls, elapsed);
}

}  // namespace

// An argument picks one part: hash, walk or calls.
int main(int argc, char **argv) {
  // With no argument every part runs; "walk" alone runs only bench_walk.
  const char *only = argc > 1 ? argv[1] : nullptr;
  auto wanted = [only](const char *part) { return !only || SDL_strcmp(only, part) == 0; };
  // The stream system is set up before any scene is allocated and closed only after the scene is
  // freed.
  if (!threadstream_init()) return 1;
  mrb_state *mrb = mrb_open();
  if (!mrb) return 1;
  ffi_draw_define(mrb, mrb_define_module(mrb, "FFI"));
  primitive_keys_intern(mrb);
  mrb_load_string(mrb, kRuntime);
  mrb_load_string(mrb, "$ffi = FFI::Draw.new");
  // Checked once, after both loads.
  if (mrb->exc) {
    std::printf("the bench's Ruby failed to load\n");
    return 1;
  }
  threadstream *scene = threadstream_allocate();

  if (wanted("hash")) bench_hash_packer(mrb, scene);
  if (wanted("walk")) bench_walk(mrb, scene);
  if (wanted("calls")) bench_ruby_calls(mrb, scene);
  std::printf("largest scene buffer: %llu bytes\n", (unsigned long long)scene->capacity);

  // The current scene is cleared before the buffer is freed, so it never names freed memory.
  drawcmd_set_current_scene(nullptr);
  threadstream_free(scene);
  mrb_close(mrb);
  threadstream_quit();
  return 0;
}
