// Images: decoding through the virtual file system (8-bit, 16-bit, broken
// files), header-only sizes, PNG encoding with and without scaling, and the
// fallback picture.
#include "render/image.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/render/resource_fixture.h"
#include "tests/services/log_capture.h"

namespace {

class ImageTest : public VfsTest {};

std::vector<uint8_t> decode_png(const uint8_t *png, size_t size, unsigned *width, unsigned *height) {
  unsigned char *pixels = nullptr;
  const unsigned error = lodepng_decode32(&pixels, width, height, png, size);
  EXPECT_EQ(error, 0u) << lodepng_error_text(error);
  std::vector<uint8_t> result(pixels, pixels + (error ? 0 : (size_t)*width * *height * 4));
  free(pixels);
  return result;
}

TEST_F(ImageTest, PngLoadsAsRgbaRowsTopToBottom) {
  const std::vector<uint8_t> samples = coordinate_pixels(3, 2);
  dir.write("sprites/a.png", make_png(samples, 3, 2));
  int w = -1, h = -1;
  uint8_t *pixels = load_image("sprites/a.png", &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + samples.size()), samples);
  free_image(pixels);

  pixels = load_image("sprites/a.png", nullptr, nullptr);  // the sizes are optional
  EXPECT_NE(pixels, nullptr);
  free_image(pixels);
}

TEST_F(ImageTest, SixteenBitSamplesKeepTheirHighByte) {
  // One pixel: R 0x12AB, G 0xFF01, B 0x0080, A 0x80FF.
  dir.write("deep.png", make_png({0x12, 0xAB, 0xFF, 0x01, 0x00, 0x80, 0x80, 0xFF}, 1, 1, 16));
  int w = 0, h = 0;
  uint8_t *pixels = load_image("deep.png", &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(std::vector<int>(pixels, pixels + 4), (std::vector<int>{0x12, 0xFF, 0x00, 0x80}));
  free_image(pixels);
}

// The decoder reads 16-bit PNM samples in the wrong byte order and, widening
// them to RGBA, from past the end of its buffer: those are refused, 8-bit
// ones load.
TEST_F(ImageTest, SixteenBitPnmIsRefusedAndEightBitPnmLoads) {
  dir.write("wide.ppm", std::string("P6\n2 1\n65535\n\x12\x34\x56\x78\x9a\xbc\xff\xff\x00\x00\x80\x01", 23));
  dir.write("wide.pgm", std::string("P5\n2 1\n4095\n\x0a\xbc\x01\x00", 15));
  dir.write("narrow.ppm", std::string("P6\n2 1\n255\n\x12\x56\x9a\xff\x00\x80", 17));
  int w = 0, h = 0;
  EXPECT_EQ(load_image("wide.ppm", &w, &h), nullptr);
  EXPECT_EQ(load_image("wide.pgm", &w, &h), nullptr);
  EXPECT_EQ(image_size("wide.ppm", &w, &h), 0);
  uint8_t *pixels = load_image("narrow.ppm", &w, &h);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(w, 2);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), (std::vector<uint8_t>{0x12, 0x56, 0x9a, 255, 0xff, 0x00, 0x80, 255}));
  free_image(pixels);
}

// The reason is left in SDL's error for the caller to tell (render/image_report.h).
TEST_F(ImageTest, MissingAndBrokenFilesGiveNothingAndSayWhy) {
  const std::string png = make_png(coordinate_pixels(16, 16), 16, 16);
  dir.write("empty.png", "");
  dir.write("text.png", "not an image at all");
  dir.write("cut.png", png.substr(0, png.size() / 2));
  dir.write("headless.png", png.substr(8));
  dir.write("folder/inside.txt", "x");
  dir.write("no_width.ppm", std::string("P6\0\0\0\0\0\0\5\0\3\0\x18\0\xc8\4'\5\6\7\10\11\12\13", 24));
  dir.write("zero_height.ppm", "P6\n2 0\n255\n");
  const char *const not_an_image = "Image not of any known type, or corrupt";
  const struct {
    const char *path, *reason;
  } cases[] = {
      {"missing.png", "no such file"},
      {"empty.png", not_an_image},
      {"text.png", not_an_image},
      {"cut.png", "cut short: its data cannot hold the 16 x 16 pixels its header declares"},
      {"headless.png", not_an_image},
      {"folder", not_an_image},
      {"no_width.ppm", "its header declares no pixels"},
      {"zero_height.ppm", "its header declares no pixels"},
  };
  for (const auto &c : cases) {
    SDL_ClearError();
    int w = 5, h = 5;
    EXPECT_EQ(load_image(c.path, &w, &h), nullptr) << c.path;
    EXPECT_STREQ(SDL_GetError(), c.reason) << c.path;
    EXPECT_EQ(w, 0) << c.path;
    EXPECT_EQ(h, 0) << c.path;
  }
  EXPECT_EQ(load_image(nullptr, nullptr, nullptr), nullptr);
}

