// JPEG scans that end before the values they announce, and sound JPEGs, which
// must decode exactly as before the renderer's decoder learnt to stop at the
// end of a scan. The renderer compiles a patched copy of Debian's stb_image.h
// (tools/stb/); this file compiles the header as Debian ships it, privately,
// as the yardstick for the sound files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/image.h"
#include "tests/render/resource_fixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#ifdef STBI_JPEG_SCAN_END_CHECKED
#error "the yardstick must be Debian's own stb_image.h, not the renderer's patched copy"
#endif

namespace {

class JpegScanTest : public VfsTest {
 protected:
  static std::string seed(const char *name) {
    const char *source = std::getenv("HV_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    const std::string bytes =
        read_host_file(std::string(source ? source : ".") + "/tests/fuzz/corpus/image_load/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
  }
};

// Sound seeds of the image fuzzer: baseline, progressive (whose refinement
// scans read single bits and end-of-band runs) and with restart intervals
// (whose markers end the data inside the image).
const struct {
  const char *seed;
  int width, height;
  bool sequential;
} kSoundJpegs[] = {
    {"rgb.jpg", 5, 3, true},
    {"progressive.jpg", 16, 16, false},
    {"restart_intervals.jpg", 32, 24, true},
};

// Where the entropy-coded data of the first scan starts: after the start-of-scan
// marker and its header.
size_t first_scan_data(const std::string &jpeg) {
  const size_t sos = jpeg.find("\xFF\xDA");
  if (sos == std::string::npos || sos + 4 > jpeg.size()) return std::string::npos;
  return sos + 2 + ((size_t)(uint8_t)jpeg[sos + 2] << 8 | (uint8_t)jpeg[sos + 3]);
}

// A sound file's pixels are the unpatched decoder's to the byte: stopping at
// the end of a scan may change only what happens past the data a sound scan
// holds.
TEST_F(JpegScanTest, SoundJpegsDecodeToTheUnpatchedDecodersPixels) {
  for (const auto &c : kSoundJpegs) {
    const std::string bytes = seed(c.seed);
    int want_w = 0, want_h = 0, channels = 0;
    stbi_uc *want = stbi_load_from_memory((const stbi_uc *)bytes.data(), (int)bytes.size(), &want_w, &want_h,
                                          &channels, 4);
    ASSERT_NE(want, nullptr) << c.seed << ": " << stbi_failure_reason();
    EXPECT_EQ(want_w, c.width) << c.seed;
    EXPECT_EQ(want_h, c.height) << c.seed;

    dir.write("sound.jpg", bytes);
    int w = 0, h = 0;
    uint8_t *got = load_image("sound.jpg", &w, &h);
    EXPECT_NE(got, nullptr) << c.seed;
    if (got) {
      EXPECT_EQ(w, want_w) << c.seed;
      EXPECT_EQ(h, want_h) << c.seed;
      if (w == want_w && h == want_h) {
        const size_t n = (size_t)w * (size_t)h * 4;
        EXPECT_EQ(std::vector<uint8_t>(got, got + n), std::vector<uint8_t>(want, want + n)) << c.seed;
      }
    }
    free_image(got);
    stbi_image_free(want);
  }
}

// The fuzzer's file: a second start-of-scan marker ends the first scan's data
// while a coefficient still needs bits. The decoder took them anyway, its count
// of buffered bits went below zero and the next refill shifted by more than 31
// bits (the sanitizer build stops there). It now stops at the end of the data;
// what the scan held is a whole, if damaged, picture of the size the header says.
TEST_F(JpegScanTest, AScanEndingInsideAValueLoadsAsThePictureItsHeaderDeclares) {
  dir.write("cut.jpg", seed("jpeg_scan_ending_inside_a_value"));
  int w = 0, h = 0;
  uint8_t *pixels = load_image("cut.jpg", &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  free_image(pixels);
}

// Every way a sound file can end early: its bytes cut after any byte from its
// first scan's data on (through the progressive file's later scans and tables
// and the restart markers) and closed with an end-of-image marker. Each either
// loads at the header's size or is refused, with no undefined step on the way
// (the sanitizer build stops on one). A sequential file loads at every cut, as
// it did before the decoder stopped at the end of the data: a value cut short
// reads as zero and a code cut short ends its block, where failing the whole
// image would lose the picture the data did hold.
TEST_F(JpegScanTest, EveryCutOfTheScanDataLoadsOrIsRefusedCleanly) {
  for (const auto &c : kSoundJpegs) {
    const std::string bytes = seed(c.seed);
    const size_t start = first_scan_data(bytes);
    ASSERT_LT(start, bytes.size()) << c.seed;
    int loaded = 0;
    for (size_t cut = start; cut + 2 <= bytes.size(); cut++) {
      dir.write("cut.jpg", bytes.substr(0, cut) + "\xFF\xD9");
      int w = 0, h = 0;
      uint8_t *pixels = load_image("cut.jpg", &w, &h);
      if (c.sequential) {
        EXPECT_NE(pixels, nullptr) << c.seed << " cut at " << cut;
      }
      if (pixels) {
        loaded++;
        EXPECT_EQ(w, c.width) << c.seed << " cut at " << cut;
        EXPECT_EQ(h, c.height) << c.seed << " cut at " << cut;
      }
      free_image(pixels);
    }
    // The whole file is among the cuts (its own end-of-image marker put back).
    EXPECT_GE(loaded, 1) << c.seed;
  }
}

// With restart intervals a scan that ends early (an end-of-image marker where
// the next restart marker belongs) leaves the rest of the picture undecoded,
// and the decoder's buffers for it held whatever memory it was handed: the
// same file loaded other pixels from one time to the next. Between two loads
// here, memory of the sizes the decoder takes is written and given back.
TEST_F(JpegScanTest, ARestartScanCutShortLoadsTheSamePixelsWhateverMemoryHeld) {
  const std::string bytes = seed("restart_intervals.jpg");
  const size_t restart = bytes.find("\xFF\xD0");
  ASSERT_NE(restart, std::string::npos);
  // The first interval, its restart marker and the end: intervals 2 to 4 are missing.
  dir.write("cut.jpg", bytes.substr(0, restart + 2) + "\xFF\xD9");
  std::vector<uint8_t> loads[2];
  for (auto &pixels : loads) {
    std::vector<void *> blocks;
    for (size_t size = 64; size <= 65536; size *= 2) {
      for (int i = 0; i < 8; i++) {
        void *block = SDL_malloc(size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A + i, size);
        blocks.push_back(block);
      }
    }
    for (void *block : blocks) SDL_free(block);
    int w = 0, h = 0;
    uint8_t *loaded = load_image("cut.jpg", &w, &h);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 24);
    pixels.assign(loaded, loaded + 32 * 24 * 4);
    free_image(loaded);
  }
  EXPECT_EQ(loads[0], loads[1]);
}

// The decoder keeps its Huffman tables in memory it never clears: a scan that
// names a table slot no segment defined decoded with whatever that memory held
// (the fuzzer's seed jpeg_scan_of_an_undefined_huffman_table stopped a build
// with assertions in the decoder, as that memory fell). Such a file is
// refused; its header still gives its size. A
// progressive file names slots it leaves empty where its scans use no table.
TEST_F(JpegScanTest, AScanNamingAHuffmanTableNeverDefinedIsRefused) {
  const std::string baseline = seed("rgb.jpg");
  const std::string progressive = seed("progressive.jpg");
  // The table selectors of a scan's first component (DC slot high, AC slot low).
  const auto select = [](std::string jpeg, int scan, char selectors) {
    size_t sos = jpeg.find("\xFF\xDA");
    for (int i = 0; i < scan && sos != std::string::npos; i++) sos = jpeg.find("\xFF\xDA", sos + 2);
    EXPECT_NE(sos, std::string::npos);
    if (sos != std::string::npos) jpeg[sos + 6] = selectors;
    return jpeg;
  };
  const struct {
    const char *name;
    std::string bytes;
    bool loads;
  } cases[] = {
      // Its one table segment fills DC and AC slots 0 and 1.
      {"sequential, as written", baseline, true},
      {"sequential, DC slot 2", select(baseline, 0, 0x20), false},
      {"sequential, AC slot 3", select(baseline, 0, 0x03), false},
      {"sequential, the other defined slots", select(baseline, 0, 0x11), true},
      // Its first scan (DC) names AC slot 0, defined only before its third.
      {"progressive, as written", progressive, true},
      {"progressive, first DC scan naming AC slot 2", select(progressive, 0, 0x02), true},
      {"progressive, first DC scan naming DC slot 2", select(progressive, 0, 0x20), false},
      // Its second scan (AC of the first component) has AC slot 0 defined just before it.
      {"progressive, AC scan naming AC slot 2", select(progressive, 1, 0x02), false},
      {"progressive, AC scan naming DC slot 3", select(progressive, 1, 0x30), true},
  };
  for (const auto &c : cases) {
    dir.write("tables.jpg", c.bytes);
    int w = 0, h = 0;
    uint8_t *pixels = load_image("tables.jpg", &w, &h);
    EXPECT_EQ(pixels != nullptr, c.loads) << c.name;
    free_image(pixels);
    EXPECT_EQ(image_size("tables.jpg", &w, &h), 1) << c.name;
  }
}

}  // namespace
