// Ruby values packed into draw-stream fields, with values made by a real VM.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/threadstream_ruby.h"

namespace {

// Each case gets a fresh pool, VM and stream, and teardown releases them in the reverse order.
class RubyPack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(threadstream_init(), 1);
    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    ts = threadstream_allocate();
    ASSERT_NE(ts, nullptr);
  }
  void TearDown() override {
    threadstream_free(ts);
    mrb_close(mrb);
    threadstream_quit();
  }
  // A snippet that raises is reported, and its pending exception is cleared so the next load
  // starts without one.
  mrb_value eval(const char *code) {
    mrb_value v = mrb_load_string(mrb, code);
    if (mrb->exc) {
      ADD_FAILURE() << code << " raised";
      mrb->exc = nullptr;
    }
    return v;
  }
  // Returns the stream to the pool and takes one out again, so each pack is checked on an empty
  // stream.
  void recycle() {
    threadstream_free(ts);
    ts = threadstream_allocate();
  }
  // Checks that exactly one 4-byte field was written and copies it out byte for byte, so no
  // alignment is assumed.
  uint32_t only_u32() {
    EXPECT_EQ(ts->used, 4u);
    uint32_t v = 0;
    memcpy(&v, ts->data, 4);
    return v;
  }
  float only_f32() {
    EXPECT_EQ(ts->used, 4u);
    float v = 0;
    memcpy(&v, ts->data, 4);
    return v;
  }

  mrb_state *mrb = nullptr;
  threadstream *ts = nullptr;
};

struct IntCase {
  const char *ruby;
  uint32_t packed;        // threadstream_pack_ruby_int
  uint32_t with_default;  // threadstream_pack_ruby_int_or_default with 255
};

// Integers keep their low 32 bits: 2**32 + 5 gives 5, and -(2**40) - 3 gives the bits of -3.
// Floats truncate toward zero and clamp to the int32 range, so 2147483648.0 gives 0x7FFFFFFF, and
// NaN gives 0. Any other value packs 0, or the default when one is given.
TEST_F(RubyPack, IntegerFieldsTakeLow32BitsTruncateFloatsAndDefaultTheRest) {
  const IntCase cases[] = {
      {"7", 7, 7},
      {"2**32 + 5", 5, 5},
      {"-1", 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"2**31", 0x80000000u, 0x80000000u},
      {"-(2**40) - 3", (uint32_t)-3, (uint32_t)-3},
      {"3.9", 3, 3},
      {"-3.9", (uint32_t)-3, (uint32_t)-3},
      {"-0.5", 0, 0},
      {"0.0 / 0.0", 0, 0},
      {"1e20", 0x7FFFFFFFu, 0x7FFFFFFFu},
      {"-1e20", 0x80000000u, 0x80000000u},
      {"Float::INFINITY", 0x7FFFFFFFu, 0x7FFFFFFFu},
      {"-Float::INFINITY", 0x80000000u, 0x80000000u},
      {"2147483647.9", 0x7FFFFFFFu, 0x7FFFFFFFu},
      {"2147483648.0", 0x7FFFFFFFu, 0x7FFFFFFFu},
      {"-2147483648.9", 0x80000000u, 0x80000000u},
      {"nil", 0, 255},
      {"false", 0, 255},
      {"true", 0, 255},
      {":r", 0, 255},
      {"'7'", 0, 255},
      {"[1]", 0, 255},
      {"Object.new", 0, 255},
  };
  // The value is evaluated before recycling, then packed once by each function, each time on a
  // fresh stream.
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.ruby);
    mrb_value v = eval(c.ruby);
    recycle();
    EXPECT_EQ(threadstream_pack_ruby_int(ts, v), 1);
    EXPECT_EQ(only_u32(), c.packed);
    recycle();
    EXPECT_EQ(threadstream_pack_ruby_int_or_default(ts, v, 255), 1);
    EXPECT_EQ(only_u32(), c.with_default);
  }
}

