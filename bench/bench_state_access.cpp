// What a game pays for `args.state`: property reads and writes on a
// TARVIK::OpenEntity against the same accesses on a plain Hash, side by
// side, in the engine's own VM with the engine library loaded; then the
// time to save and load a state of many entities as text.
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/irep.h>
#include <mruby/string.h>
#include <time.h>

#include <cstdio>

#include "bench/ruby_bench.h"
#include "pelk/image.h"

namespace {

// Each routine runs its access n times in a plain while loop; the empty
// loop is measured too, so the figures can be read without it.
const char *kRoutines = R"RUBY(
$s = TARVIK::OpenEntity.new
$s.x = 1
$s.player.x = 1
$h = { x: 1, player: { x: 1 } }

def loop_only(n); i = 0; while i < n; i += 1; end; nil; end
def state_read(n); s = $s; i = 0; while i < n; v = s.x; i += 1; end; v; end
def hash_read(n); h = $h; i = 0; while i < n; v = h[:x]; i += 1; end; v; end
def state_index_read(n); s = $s; i = 0; while i < n; v = s[:x]; i += 1; end; v; end
def state_write(n); s = $s; i = 0; while i < n; s.x = i; i += 1; end; nil; end
def hash_write(n); h = $h; i = 0; while i < n; h[:x] = i; i += 1; end; nil; end
def state_nested_read(n); s = $s; i = 0; while i < n; v = s.player.x; i += 1; end; v; end
def hash_nested_read(n); h = $h; i = 0; while i < n; v = h[:player][:x]; i += 1; end; v; end
def state_or_assign(n); s = $s; i = 0; while i < n; s.x ||= 5; i += 1; end; nil; end
def hash_or_assign(n); h = $h; i = 0; while i < n; h[:x] ||= 5; i += 1; end; nil; end
def state_unset_read(n); s = $s; i = 0; while i < n; v = s.never_set; i += 1; end; v; end
def hash_unset_read(n); h = $h; i = 0; while i < n; v = h[:never_set]; i += 1; end; v; end

def build_state(count)
  state = TARVIK::OpenEntity.new
  state.enemies = (0...count).map { |i| state.new_entity(:enemy, x: i, y: i * 0.5, name: "enemy #{i}", tags: [:a, :b]) }
  state.player.x = 1
  state
end

def save_text(count)
  $text = TARVIK::LiteralWriter.save_text($big)[0]
  $text.length
end

def load_text(count)
  TARVIK::Entity.parse_serialization_data(TARVIK::LiteralParser.parse($text))
  nil
end
)RUBY";

}  // namespace

// Runs in two parts: each access pair is timed against the same empty loop and printed as accesses
// per millisecond, then states of growing size are built, saved to text and loaded back.
int main() {
  mrb_state *mrb = open_engine_vm(kRoutines);
  if (!mrb) return 1;

  const mrb_int n = 300000;
  // The empty loop is timed once, and that time is subtracted from every routine below, so each
  // figure approaches the cost of the access alone. time_routine keeps the best of five calls.
  const double loop_ms = time_routine(mrb, "loop_only", n);
  std::printf("accesses per millisecond (%lld each, best of 5; the empty loop, %.2f ms, subtracted)\n",
              (long long)n, loop_ms);
  std::printf("%-26s %14s %14s %8s\n", "access", "args.state", "Hash", "ratio");
  struct Pair {
    const char *label, *state, *hash;
  };
  const Pair pairs[] = {
      {"read a set property", "state_read", "hash_read"},
      {"read with [] (state)", "state_index_read", "hash_read"},
      {"write", "state_write", "hash_write"},
      {"nested read (a.b.x)", "state_nested_read", "hash_nested_read"},
      {"||= on a set property", "state_or_assign", "hash_or_assign"},
      {"read an unset property", "state_unset_read", "hash_unset_read"},
  };
  for (const Pair &pair : pairs) {
    // time_routine returns -1 when the routine raised, so a raise also leaves a negative time here
    // and lands in the "too fast" line below, after its report on standard error.
    const double state_ms = time_routine(mrb, pair.state, n) - loop_ms;
    const double hash_ms = time_routine(mrb, pair.hash, n) - loop_ms;
    // The subtraction can leave zero or less when the access costs no more than the timing noise;
    // dividing by that would print nonsense.
    if (state_ms <= 0 || hash_ms <= 0) {
      std::printf("%-26s (too fast to measure against the loop)\n", pair.label);
      continue;
    }
    // A ratio above 1 means args.state is slower. For example, n = 300000 with state_ms 6 and
    // hash_ms 3 prints 50000, 100000 and 2.00x.
    std::printf("%-26s %14.0f %14.0f %7.2fx\n", pair.label, (double)n / state_ms, (double)n / hash_ms,
                state_ms / hash_ms);
  }

  std::printf("\nsave and load of a state of N entities (5 properties each), best of 5\n");
  std::printf("%8s %12s %10s %10s\n", "N", "text chars", "save ms", "load ms");
  const mrb_int counts[] = {100, 1000, 3000};
  for (mrb_int count : counts) {
    char code[128];
    // build_state's result is kept in $big because save_text reads that global. 128 bytes holds
    // the fixed text plus any 64-bit count.
    std::snprintf(code, sizeof code, "$big = build_state(%lld); nil", (long long)count);
    mrb_load_string(mrb, code);
    if (report(mrb, "build_state")) return 1;
    // save_text also sets $text, which load_text parses, so save must be timed before load.
    const double save_ms = time_routine(mrb, "save_text", count);
    // One more call gives the text length, since time_routine drops the return value.
    const mrb_value length = mrb_funcall(mrb, mrb_top_self(mrb), "save_text", 1, mrb_fixnum_value(count));
    const double load_ms = time_routine(mrb, "load_text", count);
    // A negative time means a routine raised and was already reported inside time_routine.
    if (report(mrb, "save or load") || save_ms < 0 || load_ms < 0) return 1;
    std::printf("%8lld %12lld %10.2f %10.2f\n", (long long)count,
                mrb_integer_p(length) ? (long long)mrb_integer(length) : -1LL, save_ms, load_ms);
  }
  mrb_close(mrb);
  return 0;
}
