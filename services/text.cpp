#include "services/text.h"

#include <cstdio>

char *vsprintf_alloc(const char *fmt, va_list ap) {
  va_list measure;
  va_copy(measure, ap);
  const int len = SDL_vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  if (len < 0) return nullptr;

  char *text = (char *)SDL_malloc((size_t)len + 1);
  if (!text) return nullptr;

  va_list format;
  va_copy(format, ap);
  const int written = SDL_vsnprintf(text, (size_t)len + 1, fmt, format);
  va_end(format);
  // An argument that changed between the passes (another thread editing a
  // string) would leave a truncated or unterminated-looking result.
  if (written != len) {
    SDL_free(text);
    return nullptr;
  }
  return text;
}

char *sprintf_alloc(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char *text = vsprintf_alloc(fmt, ap);
  va_end(ap);
  return text;
}

// True when the byte is a continuation byte (10xxxxxx); a NUL never is, so
// a test stops at the end of the text.
static bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// True when the n bytes after the first are all continuation bytes; stops
// at the first that is not.
static bool continuations_follow(const unsigned char *s, int n) {
  for (int i = 1; i <= n; i++) {
    if (!is_continuation(s[i])) return false;
  }
  return true;
}

uint32_t utf8codepoint(const char **text) {
  const unsigned char *s = (const unsigned char *)*text;
  const unsigned char b = s[0];

  if (b == 0) return 0;
  if (b < 0x80) {
    *text += 1;
    return b;
  }
  if (b < 0xC0) {  // a continuation byte without a lead byte
    *text += 1;
    return UTF8_INVALID_CODEPOINT;
  }

  int extra;  // continuation bytes the lead byte announces
  if (b < 0xE0) extra = 1;
  else if (b < 0xF0) extra = 2;
  else if (b < 0xF8) extra = 3;
  else if (b < 0xFC) extra = 4;
  else extra = 5;

  if (!continuations_follow(s, extra)) {
    *text += 1;
    return UTF8_INVALID_CODEPOINT;
  }
  *text += 1 + extra;

  switch (extra) {
    case 1: {
      const uint32_t cp = ((uint32_t)(b - 0xC0) << 6) | (s[1] & 0x3F);
      return (cp >= 0x80 && cp <= 0x7FF) ? cp : UTF8_INVALID_CODEPOINT;
    }
    case 2: {
      const uint32_t cp = ((uint32_t)(b - 0xE0) << 12) | ((uint32_t)(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
      // UTF-16 surrogates are not characters: the whole range is refused.
      if (cp >= 0xD800 && cp <= 0xDFFF) return UTF8_INVALID_CODEPOINT;
      return (cp >= 0x800 && cp <= 0xFFFD) ? cp : UTF8_INVALID_CODEPOINT;
    }
    case 3: {
      const uint32_t cp = ((uint32_t)(b - 0xF0) << 18) | ((uint32_t)(s[1] & 0x3F) << 12) |
                          ((uint32_t)(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
      return (cp >= 0x10000 && cp <= 0x10FFFF) ? cp : UTF8_INVALID_CODEPOINT;
    }
    default:  // five- and six-byte forms were withdrawn from UTF-8
      return UTF8_INVALID_CODEPOINT;
  }
}

size_t utf8_bom_length(const char *text, size_t length) {
  return length >= 3 && SDL_memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}