struct FloatCase {
  const char *ruby;
  float packed;        // threadstream_pack_ruby_float
  float with_default;  // threadstream_pack_ruby_float_or_default with 0.5
};

// Numbers round to the nearest float, so 2**32 + 5 becomes 4294967296.0f and 1e300 overflows to
// infinity. Non-numbers, numeric strings included, pack 0 or the default.
TEST_F(RubyPack, FloatFieldsTakeTheNearestFloatAndDefaultTheRest) {
  const FloatCase cases[] = {
      {"3", 3.0f, 3.0f},
      {"-3.9", -3.9f, -3.9f},
      {"0.1", 0.1f, 0.1f},
      {"2**32 + 5", 4294967296.0f, 4294967296.0f},
      {"1e300", INFINITY, INFINITY},
      {"-1e300", -INFINITY, -INFINITY},
      {"nil", 0.0f, 0.5f},
      {"true", 0.0f, 0.5f},
      {":w", 0.0f, 0.5f},
      {"'1.5'", 0.0f, 0.5f},
  };
  for (const FloatCase &c : cases) {
    SCOPED_TRACE(c.ruby);
    mrb_value v = eval(c.ruby);
    recycle();
    EXPECT_EQ(threadstream_pack_ruby_float(ts, v), 1);
    EXPECT_EQ(only_f32(), c.packed);
    recycle();
    EXPECT_EQ(threadstream_pack_ruby_float_or_default(ts, v, 0.5f), 1);
    EXPECT_EQ(only_f32(), c.with_default);
  }
  // NaN is checked separately, since it never compares equal to itself.
  recycle();
  threadstream_pack_ruby_float(ts, eval("0.0 / 0.0"));
  EXPECT_TRUE(std::isnan(only_f32()));
}

struct StringCase {
  const char *ruby;
  std::vector<uint8_t> bytes;
};

// A string packs its byte length, its bytes, a NUL and zero padding to a multiple of four. Any
// other value packs only the four 0xFF bytes of the none marker and still reports success.
TEST_F(RubyPack, StringsPackTheirBytesAndEverythingElseIsAbsent) {
  const StringCase cases[] = {
      {"'hi'", {2, 0, 0, 0, 'h', 'i', 0, 0}},
      {"''", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"\"a\\0b\"", {3, 0, 0, 0, 'a', 0, 'b', 0}},
      {"\"\\u00e9\"", {2, 0, 0, 0, 0xC3, 0xA9, 0, 0}},  // byte length, not characters
      {"nil", {0xFF, 0xFF, 0xFF, 0xFF}},
      {":ship", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"42", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"false", {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const StringCase &c : cases) {
    SCOPED_TRACE(c.ruby);
    mrb_value v = eval(c.ruby);
    recycle();
    EXPECT_EQ(threadstream_pack_ruby_string(ts, v), 1);
    EXPECT_EQ(std::vector<uint8_t>(ts->data, ts->data + ts->used), c.bytes);
  }
}

// A null stream, or one already marked failed, packs nothing and returns 0, even for nil's none
// marker.
TEST_F(RubyPack, NullOrFailedStreamPacksNothing) {
  mrb_value one = mrb_fixnum_value(1);
  mrb_value s = eval("'x'");
  EXPECT_EQ(threadstream_pack_ruby_int(nullptr, one), 0);
  EXPECT_EQ(threadstream_pack_ruby_int_or_default(nullptr, one, 3), 0);
  EXPECT_EQ(threadstream_pack_ruby_float(nullptr, one), 0);
  EXPECT_EQ(threadstream_pack_ruby_float_or_default(nullptr, one, 3.0f), 0);
  EXPECT_EQ(threadstream_pack_ruby_string(nullptr, s), 0);
  ts->failed = 1;
  EXPECT_EQ(threadstream_pack_ruby_int(ts, one), 0);
  EXPECT_EQ(threadstream_pack_ruby_string(ts, s), 0);
  EXPECT_EQ(threadstream_pack_ruby_string(ts, mrb_nil_value()), 0);
  EXPECT_EQ(ts->used, 0u);
}

}  // namespace
