// Stands in for libFuzzer in the normal build: feeds every file named on the
// command line, or found (recursively, in name order) in a directory named
// there, to the target's LLVMFuzzerTestOneInput once, after its
// LLVMFuzzerInitialize when it has one. A crash or a sanitizer report fails
// the run as it would under libFuzzer; a target that rejects an input by
// returning -1 is only counted, as libFuzzer does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; i++) {
    std::error_code ec;
    if (fs::is_directory(argv[i], ec)) {
      for (const auto &entry : fs::recursive_directory_iterator(argv[i], ec)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else if (fs::is_regular_file(argv[i], ec)) {
      inputs.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "no such corpus file or directory: %s\n", argv[i]);
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no corpus inputs given\n");
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());

  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  int rejected = 0;
  for (const fs::path &path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 2;
    }
    std::fprintf(stderr, "input %s (%zu bytes)\n", path.c_str(), bytes.size());
    // A copy of exactly the input's size, so that reads past its end are caught;
    // an empty input still comes with a valid pointer, as under libFuzzer.
    std::vector<uint8_t> exact(bytes.empty() ? 1 : bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.begin());
    if (LLVMFuzzerTestOneInput(exact.data(), bytes.size()) == -1) rejected++;
  }
  std::printf("%zu corpus inputs run, %d rejected by the target\n", inputs.size(), rejected);
  return 0;
}
