// Image loading through the virtual file system: arbitrary bytes as an image
// file of the game, read by image_size (header only) and load_image (whole
// decode to RGBA) as sprites and icons are. Neither may read or write outside
// its buffers; a decoded image must be as large as it says, and the size the
// header reports must match the decoded one whenever both succeed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "render/image.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  (void)argc;
  fuzz_scratch::start((*argv)[0]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_scratch::write("image", data, size);
  int header_w = 0, header_h = 0;
  const int known = image_size("image", &header_w, &header_h);
  int w = 0, h = 0;
  uint8_t *pixels = load_image("image", &w, &h);
  if (!pixels) return 0;
  if (w < 1 || h < 1) {
    std::fprintf(stderr, "load_image gave pixels for a %d x %d image\n", w, h);
    std::abort();
  }
  if (known && (header_w != w || header_h != h)) {
    std::fprintf(stderr, "image_size said %d x %d, load_image decoded %d x %d\n", header_w, header_h, w, h);
    std::abort();
  }
  // Touch the first and last pixel so that a short allocation shows.
  const size_t last = ((size_t)w * (size_t)h - 1) * 4;
  volatile uint8_t sink = (uint8_t)(pixels[0] ^ pixels[last + 3]);
  (void)sink;
  free_image(pixels);
  return 0;
}