// An empty IDAT chunk is allowed before the ones with data; the decoder
// used to copy its nothing to a null pointer (the sanitizer build stops on
// that).
TEST_F(ImageTest, APngWhoseFirstDataChunkIsEmptyLoads) {
  const std::string png = make_png(coordinate_pixels(4, 2), 4, 2);
  const size_t idat = png.find("IDAT") - 4;
  ASSERT_LT(idat, png.size());
  std::string empty_chunk = std::string(4, '\0') + "IDAT";
  const unsigned crc = lodepng_crc32((const unsigned char *)empty_chunk.data() + 4, 4);
  for (int shift = 24; shift >= 0; shift -= 8) empty_chunk += (char)(crc >> shift);
  dir.write("empty_idat.png", png.substr(0, idat) + empty_chunk + png.substr(idat));
  int w = 0, h = 0;
  uint8_t *pixels = load_image("empty_idat.png", &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 4 * 4 * 2), coordinate_pixels(4, 2));
  free_image(pixels);
}

// Fills a stretch of the stack below the caller with a byte, as earlier calls
// leave it for the frames that come next.
__attribute__((noinline)) void scribble_stack(uint8_t value) {
  volatile uint8_t stack[64 * 1024];
  for (size_t i = 0; i < sizeof stack; i++) stack[i] = value;
}

// Pixels whose palette index lies past the entries the file wrote: the decoder
// took those entries from whatever its stack held, so the same file loaded
// with other pixels each time. They are opaque black, on every load.
TEST_F(ImageTest, PaletteIndicesPastThePaletteAreOpaqueBlack) {
  const char *source = std::getenv("HV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  // 4 x 2 pixels of indices 0 1 2 255 / 255 254 1 0 into a red and a green entry.
  dir.write("short_palette.png",
            read_host_file(std::string(source) + "/tests/fuzz/corpus/image_load/png_palette_shorter_than_its_indices"));
  const std::vector<uint8_t> red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, black = {0, 0, 0, 255};
  std::vector<uint8_t> expected;
  for (const auto &pixel : {red, green, black, black, black, black, green, red}) {
    expected.insert(expected.end(), pixel.begin(), pixel.end());
  }
  for (uint8_t left_on_the_stack : {0x5A, 0xA5}) {
    scribble_stack(left_on_the_stack);
    int w = 0, h = 0;
    uint8_t *pixels = load_image("short_palette.png", &w, &h);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + expected.size()), expected) << (int)left_on_the_stack;
    free_image(pixels);
  }
}

