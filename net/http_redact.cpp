#include "net/http_redact.h"

#include <SDL.h>

#include <string.h>

// Appends n bytes of text to out while room lasts; at stays the write position.
static void redact_put(char *out, size_t size, size_t *at, const char *text, size_t n) {
  if (size == 0) return;
  for (size_t i = 0; i < n && *at + 1 < size; i++) out[(*at)++] = text[i];
  out[*at] = '\0';
}

// One URL starting at text (scheme "://" at scheme_end); writes its redacted form, returns
// the number of bytes of text it covered (up to the first blank, quote or end).
static size_t redact_one_url(const char *text, size_t length, size_t scheme_end, char *out, size_t size, size_t *at) {
  size_t end = scheme_end + 3;
  while (end < length && text[end] != ' ' && text[end] != '\'' && text[end] != '"' && text[end] != '\t' &&
         text[end] != '\r' && text[end] != '\n') {
    end++;
  }
  const size_t authority = scheme_end + 3;
  size_t authority_end = authority;
  while (authority_end < end && text[authority_end] != '/' && text[authority_end] != '?' &&
         text[authority_end] != '#') {
    authority_end++;
  }
  redact_put(out, size, at, text, authority);
  size_t host = authority;
  for (size_t i = authority; i < authority_end; i++) {
    if (text[i] == '@') host = i + 1;
  }
  if (host != authority) {
    redact_put(out, size, at, HTTP_REDACTED "@", sizeof(HTTP_REDACTED));
  }
  size_t i = host;
  while (i < end && text[i] != '?' && text[i] != '#') i++;
  redact_put(out, size, at, text + host, i - host);
  if (i < end && text[i] == '?') {
    redact_put(out, size, at, "?" HTTP_REDACTED, sizeof(HTTP_REDACTED));
    while (i < end && text[i] != '#') i++;
  }
  redact_put(out, size, at, text + i, end - i);
  return end;
}

// Copies text, redacting every "scheme://..." in it.
static void redact_text(const char *text, size_t length, char *out, size_t size, size_t *at) {
  size_t i = 0;
  while (i < length) {
    const char *mark = NULL;
    for (size_t j = i; j + 2 < length; j++) {
      if (text[j] == ':' && text[j + 1] == '/' && text[j + 2] == '/') {
        mark = text + j;
        break;
      }
    }
    if (!mark) break;
    // The scheme runs back to the previous blank or quote.
    size_t start = (size_t)(mark - text);
    while (start > i && SDL_isalnum((unsigned char)text[start - 1])) start--;
    redact_put(out, size, at, text + i, start - i);
    const size_t covered = redact_one_url(text + start, length - start, (size_t)(mark - text) - start, out, size, at);
    i = start + covered;
  }
  redact_put(out, size, at, text + i, length - i);
}

void http_redact_url(const char *url, char *out, size_t size) {
  size_t at = 0;
  if (size) out[0] = '\0';
  if (!url) {
    redact_put(out, size, &at, "(null)", 6);
    return;
  }
  redact_text(url, strlen(url), out, size, &at);
}

int http_header_is_secret(const char *name, size_t length) {
  static const char *const secrets[] = {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"};
  for (const char *secret : secrets) {
    if (strlen(secret) == length && SDL_strncasecmp(name, secret, length) == 0) return 1;
  }
  return 0;
}

void http_redact_line(const char *line, size_t length, char *out, size_t size) {
  size_t at = 0;
  if (size) out[0] = '\0';
  const char *colon = (const char *)memchr(line, ':', length);
  if (colon) {
    size_t name_length = (size_t)(colon - line);
    while (name_length > 0 && (line[name_length - 1] == ' ' || line[name_length - 1] == '\t')) name_length--;
    if (http_header_is_secret(line, name_length)) {
      redact_put(out, size, &at, line, (size_t)(colon - line) + 1);
      redact_put(out, size, &at, " " HTTP_REDACTED, sizeof(HTTP_REDACTED));
      return;
    }
  }
  // A request line ("GET /path?query HTTP/1.1"): its target's query goes too.
  const char *space = (const char *)memchr(line, ' ', length);
  const char *version = NULL;
  for (size_t i = length >= 6 ? length - 6 : 0; space && i > (size_t)(space - line); i--) {
    if (memcmp(line + i, " HTTP/", 6) == 0) {
      version = line + i;
      break;
    }
  }
  const char *query = version ? (const char *)memchr(space + 1, '?', (size_t)(version - (space + 1))) : NULL;
  if (query) {
    // A proxy's request line names the whole URL, credentials and all.
    redact_put(out, size, &at, line, (size_t)(space + 1 - line));
    redact_text(space + 1, (size_t)(query - (space + 1)), out, size, &at);
    redact_put(out, size, &at, "?" HTTP_REDACTED, sizeof(HTTP_REDACTED));
    redact_put(out, size, &at, version, (size_t)(line + length - version));
    return;
  }
  redact_text(line, length, out, size, &at);
}
