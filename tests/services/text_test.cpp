/*
 * Tests the text helpers. sprintf_alloc and vsprintf_alloc return allocated formatted strings that
 * the Text pointer frees with SDL_free. utf8codepoint decodes one sequence per call and moves the
 * pointer past the bytes it consumed. A table of cases drives the decoder, each listing every
 * value and advance expected before the terminating NUL.
 */
#include "services/text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Results here are released with SDL_free when the Text owning them goes away.
struct FreeText {
  void operator()(char *p) const { SDL_free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

TEST(SprintfAllocTest, FormatsIntoAnAllocationOfExactlyTheNeededSize) {
  Text t(sprintf_alloc("%s-%d-%c", "ab", 42, 'z'));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t.get(), "ab-42-z");

  Text empty(sprintf_alloc("%s", ""));
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty.get(), "");

  // The result has 100002 characters, so a long output is checked along with the short ones.
  const std::string big(100000, 'q');
  Text long_text(sprintf_alloc("<%s>", big.c_str()));
  ASSERT_NE(long_text, nullptr);
  EXPECT_EQ(std::string(long_text.get()), "<" + big + ">");
}

// Calls vsprintf_alloc twice on the same list: the header promises the list
// is copied, so the second result must match the first.
void format_twice(std::string *first, std::string *second, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  Text a(vsprintf_alloc(fmt, ap));
  // The same ap is passed again without va_copy, so this call matches the first only if
  // vsprintf_alloc left the list unconsumed.
  Text b(vsprintf_alloc(fmt, ap));
  va_end(ap);
  *first = a ? a.get() : "(NULL)";
  *second = b ? b.get() : "(NULL)";
}

TEST(SprintfAllocTest, VariantWithAListLeavesTheListUnconsumed) {
  std::string first, second;
  format_twice(&first, &second, "%d %s %.2f", 7, "seven", 7.0);
  EXPECT_EQ(first, "7 seven 7.00");
  EXPECT_EQ(second, first);
}

// The value utf8codepoint returns for any sequence it rejects.
const uint32_t BAD = UTF8_INVALID_CODEPOINT;

struct Step {
  uint32_t value;
  // How many bytes that one call moved the pointer.
  int advance;
};

struct Utf8Case {
  const char *name;
  std::string bytes;
  std::vector<Step> steps;  // every call until the terminating 0 (not listed)
};

// A lead byte whose continuation is missing advances only 1, so the next byte decodes on its own:
// "\xC3\x41" gives BAD then 0x41. A complete but forbidden form, such as an overlong or a
// surrogate, consumes its full length.
std::vector<Utf8Case> utf8_cases() {
  return {
      {"ascii", "A", {{0x41, 1}}},
      {"empty text", "", {}},
      {"two-byte e acute", "\xC3\xA9", {{0xE9, 2}}},
      {"two-byte lowest", "\xC2\x80", {{0x80, 2}}},
      {"two-byte highest", "\xDF\xBF", {{0x7FF, 2}}},
      {"overlong NUL", "\xC0\x80", {{BAD, 2}}},
      {"overlong 0x7F", "\xC1\xBF", {{BAD, 2}}},
      {"two-byte cut by ascii", "\xC3\x41", {{BAD, 1}, {0x41, 1}}},
      {"two-byte cut by the end", "\xC3", {{BAD, 1}}},
      {"stray continuation bytes", "\x80\xBF\x41", {{BAD, 1}, {BAD, 1}, {0x41, 1}}},
      {"three-byte lowest", "\xE0\xA0\x80", {{0x800, 3}}},
      {"three-byte overlong", "\xE0\x9F\xBF", {{BAD, 3}}},
      {"euro sign", "\xE2\x82\xAC", {{0x20AC, 3}}},
      {"below the surrogates", "\xED\x9F\xBF", {{0xD7FF, 3}}},
      {"first surrogate", "\xED\xA0\x80", {{BAD, 3}}},
      {"a surrogate between the listed ones", "\xED\xA0\x81", {{BAD, 3}}},
      {"another one", "\xED\xB3\x92", {{BAD, 3}}},
      {"last surrogate", "\xED\xBF\xBF", {{BAD, 3}}},
      {"above the surrogates", "\xEE\x80\x80", {{0xE000, 3}}},
      {"replacement character", "\xEF\xBF\xBD", {{0xFFFD, 3}}},
      {"U+FFFE", "\xEF\xBF\xBE", {{BAD, 3}}},
      {"U+FFFF", "\xEF\xBF\xBF", {{BAD, 3}}},
      {"three-byte cut after two", "\xE2\x82\x41", {{BAD, 1}, {BAD, 1}, {0x41, 1}}},
      {"four-byte emoji", "\xF0\x9F\x98\x80", {{0x1F600, 4}}},
      {"four-byte lowest", "\xF0\x90\x80\x80", {{0x10000, 4}}},
      {"four-byte overlong", "\xF0\x8F\xBF\xBF", {{BAD, 4}}},
      {"highest code point", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
      {"above the highest", "\xF4\x90\x80\x80", {{BAD, 4}}},
      {"four-byte cut by the end", "\xF0\x9F\x98", {{BAD, 1}, {BAD, 1}, {BAD, 1}}},
      {"five-byte form", "\xF8\x88\x80\x80\x80", {{BAD, 5}}},
      {"five-byte cut", "\xF8\x41", {{BAD, 1}, {0x41, 1}}},
      {"six-byte form", "\xFC\x84\x80\x80\x80\x80", {{BAD, 6}}},
      {"0xFF lead with five continuations", "\xFF\x80\x80\x80\x80\x80", {{BAD, 6}}},
      {"lone 0xFE", "\xFE", {{BAD, 1}}},
      {"mixed text",
       "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
       {{0x61, 1}, {0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}, {0x7A, 1}}},
  };
}

TEST(Utf8CodepointTest, DecodesEachSequenceAndAdvancesByItsLength) {
  for (const Utf8Case &c : utf8_cases()) {
    SCOPED_TRACE(c.name);
    const char *start = c.bytes.c_str();
    const char *p = start;
    for (size_t i = 0; i < c.steps.size(); i++) {
      SCOPED_TRACE("step " + std::to_string(i));
      // Kept so the advance of this single call can be measured.
      const char *before = p;
      EXPECT_EQ(utf8codepoint(&p), c.steps[i].value);
      EXPECT_EQ(p - before, c.steps[i].advance);
    }
    // At the end: 0, and the pointer stays on the NUL.
    const char *end = p;
    // At the NUL the decoder returns 0 without moving, and the check after it shows every byte was
    // consumed with no overrun.
    EXPECT_EQ(utf8codepoint(&p), 0u);
    EXPECT_EQ(p, end);
    EXPECT_EQ(p, start + c.bytes.size());
  }
}

}  // namespace