// A Huffman table whose code counts add up to more symbols than the decoder
// has room for would have it write past that room (the sanitizer build shows
// the write; the decoder goes on regardless): such a JPEG is no image,
// wherever the table stands. Reading the size looks only at the tables before
// the frame header, as the decoder does then.
TEST_F(ImageTest, AJpegWithAnOverfullHuffmanTableIsRefused) {
  const char *source = std::getenv("HV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string good = read_host_file(std::string(source) + "/tests/fuzz/corpus/image_load/rgb.jpg");
  const size_t table = good.find("\xFF\xC4");
  ASSERT_NE(table, std::string::npos);
  ASSERT_LT(good.find("\xFF\xC0"), table) << "the encoder writes its tables after the frame header";
  // 16 code counts of 20: 320 symbols.
  const std::string overfull_table = std::string("\xFF\xC4\x01\x53\x10", 5) + std::string(16, (char)20) +
                                     std::string(320, (char)1);
  std::string in_place = good;
  for (int i = 0; i < 16; i++) in_place[table + 5 + i] = (char)20;
  const struct {
    const char *name;
    std::string bytes;
    int size_known;
  } cases[] = {
      {"before the frame", good.substr(0, 2) + overfull_table + good.substr(2), 0},
      {"after the frame", in_place, 1},
      {"between scans", good.substr(0, good.size() - 2) + overfull_table + "\xFF\xD9", 1},
      // The decoder reads zeros past the end and goes on with the counts it has.
      {"cut in its counts", good.substr(0, 2) + overfull_table.substr(0, 5 + 15), 0},
      // The decoder skips fill bytes before the start-of-image code too.
      {"after fill bytes", "\xFF" + good.substr(0, 2) + overfull_table + good.substr(2), 0},
  };
  for (const auto &c : cases) {
    dir.write("bad.jpg", c.bytes);
    int w = 0, h = 0;
    EXPECT_EQ(load_image("bad.jpg", &w, &h), nullptr) << c.name;
    EXPECT_EQ(image_size("bad.jpg", &w, &h), c.size_known) << c.name;
  }
  dir.write("good.jpg", good);
  int w = 0, h = 0;
  uint8_t *pixels = load_image("good.jpg", &w, &h);
  EXPECT_NE(pixels, nullptr);
  free_image(pixels);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);

  // The decoder finds the start-of-image code only in its first 128 bytes
  // and then decodes from the start of them again; after more fill bytes
  // it decoded those followed by later bytes (the fuzzer's file, whose
  // Huffman counts it so read overran its table), never what was checked.
  const struct {
    const char *name;
    std::string bytes;
    bool loads;
  } fill_cases[] = {
      {"a sound JPEG whose start code is the 128th byte", std::string(126, '\xff') + good, true},
      {"a sound JPEG whose start code is the 129th byte", std::string(127, '\xff') + good, false},
      {"the fuzzer's", read_host_file(std::string(source) + "/tests/fuzz/corpus/image_load/jpeg_after_128_fill_bytes"),
       false},
  };
  for (const auto &c : fill_cases) {
    dir.write("filled.jpg", c.bytes);
    pixels = load_image("filled.jpg", &w, &h);
    EXPECT_EQ(pixels != nullptr, c.loads) << c.name;
    free_image(pixels);
    EXPECT_EQ(image_size("filled.jpg", &w, &h), c.loads ? 1 : 0) << c.name;
  }
}

