// The tokens read beside cJSON: numbers read exactly, strict number grammar,
// string escapes with "\u0000" kept.
#include "bridge/json_tokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Token offsets index into text. Strings keep their quotes and include object keys. The escaped
// quote does not end the first key, and the 7 inside "x 7" is not reported as a number. The third
// string, the key b, is not checked.
TEST(JsonTokens, ScanFindsNumbersAndStringsInOrderSkippingStringContents) {
  const std::string text = R"({"a\"1":[12,-3.5e2,"x 7"],"b":true})";
  std::vector<JsonToken> numbers, strings;
  ASSERT_EQ(1, json_scan_tokens(text.data(), text.size(), &numbers, &strings));
  ASSERT_EQ(2u, numbers.size());
  EXPECT_EQ("12", text.substr(numbers[0].start, numbers[0].length));
  EXPECT_EQ("-3.5e2", text.substr(numbers[1].start, numbers[1].length));
  ASSERT_EQ(3u, strings.size());
  EXPECT_EQ(R"("a\"1")", text.substr(strings[0].start, strings[0].length));
  EXPECT_EQ(R"("x 7")", text.substr(strings[1].start, strings[1].length));
}

// Each text breaks the strict grammar with a leading zero, a dot or exponent with no digits after
// it, a lone or doubled minus, or a second dot. The scan must answer 0.
TEST(JsonTokens, NumberGrammarIsStrict) {
  for (const char *bad : {"[01]", "[1.]", "[-]", "[2.e3]", "[1e]", "[--1]", "[1.5.5]", "[-01]", "[1e+]"}) {
    std::vector<JsonToken> n, s;
    const std::string text = bad;
    EXPECT_EQ(0, json_scan_tokens(text.data(), text.size(), &n, &s)) << bad;
  }
}

// json_read_number answers 1 with integer set when the value is integral and fits in int64, else 0
// with real set. So 1e3 and 1.0 come back as integers, 9223372036854775808 (2^63) only as a
// double, and 1e-400 underflows to integer 0.
TEST(JsonTokens, NumbersReadExactly) {
  const struct {
    const char *token;
    int integer;
    int64_t value;
    double real;
  } cases[] = {
      {"9007199254740993", 1, 9007199254740993LL, 0},
      {"-9223372036854775808", 1, INT64_MIN, 0},
      {"9223372036854775807", 1, INT64_MAX, 0},
      {"9223372036854775808", 0, 0, 9223372036854775808.0},
      {"1e3", 1, 1000, 0},
      {"1.0", 1, 1, 0},
      {"2.5", 0, 0, 2.5},
      {"1e400", 0, 0, HUGE_VAL},
      {"9.3e18", 0, 0, 9.3e18},
      // 2^63 written as a float is one past the largest Integer; -2^63 is the smallest.
      {"9223372036854775808.0", 0, 0, 9223372036854775808.0},
      {"9.223372036854775808e18", 0, 0, 9223372036854775808.0},
      {"9223372036854775807.0", 0, 0, 9223372036854775808.0},  // the nearest double is 2^63
      {"-9223372036854775808.0", 1, INT64_MIN, 0},
      {"-9.223372036854775808e18", 1, INT64_MIN, 0},
      {"-9223372036854775809", 0, 0, -9223372036854775808.0},
      {"9223372036854774784.0", 1, 9223372036854774784LL, 0},  // the double just below 2^63
      {"-1e400", 0, 0, -HUGE_VAL},
      {"1e-400", 1, 0, 0},
      {"-0.0", 1, 0, 0},
  };
  for (const auto &k : cases) {
    int64_t integer = 0;
    double real = 0;
    EXPECT_EQ(k.integer, json_read_number(k.token, strlen(k.token), &integer, &real)) << k.token;
    if (k.integer) {
      EXPECT_EQ(k.value, integer) << k.token;
    } else {
      EXPECT_EQ(k.real, real) << k.token;
    }
  }
}

TEST(JsonTokens, StringsDecodeWithNulKept) {
  const struct {
    const char *token;
    int ok;
    std::string bytes;
  } cases[] = {
      {R"("a\u0000b")", 1, std::string("a\0b", 3)},
      {R"("\"\\\/\b\f\n\r\t")", 1, "\"\\/\b\f\n\r\t"},
      {R"("\u00e9\ud83d\ude00")", 1, "\xc3\xa9\xf0\x9f\x98\x80"},
      {R"("\ud83d")", 0, ""},
      {R"("\ude00")", 0, ""},
      {R"("\x")", 0, ""},
      {R"("\u12")", 0, ""},
  };
  for (const auto &k : cases) {
    std::string out;
    EXPECT_EQ(k.ok, json_decode_string(k.token, strlen(k.token), &out)) << k.token;
    if (k.ok) {
      EXPECT_EQ(k.bytes, out) << k.token;
    }
  }
}
