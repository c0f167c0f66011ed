// What turning XML and JSON into Ruby values costs: a document of many small
// records (about 1 MiB) converted again and again, in MiB per second and
// records per second; the JSON figure once with plain integers and once with
// integers past 2^53 (which are read again exactly).
#include <mruby.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "bridge/parse_bindings.h"

namespace {

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

template <typename Convert>
void measure(const char *what, const std::string &text, int records, Convert convert) {
  mrb_state *mrb = mrb_open();
  const int rounds = 20;
  convert(mrb, text);  // warm up
  const double start = now_seconds();
  for (int i = 0; i < rounds; i++) {
    const int arena = mrb_gc_arena_save(mrb);
    if (mrb_nil_p(convert(mrb, text))) std::printf("%s: the document was refused\n", what);
    mrb_gc_arena_restore(mrb, arena);
  }
  const double seconds = (now_seconds() - start) / rounds;
  std::printf("%-28s %7.1f KiB  %8.2f ms per document  %7.1f MiB/s  %9.0f records/s\n", what, text.size() / 1024.0,
              seconds * 1000, text.size() / seconds / 1048576.0, records / seconds);
  mrb_close(mrb);
}

}  // namespace

int main() {
  const int records = 10000;
  std::string json = "[";
  std::string big = "[";
  std::string xml = "<?xml version=\"1.0\"?>\n<level name=\"bench\">\n";
  for (int i = 0; i < records; i++) {
    if (i) {
      json += ",";
      big += ",";
    }
    json += "{\"id\":" + std::to_string(i) + ",\"x\":" + std::to_string(i * 3) + ".5,\"name\":\"enemy " +
            std::to_string(i) + "\",\"tags\":[\"a\",\"b\"],\"alive\":true}";
    big += "{\"id\":" + std::to_string(9007199254740993LL + i) + ",\"name\":\"enemy " + std::to_string(i) +
           "\",\"alive\":false}";
    xml += "  <enemy id=\"" + std::to_string(i) + "\" x=\"" + std::to_string(i * 3) + "\">enemy " +
           std::to_string(i) + "<tag>a</tag><tag>b</tag></enemy>\n";
  }
  json += "]";
  big += "]";
  xml += "</level>\n";

  measure("parse_json", json, records,
          [](mrb_state *mrb, const std::string &t) { return json_text_to_ruby(mrb, t.c_str(), t.size()); });
  measure("parse_json (big integers)", big, records,
          [](mrb_state *mrb, const std::string &t) { return json_text_to_ruby(mrb, t.c_str(), t.size()); });
  measure("parse_xml (strip)", xml, records,
          [](mrb_state *mrb, const std::string &t) { return xml_to_ruby(mrb, t.data(), t.size(), TRUE); });
  return 0;
}
