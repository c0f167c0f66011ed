#pragma once
// The number and string tokens of a JSON text, in document order, read
// beside cJSON: cJSON keeps every number as a double (so integers past 2^53
// come back rounded) and ends strings at their first NUL (so "\u0000" would
// cut a string short). Walking cJSON's tree in document order meets its
// numbers and strings in the order of these tokens, which lets the
// converter read them exactly. Pure functions; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct JsonToken {
  size_t start;
  size_t length;
};

// Scan text[0, length): every string token (quotes included) into strings and
// every number token into numbers, in order. 1; 0 when a token breaks JSON's
// grammar where cJSON is lenient: numbers such as "01", "1." and "2.e3",
// strings with raw control characters, unknown escapes or lone surrogates.
int json_scan_tokens(const char *text, size_t length, std::vector<JsonToken> *numbers,
                     std::vector<JsonToken> *strings);

// A number token read exactly: 1 with *integer set when it is an integral value
// that fits 64 bits (integer tokens are read digit by digit, never through a
// double); 0 with *real set otherwise.
int json_read_number(const char *token, size_t length, int64_t *integer, double *real);
// 1 when value is a whole number inside [-2^63, 2^63), so converting it to 64 bits
// keeps it exactly (NaN, infinities and 2^63 itself do not).
int json_double_is_int64(double value);

// The bytes a string token (quotes included) stands for, escapes decoded to
// UTF-8 and "\u0000" kept as a NUL byte; 0 for a malformed token.
int json_decode_string(const char *token, size_t length, std::string *out);
