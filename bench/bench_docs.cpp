// What the documentation tools cost a developer waiting at the console:
// gathering every entry, converting the whole text to the HTML page, and a
// search by word and by block, in the engine's own VM with the engine
// library loaded (no files are written).
#include <mruby.h>

#include <cstdio>

#include "bench/ruby_bench.h"

namespace {

const char *kRoutines = R"RUBY(
def gather(n)
  DocsOrganizer.sort_docs_classes!
  $text = $docs_classes.map { |klass| klass.docs_all }.join
  $text.length
end

def convert(n)
  $html = Kernel.__docs_to_html__($text)[:html]
  $html.length
end

def search_word(n)
  Kernel.__docs_search_results__("frame_index").length
end

def search_block(n)
  Kernel.__docs_search_results__ { |entry| entry.include?("Array") }.length
end
)RUBY";

}  // namespace

int main() {
  mrb_state *mrb = open_engine_vm(kRoutines);
  if (!mrb) return 1;

  std::printf("documentation tools, best of 5\n");
  std::printf("%-34s %10s %12s\n", "step", "ms", "result");
  struct Step {
    const char *label, *routine, *unit;
  };
  const Step steps[] = {
      {"gather every entry (docs_all)", "gather", "chars"},
      {"convert to the HTML page", "convert", "chars"},
      {"search \"frame_index\"", "search_word", "matches"},
      {"search with a block", "search_block", "matches"},
  };
  for (const Step &step : steps) {
    const double ms = time_routine(mrb, step.routine, 0);
    const mrb_value value = mrb_funcall(mrb, mrb_top_self(mrb), step.routine, 1, mrb_fixnum_value(0));
    if (ms < 0 || report(mrb, step.routine)) return 1;
    const long long result = mrb_integer_p(value) ? (long long)mrb_integer(value) : -1LL;
    std::printf("%-34s %10.2f %8lld %s\n", step.label, ms, result, step.unit);
  }
  mrb_close(mrb);
  return 0;
}