// A few bytes of header can ask for gigabytes: a 50-byte GIF of 17410 x 17742
// made the decoder allocate 2.8 GB. Beyond the limits nothing is decoded.
TEST_F(ImageTest, ImagesBeyondTheLargestSideOrPixelCountAreRefusedFromTheirHeader) {
  // A GIF header of w x h with one 2 x 2 frame.
  auto gif = [](int w, int h) {
    std::string out = "GIF89a";
    out += (char)(w & 0xFF), out += (char)(w >> 8), out += (char)(h & 0xFF), out += (char)(h >> 8);
    out += std::string("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9);
    out += std::string("\x2c\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x44\x01\x00\x3b", 16);
    return out;
  };
  const struct {
    int w, h;
    bool loads;
  } cases[] = {{2, 2, true}, {IMAGE_MAX_SIDE, 2, true}, {IMAGE_MAX_SIDE + 1, 2, false}, {2, IMAGE_MAX_SIDE + 1, false},
               {8192, 8193, false}, {17410, 17742, false}};
  for (const auto &c : cases) {
    dir.write("big.gif", gif(c.w, c.h));
    int w = 0, h = 0;
    uint8_t *pixels = load_image("big.gif", &w, &h);
    EXPECT_EQ(pixels != nullptr, c.loads) << c.w << " x " << c.h;
    free_image(pixels);
    EXPECT_EQ(image_size("big.gif", &w, &h), c.loads ? 1 : 0) << c.w << " x " << c.h;
  }
}

// An image's header declares its size and for TGA, BMP, PSD, PNM and HDR
// files the decoder fills that many pixels whatever the file holds: zeros
// read past the end (the fuzzer's 38-byte TGA files declare 10240 x 4598 and
// took seconds each), or memory left as it was in place of missing data. A
// file that cannot hold its pixels in the fewest bytes its format allows, or
// a PNG data chunk longer than the file, is refused and says so; one that
// just can is decoded.
TEST_F(ImageTest, AnImageCutShortOfItsPixelsIsRefused) {
  auto u16le = [](uint32_t v) { return std::string{(char)(v & 0xFF), (char)(v >> 8 & 0xFF)}; };
  auto u32le = [&](uint32_t v) { return u16le(v & 0xFFFF) + u16le(v >> 16); };
  auto u16be = [](uint32_t v) { return std::string{(char)(v >> 8 & 0xFF), (char)(v & 0xFF)}; };
  auto u32be = [&](uint32_t v) { return u16be(v >> 16) + u16be(v & 0xFFFF); };
  // An 18-byte header (colour-mapped when palette is given: 8-bit indices
  // into 24-bit entries), then the data as given.
  auto tga = [&](int type, int w, int h, int bits, const std::string &data, const std::string &palette = "") {
    std::string out(18, '\0');
    out[1] = palette.empty() ? 0 : 1;
    out[2] = (char)type;
    if (!palette.empty()) out[5] = (char)(palette.size() / 3), out[7] = 24;
    out.replace(12, 4, u16le(w) + u16le(h));
    out[16] = (char)bits;
    out[17] = 0x20;  // rows top to bottom
    return out + palette + data;
  };
  // A 24-bit BMP with a 40-byte info header.
  auto bmp = [&](int w, int h, const std::string &data) {
    return "BM" + u32le(54 + (uint32_t)data.size()) + u32le(0) + u32le(54) + u32le(40) + u32le(w) + u32le(h) +
           u16le(1) + u16le(24) + std::string(24, '\0') + data;
  };
  // An 8-bit RGB PSD without colour mode data, resources or layers.
  auto psd = [&](int w, int h, int compression, const std::string &data) {
    return "8BPS" + u16be(1) + std::string(6, '\0') + u16be(3) + u32be(h) + u32be(w) + u16be(8) + u16be(3) +
           std::string(12, '\0') + u16be(compression) + data;
  };
  // Run-length packets repeating one value 128 times: a TGA's count byte
  // says 1 + 127 with its top bit set, a PSD's 257 - 128. The PSD's data
  // starts with a 2-byte count for each of its two rows of three channels.
  std::string tga_runs, psd_runs(12, '\x08');
  for (int i = 0; i < 4; i++) tga_runs += "\xff\x10\x20\x30";
  for (int i = 0; i < 3 * 4; i++) psd_runs += "\x81\x40";
  const std::string raw(4 * 4 * 3, '\x40');
  const std::string png = make_png(coordinate_pixels(4, 4), 4, 4);
  const char *source = std::getenv("HV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string corpus = std::string(source) + "/tests/fuzz/corpus/image_load/";
  const struct {
    const char *name;
    std::string bytes;
    int w, h;  // 0 x 0: refused
  } cases[] = {
      {"TGA run-length coded, fewest bytes", tga(10, 256, 2, 24, tga_runs), 256, 2},
      {"TGA run-length coded, one packet short", tga(10, 256, 2, 24, tga_runs.substr(4)), 0, 0},
      {"TGA run-length coded, one byte short", tga(10, 256, 2, 24, tga_runs.substr(1)), 0, 0},
      {"the fuzzer's first TGA", read_host_file(corpus + "tga_rle_of_more_pixels_than_data"), 0, 0},
      {"the fuzzer's second TGA", read_host_file(corpus + "tga_rle_of_more_pixels_than_data_2"), 0, 0},
      // 17 bytes: the decoder reads the header's last byte as a zero.
      {"the fuzzer's TGA of a header cut short", read_host_file(corpus + "tga_header_cut_short"), 0, 0},
      {"TGA uncompressed, whole", tga(2, 4, 4, 24, raw), 4, 4},
      {"TGA uncompressed, one byte short", tga(2, 4, 4, 24, raw.substr(1)), 0, 0},
      {"TGA colour-mapped, whole", tga(1, 2, 2, 8, std::string("\x00\x01\x01\x00", 4), "\x10\x20\x30\x40\x50\x60"), 2,
       2},
      {"TGA colour-mapped, one byte short",
       tga(1, 2, 2, 8, std::string("\x00\x01\x01", 3), "\x10\x20\x30\x40\x50\x60"), 0, 0},
      {"BMP, whole", bmp(4, 4, raw), 4, 4},
      {"BMP, one byte short", bmp(4, 4, raw.substr(1)), 0, 0},
      {"BMP of 8192 x 8192 without pixels", bmp(8192, 8192, ""), 0, 0},
      {"PSD uncompressed, whole", psd(4, 4, 0, raw), 4, 4},
      {"PSD uncompressed, one byte short", psd(4, 4, 0, raw.substr(1)), 0, 0},
      {"PSD run-length coded, fewest bytes", psd(256, 2, 1, psd_runs), 256, 2},
      {"PSD run-length coded, one byte short", psd(256, 2, 1, psd_runs.substr(1)), 0, 0},
      {"PSD whose sections run past the end", psd(4, 4, 0, raw).replace(26, 4, u32be(1000)), 0, 0},
      {"PPM, whole", "P6\n4 4\n255\n" + raw, 4, 4},
      {"PPM, one byte short", "P6\n4 4\n255\n" + raw.substr(1), 0, 0},
      {"PGM of 8192 x 8192 without pixels", "P5\n8192 8192\n255\n", 0, 0},
      {"HDR, whole", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n" + std::string(4, '\x80').replace(3, 1, "\x81") +
                         std::string(12, '\x81'), 2, 2},
      {"HDR, one byte short", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n" + std::string(15, '\x81'), 0, 0},
      // The decoder made room for an IDAT chunk's whole length before reading it: 2 GB here.
      {"the fuzzer's PNG of a data chunk longer than the file", read_host_file(corpus + "png_data_chunk_longer_than_the_file"),
       0, 0},
      {"PNG cut inside its data chunk", png.substr(0, png.find("IDAT") + 6), 0, 0},
      {"HDR of 8192 x 8192 without pixels", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n", 0, 0},
  };
  ASSERT_EQ(log_init(), 1);
  take_log();
  for (const auto &c : cases) {
    dir.write("image", c.bytes);
    int w = -1, h = -1;
    uint8_t *pixels = load_image("image", &w, &h);
    const std::string why = SDL_GetError();
    EXPECT_EQ(w, c.w) << c.name;
    EXPECT_EQ(h, c.h) << c.name;
    if (c.w) {
      ASSERT_NE(pixels, nullptr) << c.name;
      // The last pixel is the file's, not the decoder's zeros.
      const uint8_t *last = pixels + ((size_t)c.w * c.h - 1) * 4;
      EXPECT_NE(last[0], 0) << c.name;
    } else {
      EXPECT_EQ(pixels, nullptr) << c.name;
      int header_w = 0, header_h = 0;
      ASSERT_EQ(image_size("image", &header_w, &header_h), 1) << c.name;
      EXPECT_EQ(why, "cut short: its data cannot hold the " + std::to_string(header_w) + " x " +
                         std::to_string(header_h) + " pixels its header declares")
          << c.name;
    }
    free_image(pixels);
  }
  // Files of these formats as encoders write them load as before.
  for (const char *name : {"raw.tga", "rle.tga", "rgb.bmp", "rgb.ppm", "grey.pgm", "rgb.hdr", "rgba.png"}) {
    dir.write("image", read_host_file(corpus + name));
    uint8_t *pixels = load_image("image", nullptr, nullptr);
    EXPECT_NE(pixels, nullptr) << name;
    free_image(pixels);
  }
  // Told by whoever stands something in for the image, not here.
  EXPECT_TRUE(take_log().empty());
  log_quit();
}

TEST_F(ImageTest, ImageSizeReadsOnlyTheHeader) {
  const std::string png = make_png(coordinate_pixels(32, 48), 32, 48);
  dir.write("whole.png", png);
  dir.write("header_only.png", png.substr(0, 40));  // signature and IHDR: no pixel data
  int w = 0, h = 0;
  EXPECT_EQ(image_size("whole.png", &w, &h), 1);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 48);
  w = h = 0;
  EXPECT_EQ(image_size("header_only.png", &w, &h), 1);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(load_image("header_only.png", nullptr, nullptr), nullptr);

  dir.write("text.png", "not an image");
  for (const char *path : {"missing.png", "text.png"}) {
    w = h = 9;
    EXPECT_EQ(image_size(path, &w, &h), 0) << path;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
}

TEST_F(ImageTest, EncodedPngDecodesToTheSamePixels) {
  std::vector<uint8_t> pixels = coordinate_pixels(5, 3);
  pixels[7] = 0;     // one transparent pixel
  pixels[11] = 100;  // and one half transparent: alpha must survive untouched
  size_t size = 0;
  uint8_t *png = encode_png(pixels.data(), 5, 3, 0, 0, &size);
  ASSERT_NE(png, nullptr) << SDL_GetError();
  ASSERT_GT(size, 8u);
  EXPECT_EQ(std::memcmp(png, "\x89PNG\r\n\x1a\n", 8), 0);
  unsigned w = 0, h = 0;
  EXPECT_EQ(decode_png(png, size, &w, &h), pixels);
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(h, 3u);
  SDL_free(png);
}

TEST_F(ImageTest, EncodingScalesOnlyWhenBothTargetSidesDiffer) {
  struct Case {
    int target_w, target_h;
    unsigned expected_w, expected_h;
  };
  const Case cases[] = {
      {8, 4, 8, 4},  // both differ: scaled
      {4, 4, 4, 2},  // width equal: not scaled
      {8, 2, 4, 2},  // height equal: not scaled
      {8, 0, 4, 2},  // a zero side: not scaled
  };
  std::vector<uint8_t> pixels(4 * 2 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 200;  // semi-transparent red everywhere
    pixels[i + 3] = 128;
  }
  for (const Case &c : cases) {
    size_t size = 0;
    uint8_t *png = encode_png(pixels.data(), 4, 2, c.target_w, c.target_h, &size);
    ASSERT_NE(png, nullptr) << SDL_GetError();
    unsigned w = 0, h = 0;
    const std::vector<uint8_t> decoded = decode_png(png, size, &w, &h);
    EXPECT_EQ(w, c.expected_w) << c.target_w << "x" << c.target_h;
    EXPECT_EQ(h, c.expected_h) << c.target_w << "x" << c.target_h;
    // Scaling copies pixels: nothing is blended over the new surface.
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(std::vector<int>(decoded.begin(), decoded.begin() + 4), (std::vector<int>{200, 0, 0, 128}));
    SDL_free(png);
  }
}

TEST_F(ImageTest, EncodingRefusesNoPixelsOrNoSize) {
  const uint8_t pixel[4] = {1, 2, 3, 4};
  size_t size = 99;
  EXPECT_EQ(encode_png(nullptr, 1, 1, 0, 0, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(encode_png(pixel, 0, 1, 0, 0, &size), nullptr);
  EXPECT_EQ(encode_png(pixel, 1, -1, 0, 0, &size), nullptr);
}

TEST_F(ImageTest, FallbackPictureIsACheckerboardInARedFrame) {
  std::vector<uint8_t> pixels(FALLBACK_TEXTURE_SIZE * FALLBACK_TEXTURE_SIZE * 4);
  fallback_image_fill(pixels.data());
  auto at = [&](int x, int y) {
    const uint8_t *p = &pixels[((size_t)y * FALLBACK_TEXTURE_SIZE + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  const std::vector<int> red = {255, 0, 0, 255}, white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
  EXPECT_EQ(at(20, 5), white);
  EXPECT_EQ(at(5, 20), white);
  EXPECT_EQ(at(20, 20), black);
  EXPECT_EQ(at(1, 1), black);
  EXPECT_EQ(at(16, 1), white);
  EXPECT_EQ(at(15, 1), black);
  EXPECT_EQ(at(254, 254), black);  // (15 + 15) is even
  for (int i = 0; i < FALLBACK_TEXTURE_SIZE; i++) {
    EXPECT_EQ(at(i, 0), red) << i;
    EXPECT_EQ(at(i, 255), red) << i;
    EXPECT_EQ(at(0, i), red) << i;
    EXPECT_EQ(at(255, i), red) << i;
  }
}

}  // namespace
