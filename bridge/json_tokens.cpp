/*
 * Checks JSON number and string tokens against the strict grammar, finds them in a text in
 * document order, and reads them without the losses of a double or a NUL-ended string.
 * json_scan_tokens checks each token it finds with json_number_valid or json_string_valid, and the
 * string check runs json_decode_string, which turns escapes into UTF-8 through json_hex4 and
 * json_put_utf8. json_read_number uses the same number check to decide whether a token may be read
 * as a 64-bit integer.
 */
#include "bridge/json_tokens.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

static int json_is_digit(char c) { return c >= '0' && c <= '9'; }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
static int json_number_valid(const char *s, size_t n, int *integral_syntax) {
  // Walks the grammar above: "-0.5e+3" passes the sign, "0", ".5" and "e+3" and ends with i == n
  // and *integral_syntax 0; "01" stops after the "0" with i = 1 < n and fails.
  size_t i = 0;
  if (i < n && s[i] == '-') i++;
  if (i >= n || !json_is_digit(s[i])) return 0;
  if (s[i] == '0') {
    i++;
  } else {
    while (i < n && json_is_digit(s[i])) i++;
  }
  *integral_syntax = 1;
  if (i < n && s[i] == '.') {
    *integral_syntax = 0;
    i++;
    if (i >= n || !json_is_digit(s[i])) return 0;
    while (i < n && json_is_digit(s[i])) i++;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    *integral_syntax = 0;
    i++;
    if (i < n && (s[i] == '+' || s[i] == '-')) i++;
    if (i >= n || !json_is_digit(s[i])) return 0;
    while (i < n && json_is_digit(s[i])) i++;
  }
  return i == n;
}

static int json_string_valid(const char *token, size_t length) {
  for (size_t k = 0; k < length; k++) {
    // Raw bytes below 0x20 are refused here, because json_decode_string would copy them through
    // unchanged.
    if ((unsigned char)token[k] < 0x20) return 0;
  }
  std::string decoded;
  return json_decode_string(token, length, &decoded);
}

int json_scan_tokens(const char *text, size_t length, std::vector<JsonToken> *numbers,
                     std::vector<JsonToken> *strings) {
  size_t i = 0;
  while (i < length) {
    const char c = text[i];
    if (c == '"') {
      size_t j = i + 1;
      while (j < length && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      const size_t end = j < length ? j + 1 : length;
      if (!json_string_valid(text + i, end - i)) return 0;
      strings->push_back({i, end - i});
      i = end;
    } else if (c == '-' || json_is_digit(c)) {
      size_t j = i;
      while (j < length && (json_is_digit(text[j]) || strchr("+-.eE", text[j]))) j++;
      int integral = 0;
      if (!json_number_valid(text + i, j - i, &integral)) return 0;
      numbers->push_back({i, j - i});
      i = j;
    } else {
      i++;
    }
  }
  return 1;
}

int json_read_number(const char *token, size_t length, int64_t *integer, double *real) {
  std::string text(token, length);
  int integral_syntax = 0;
  // A token that breaks the grammar is still read as a double so *real is set, but it is never an
  // integer.
  if (!json_number_valid(text.c_str(), length, &integral_syntax)) {
    *real = strtod(text.c_str(), NULL);
    return 0;
  }
  // strtoll reads the digits themselves, so 9007199254740993 keeps its last digit; a value past
  // the 64-bit range sets ERANGE and falls back to a double.
  if (integral_syntax) {
    errno = 0;
    const long long value = strtoll(text.c_str(), NULL, 10);
    if (errno != ERANGE) {
      *integer = (int64_t)value;
      return 1;
    }
    *real = strtod(text.c_str(), NULL);
    return 0;
  }
  // A fraction or exponent still gives an integer when the value is whole and in range: "1e2" and
  // "3.0" give 100 and 3, while "1.5" stays real.
  const double value = strtod(text.c_str(), NULL);
  if (json_double_is_int64(value)) {
    *integer = (int64_t)value;
    return 1;
  }
  *real = value;
  return 0;
}

// 2^63 is exact as a double, so the range is checked before anything converts.
int json_double_is_int64(double value) {
  return std::isfinite(value) && std::floor(value) == value && value >= -9223372036854775808.0 &&
         value < 9223372036854775808.0;
}

static int json_hex4(const char *s, unsigned *out) {
  unsigned value = 0;
  for (int i = 0; i < 4; i++) {
    const char c = s[i];
    // Each hex digit shifts four bits in, so "00e9" gives 0xE9; any other byte fails, and the
    // caller has already checked that four bytes are there.
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= (unsigned)(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= (unsigned)(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= (unsigned)(c - 'A' + 10);
    } else {
      return 0;
    }
  }
  *out = value;
  return 1;
}

static void json_put_utf8(std::string *out, unsigned cp) {
  // A code point takes 1 to 4 bytes by range: U+00E9 becomes 0xC3 0xA9, and U+1F600 becomes four
  // bytes starting 0xF0.
  if (cp < 0x80) {
    out->push_back((char)cp);
  } else if (cp < 0x800) {
    out->push_back((char)(0xC0 | (cp >> 6)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back((char)(0xE0 | (cp >> 12)));
    out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  } else {
    out->push_back((char)(0xF0 | (cp >> 18)));
    out->push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  }
}

int json_decode_string(const char *token, size_t length, std::string *out) {
  out->clear();
  if (length < 2 || token[0] != '"' || token[length - 1] != '"') return 0;
  const size_t end = length - 1;
  size_t i = 1;
  while (i < end) {
    const char c = token[i];
    if (c != '\\') {
      out->push_back(c);
      i++;
      continue;
    }
    // A backslash right before the closing quote has nothing to escape and fails.
    if (i + 1 >= end) return 0;
    const char e = token[i + 1];
    i += 2;
    switch (e) {
      case '"': out->push_back('"'); break;
      case '\\': out->push_back('\\'); break;
      case '/': out->push_back('/'); break;
      case 'b': out->push_back('\b'); break;
      case 'f': out->push_back('\f'); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case 'u': {
        unsigned cp = 0;
        if (i + 4 > end || !json_hex4(token + i, &cp)) return 0;
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          unsigned low = 0;
          if (i + 6 > end || token[i] != '\\' || token[i + 1] != 'u' || !json_hex4(token + i + 2, &low) ||
              low < 0xDC00 || low > 0xDFFF) {
            return 0;
          }
          i += 6;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return 0;
        }
        json_put_utf8(out, cp);
        break;
      }
      default:
        return 0;
    }
  }
  return 1;
}
