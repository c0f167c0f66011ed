// Runs the XML and JSON converters over the public conformance corpora that
// parse_conformance.sh fetches at test time:
//   parse_conformance xml XMLTEST_DIR PINNED   every not-wf/sa file refused;
//       every valid/sa file accepted unless PINNED names it (with the reason:
//       entities are never expanded), and then refused.
//   parse_conformance json DIR PINNED      every y_ file accepted; every n_ file
//       refused unless PINNED names it (with the reason); a pinned file that is
//       now refused is stale and fails too; i_ files only must not crash.
// Prints one line per failure and "N passed, N failed"; status 0 when none failed.
#include <mruby.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "bridge/parse_bindings.h"

namespace fs = std::filesystem;

static std::string read_all(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

static int passed = 0;
static int failed = 0;

static void expect(bool ok, const std::string &what) {
  if (ok) {
    passed++;
  } else {
    failed++;
    std::printf("FAIL %s\n", what.c_str());
  }
}

static bool xml_accepts(mrb_state *mrb, const std::string &text) {
  const int arena = mrb_gc_arena_save(mrb);
  const bool ok = !mrb_nil_p(xml_to_ruby(mrb, text.data(), text.size(), true));
  mrb_gc_arena_restore(mrb, arena);
  return ok;
}

static bool json_accepts(mrb_state *mrb, const std::string &text) {
  const int arena = mrb_gc_arena_save(mrb);
  // The binding reads a C string: the text ends at its first NUL.
  mrb_bool valid = FALSE;
  json_text_to_ruby(mrb, text.c_str(), strlen(text.c_str()), &valid);
  const bool ok = valid;
  mrb_gc_arena_restore(mrb, arena);
  return ok;
}

static std::set<std::string> read_pins(const fs::path &pinned_file) {
  std::set<std::string> pinned;
  std::ifstream pins(pinned_file);
  for (std::string line; std::getline(pins, line);) {
    if (line.empty() || line[0] == '#') continue;
    pinned.insert(line.substr(0, line.find(' ')));
  }
  return pinned;
}

static int run_xml(mrb_state *mrb, const fs::path &root, const fs::path &pinned_file) {
  const std::set<std::string> pinned = read_pins(pinned_file);
  int seen = 0;
  for (const auto &entry : fs::directory_iterator(root / "not-wf" / "sa")) {
    if (entry.path().extension() != ".xml") continue;
    seen++;
    expect(!xml_accepts(mrb, read_all(entry.path())), "not-wf accepted: " + entry.path().filename().string());
  }
  for (const auto &entry : fs::directory_iterator(root / "valid" / "sa")) {
    if (entry.path().extension() != ".xml") continue;
    seen++;
    const std::string name = entry.path().filename().string();
    const std::string text = read_all(entry.path());
    if (pinned.count(name)) {
      expect(!xml_accepts(mrb, text), "pinned valid file now accepted (drop the pin): " + name);
    } else {
      expect(xml_accepts(mrb, text), "valid refused: " + name);
    }
  }
  return seen;
}

static int run_json(mrb_state *mrb, const fs::path &root, const fs::path &pinned_file) {
  const std::set<std::string> pinned = read_pins(pinned_file);
  int seen = 0;
  for (const auto &entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    const std::string text = read_all(entry.path());
    seen++;
    const bool accepted = json_accepts(mrb, text);
    if (name.rfind("y_", 0) == 0) {
      expect(accepted, "must-accept refused: " + name);
    } else if (name.rfind("n_", 0) == 0) {
      if (pinned.count(name)) {
        expect(accepted, "pinned must-reject now refused (drop the pin): " + name);
      } else {
        expect(!accepted, "must-reject accepted: " + name);
      }
    } else {
      passed++;  // implementation-defined: reaching here without a crash is the check
    }
  }
  return seen;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s xml DIR PINNED | json DIR PINNED\n", argv[0]);
    return 2;
  }
  mrb_state *mrb = mrb_open();
  const std::string mode = argv[1];
  int seen = 0;
  if (mode == "xml" && argc >= 4) {
    seen = run_xml(mrb, argv[2], argv[3]);
  } else if (mode == "json" && argc >= 4) {
    seen = run_json(mrb, argv[2], argv[3]);
  }
  mrb_close(mrb);
  if (seen == 0) {
    std::printf("no corpus files found under %s\n", argv[2]);
    return 1;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
