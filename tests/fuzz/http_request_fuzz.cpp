// The development server's request reading on arbitrary bytes: the head
// scan, the split at the scanned end, the policy, header lookups, the
// answer built for it and the log redaction of each head line.
#include <SDL.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "net/http_parser.h"
#include "net/http_redact.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > HTTP_REQUEST_MAX + 1024) return 0;
  // The server's buffer: the bytes and a terminating NUL.
  std::vector<char> buffer(data, data + size);
  buffer.push_back('\0');
  HttpHeadScan scan;
  http_scan_head(buffer.data(), (uint32_t)size, &scan);
  if (scan.status != HTTP_SCAN_HEAD_DONE) return 0;
  if (scan.head_end > size || scan.expected_total > HTTP_REQUEST_MAX) __builtin_trap();
  if (size < scan.expected_total) return 0;

  std::vector<const char *> headers(scan.head_lines);
  HttpSplitHead split;
  if (!http_split_head(buffer.data(), &scan, headers.data(), &split)) return 0;
  if (split.header_count + 1 != scan.head_lines) __builtin_trap();
  for (uint32_t i = 0; i < split.header_count; i++) {
    const char *line = split.headers[i];
    // Every header lies inside the head.
    if (line < buffer.data() || line >= buffer.data() + scan.head_end) __builtin_trap();
    char shown[256];
    http_redact_line(line, strlen(line), shown, sizeof(shown));
  }
  const char *reason = NULL;
  http_request_policy(split.method, split.uri, split.headers, split.header_count, 9001, (int)(size & 1), &reason);
  const char *value = NULL;
  size_t value_length = 0;
  if (http_find_header(split.headers, split.header_count, "Host", &value, &value_length) == 1) {
    http_host_is_loopback(value, value_length, 9001);
  }
  char shown_uri[256];
  http_redact_url(split.uri, shown_uri, sizeof(shown_uri));

  char *answer = NULL;
  uint32_t length = 0;
  const int code = (int)(size % 700);
  if (http_build_response(code, split.headers, split.header_count, buffer.data() + scan.head_end, scan.content_length,
                          (int)(size & 2), "fuzz", &answer, &length)) {
    // No header line of the answer may be split by what the request carried.
    const char *end = (const char *)memmem(answer, length, "\r\n\r\n", 4);
    if (!end) __builtin_trap();
    for (const char *p = answer; p < end; p++) {
      if (*p == '\n' && p[-1] != '\r') __builtin_trap();
      if (*p == '\0') __builtin_trap();
    }
    SDL_free(answer);
  }
  return 0;
}
