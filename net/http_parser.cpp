/*
 * Reads and judges an HTTP request head and builds the answer, as stateless functions over buffers
 * the caller owns. http_scan_head runs over all bytes received so far: it finds the blank line
 * that ends the head, counts the lines, reads the single Content-Length and refuses what the
 * server will not take. http_split_head then cuts that same head in place, trusting the scan's
 * head_end and head_lines, so it must only get a buffer the scan accepted. http_request_policy
 * judges the split headers against the peer and the server's port, and http_build_response
 * assembles the whole answer into one SDL_malloc'd buffer.
 */
#include "net/http_parser.h"

#include <SDL.h>

#include <string.h>

// ASCII-only lowering: bytes outside 'A'..'Z' are returned unchanged.
static int http_lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// 1 when text starts with prefix, ignoring ASCII case; length bounds the read, so text needs no
// NUL. Example: "content-length: 5" matches "Content-Length:", but "Content-Lengt" (13 bytes) is
// shorter than the 15-byte prefix and fails at once.
static int http_prefix_nocase(const char *text, size_t length, const char *prefix) {
  const size_t n = strlen(prefix);
  if (length < n) return 0;
  for (size_t i = 0; i < n; i++) {
    if (http_lower((unsigned char)text[i]) != http_lower((unsigned char)prefix[i])) return 0;
  }
  return 1;
}

// Only space and tab count; CR and LF are dealt with by the line splitting.
static int http_blank(char c) { return c == ' ' || c == '\t'; }

// Fills in out and returns a copy of it; callers ignore the copy and return 1 themselves.
static HttpHeadScan http_refuse(HttpHeadScan *out, int code, const char *reason) {
  out->status = HTTP_SCAN_REFUSED;
  out->refusal_code = code;
  out->reason = reason;
  return *out;
}

// Content-Length's value: optional blanks, digits, optional blanks, nothing else. The
// running value is checked against the limit before every step, so it never overflows.
static int http_parse_length(const char *text, size_t length, uint32_t *value, int *too_large) {
  size_t i = 0;
  while (i < length && http_blank(text[i])) i++;
  const size_t digits_start = i;
  uint32_t total = 0;
  *too_large = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    // The running total is at most HTTP_REQUEST_MAX before each step, so total * 10 + 9 fits in 32
    // bits. Example: "52428800000" grows 5, 52, ..., 524288 (still allowed), then 5242880 and
    // stops with too_large.
    total = total * 10 + (uint32_t)(text[i] - '0');
    if (total > HTTP_REQUEST_MAX) {
      *too_large = 1;
      return 0;
    }
    i++;
  }
  // No digits at all, whether empty or only blanks, is bogus rather than zero.
  if (i == digits_start) return 0;
  while (i < length && http_blank(text[i])) i++;
  // Anything left after the trailing blanks, as in "12abc" or "1 2", makes the value bogus.
  if (i != length) return 0;
  *value = total;
  return 1;
}

int http_scan_head(const char *data, uint32_t length, HttpHeadScan *out) {
  memset(out, 0, sizeof(*out));
  // The head ends at the first line holding nothing, or only "\r", before its "\n".
  const uint32_t limit = length < HTTP_HEAD_MAX ? length : HTTP_HEAD_MAX;
  uint32_t line_start = 0, lines = 0, head_end = 0;
  int found = 0;
  for (uint32_t i = 0; i < limit; i++) {
    // The NUL check covers only bytes before the blank line; a body may hold NULs.
    if (data[i] == '\0') {
      http_refuse(out, 400, "%s sent a NUL byte in its request head, dropping.");
      return 1;
    }
    if (data[i] != '\n') continue;
    const uint32_t line_length = i - line_start;
    // An empty line is a bare "\n\n" end; a line of just "\r" is the usual "\r\n\r\n". Example:
    // "GET / HTTP/1.0\r\n\r\n" has its first "\n" at 15 (one line), then a line of "\r" at 16, so
    // head_end is 18.
    if (line_length == 0 || (line_length == 1 && data[line_start] == '\r')) {
      head_end = i + 1;
      found = 1;
      break;
    }
    lines++;
    line_start = i + 1;
  }
  if (!found) {
    // The head is oversize only once at least HTTP_HEAD_MAX bytes arrived without a blank line;
    // fewer means wait.
    if (length >= HTTP_HEAD_MAX) http_refuse(out, 400, "%s sent an oversize request head, dropping.");
    // Without a blank line the status is still INCOMPLETE, returning 0 (read more), unless the
    // size refusal just set it.
    return out->status != HTTP_SCAN_INCOMPLETE;
  }
  out->head_end = head_end;
  out->head_lines = lines;
  // The very first line was blank, so there is no request line.
  if (lines == 0) {
    http_refuse(out, 400, "%s sent no request line, dropping.");
    return 1;
  }

  int have_length = 0;
  line_start = 0;
  for (uint32_t line = 0; line < lines; line++) {
    const char *text = data + line_start;
    // Cannot return NULL: each of the lines counted above ended with a "\n" before head_end.
    const char *end = (const char *)memchr(text, '\n', head_end - line_start);
    size_t line_length = (size_t)(end - text);
    line_start += (uint32_t)line_length + 1;
    if (line_length > 0 && text[line_length - 1] == '\r') line_length--;
    if (line == 0) {
      // The request line only needs a space here; http_split_head cuts method and URI at it.
      if (!memchr(text, ' ', line_length)) {
        http_refuse(out, 400, "%s sent a bogus request line, dropping.");
        return 1;
      }
      continue;
    }
    // A Transfer-Encoding header anywhere refuses the request, since the body length must come
    // from Content-Length.
    if (http_prefix_nocase(text, line_length, "Transfer-Encoding:")) {
      http_refuse(out, 411, "%s sent a Transfer-Encoding request, which needs a Content-Length here.");
      return 1;
    }
    // The colon is part of the prefix, so "Content-Lengthy:" does not count as a length header.
    if (!http_prefix_nocase(text, line_length, "Content-Length:")) continue;
    if (have_length) {
      // Code 0 closes the connection without writing an answer.
      http_refuse(out, 0, "%s sent more than one Content-Length header! Dropping.");
      return 1;
    }
    have_length = 1;
    int too_large = 0;
    // 15 is the length of "Content-Length:"; the value is the rest of the line after the colon.
    if (!http_parse_length(text + 15, line_length - 15, &out->content_length, &too_large)) {
      http_refuse(out, 0,
                  too_large ? "%s wants to send too much data! Dropping." : "%s sent a bogus Content-Length! Dropping.");
      return 1;
    }
  }
  // Both terms are at most HTTP_REQUEST_MAX and HTTP_HEAD_MAX: no overflow.
  out->expected_total = head_end + out->content_length;
  // The limit covers head and body together. Example: head_end 200 with Content-Length 524200
  // gives 524400, over 524288, so it is refused although the length alone passed.
  if (out->expected_total > HTTP_REQUEST_MAX) {
    http_refuse(out, 0, "%s wants to send too much data! Dropping.");
    return 1;
  }
  // The caller now waits until expected_total bytes are in the buffer.
  out->status = HTTP_SCAN_HEAD_DONE;
  return 1;
}

// Walks the same head_lines lines the scan counted, turning each "\n" and a "\r" before it into
// NUL so every line becomes its own string inside buffer.
int http_split_head(char *buffer, const HttpHeadScan *scan, const char **headers, HttpSplitHead *out) {
  memset(out, 0, sizeof(*out));
  out->headers = headers;
  uint32_t start = 0;
  for (uint32_t line = 0; line < scan->head_lines; line++) {
    char *text = buffer + start;
    // Bounded by head_end, so the body after the head is never searched or changed.
    char *end = (char *)memchr(text, '\n', scan->head_end - start);
    start = (uint32_t)(end - buffer) + 1;
    *end = '\0';
    if (end > text && end[-1] == '\r') end[-1] = '\0';
    if (line == 0) {
      // strchr is bounded here because the line now ends with the NUL written above.
      char *space = strchr(text, ' ');
      if (!space) return 0;
      *space = '\0';
      out->method = text;
      out->uri = space + 1;
      // The third word (the version) is cut off and not kept; with no second space the URI runs to
      // the end of the line.
      char *next = strchr(space + 1, ' ');
      if (next) *next = '\0';
    } else {
      // At most head_lines - 1 entries are written, the request line being taken out.
      headers[out->header_count++] = text;
    }
  }
  return 1;
}

// Counts every header line named name and keeps the first one's value with blanks trimmed from
// both ends.
uint32_t http_find_header(const char *const *headers, uint32_t count, const char *name, const char **value,
                          size_t *value_length) {
  const size_t name_length = strlen(name);
  uint32_t found = 0;
  *value = NULL;
  *value_length = 0;
  for (uint32_t i = 0; i < count; i++) {
    const char *line = headers[i];
    const size_t length = strlen(line);
    // The colon must follow the name at once: "Host: x" matches "Host", but "Hostname: x" and
    // "Host : x" do not.
    if (!http_prefix_nocase(line, length, name) || length <= name_length || line[name_length] != ':') continue;
    // A later duplicate is counted but leaves *value pointing at the first one.
    if (found++ == 0) {
      const char *text = line + name_length + 1;
      while (http_blank(*text)) text++;
      size_t n = strlen(text);
      while (n > 0 && http_blank(text[n - 1])) n--;
      *value = text;
      *value_length = n;
    }
  }
  return found;
}

// Whole-word match ignoring case: the lengths must be equal, not just the prefix.
static int http_equal_nocase(const char *text, size_t length, const char *word) {
  return strlen(word) == length && http_prefix_nocase(text, length, word);
}

// "127.a.b.c" with every part a decimal number 0..255.
static int http_is_loopback_ipv4(const char *text, size_t length) {
  if (!http_prefix_nocase(text, length, "127.")) return 0;
  int parts = 2, digits = 0, value = 0;  // "127" is the first part
  for (size_t i = 4; i < length; i++) {
    if (text[i] == '.') {
      if (digits == 0) return 0;
      parts++;
      digits = value = 0;
    } else if (text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i] - '0');
      // A part of four digits such as "0001", or a value such as 256, fails.
      if (++digits > 3 || value > 255) return 0;
    } else {
      return 0;
    }
  }
  return parts == 4 && digits > 0;
}

int http_host_is_loopback(const char *host, size_t length, uint32_t port) {
  size_t name_length = length;
  const char *port_text = NULL;
  // A bracketed name keeps both brackets in name_length so it is compared against "[::1]" as
  // written.
  if (length > 0 && host[0] == '[') {
    const char *close = (const char *)memchr(host, ']', length);
    if (!close) return 0;
    name_length = (size_t)(close - host) + 1;
    if (name_length < length) {
      // After the closing bracket only ":port" may follow.
      if (host[name_length] != ':') return 0;
      port_text = host + name_length + 1;
    }
  } else {
    // Without brackets the first colon starts the port, so an unbracketed IPv6 text is not a
    // loopback name.
    const char *colon = (const char *)memchr(host, ':', length);
    if (colon) {
      name_length = (size_t)(colon - host);
      port_text = colon + 1;
    }
  }
  if (port_text) {
    const size_t port_length = length - (size_t)(port_text - host);
    uint32_t value = 0;
    // One to five digits, so value stays below 100000 and cannot overflow; without a port any port
    // is accepted. Example: port 8080 accepts "localhost:8080" and "localhost", refuses
    // "localhost:80".
    if (port_length == 0 || port_length > 5) return 0;
    for (size_t i = 0; i < port_length; i++) {
      if (port_text[i] < '0' || port_text[i] > '9') return 0;
      value = value * 10 + (uint32_t)(port_text[i] - '0');
    }
    if (value != port) return 0;
  }
  return http_equal_nocase(host, name_length, "localhost") || http_equal_nocase(host, name_length, "[::1]") ||
         http_is_loopback_ipv4(host, name_length);
}

// Peer texts are bare numeric addresses, with no brackets and no port.
int http_peer_is_loopback(const char *peer) {
  if (!peer) return 0;
  const size_t length = strlen(peer);
  return http_equal_nocase(peer, length, "::1") || http_is_loopback_ipv4(peer, length);
}

int http_is_hotload_route(const char *method, const char *uri) {
  if (!method || !uri) return 0;
  // Only the part before the first "?" is compared, so a query never changes the route.
  size_t length = strcspn(uri, "?");
  const int get = strcmp(method, "GET") == 0;
  // Any GET for a path ending in ".rb" is a hot-load route.
  if (get && length >= 3 && memcmp(uri + length - 3, ".rb", 3) == 0) return 1;
  // One trailing slash is allowed: "/pelk/boot/" has length 11, cut to 10, and matches.
  if (length > 0 && uri[length - 1] == '/') length--;
  const int is_log = length == 9 && memcmp(uri, "/pelk/log", 9) == 0;
  const int is_boot = length == 10 && memcmp(uri, "/pelk/boot", 10) == 0;
  const int is_changes = length == 13 && memcmp(uri, "/pelk/changes", 13) == 0;
  // POST reaches only the log route; other methods reach none of these.
  if (strcmp(method, "POST") == 0) return is_log;
  return get && (is_boot || is_changes);
}

// A browser leaves the port out of an Origin only when it is the scheme's default (80),
// which is never this server: the port must be written, and be this server's.
static int http_origin_is_loopback(const char *origin, size_t length, uint32_t port) {
  static const char scheme[] = "http://";
  const size_t n = sizeof(scheme) - 1;
  if (length <= n || !http_prefix_nocase(origin, length, scheme)) return 0;
  const char *host = origin + n;
  const size_t host_length = length - n;
  // The port's colon comes after the brackets of an IPv6 name, never inside them.
  const char *name_end = host;
  if (host[0] == '[') {
    name_end = (const char *)memchr(host, ']', host_length);
    if (!name_end) return 0;
  }
  if (!memchr(name_end, ':', host_length - (size_t)(name_end - host))) return 0;
  // The host check also requires the written port to equal the server's.
  return http_host_is_loopback(host, host_length, port);
}

int http_request_policy(const char *method, const char *uri, const char *const *headers, uint32_t count,
                        uint32_t port, int peer_is_loopback, const char **reason) {
  const char *value = NULL;
  size_t value_length = 0;
  // All Host lines are counted before any routing decision, so duplicates are refused even from
  // loopback.
  const uint32_t hosts = http_find_header(headers, count, "Host", &value, &value_length);
  if (hosts > 1) {
    *reason = "%s sent more than one Host header, refused.";
    return 400;
  }
  // A remote peer is limited to the hot-load routes whatever Host it names.
  if (!peer_is_loopback && !http_is_hotload_route(method, uri)) {
    *reason = "%s is not on this machine and asked for more than the hot-load routes, refused.";
    return 403;
  }
  // A loopback peer naming another host is a page whose name was rebound to this machine,
  // whether or not the server is open to others.
  if (peer_is_loopback && hosts == 1 && !http_host_is_loopback(value, value_length, port)) {
    *reason = "%s asked for a Host that is not this machine's loopback, refused.";
    // A loopback peer that sends no Host header passes this check.
    return 403;
  }
  // Only non-GET requests that carry an Origin are checked; a GET, or a request without Origin,
  // passes.
  if (method && strcmp(method, "GET") != 0 && http_find_header(headers, count, "Origin", &value, &value_length)) {
    if (!http_origin_is_loopback(value, value_length, port)) {
      *reason = "%s sent a request from another site (Origin), refused.";
      return 403;
    }
  }
  *reason = NULL;
  return 0;
}

// Any CR, LF or NUL in the line would end it early or start another header line in the answer.
int http_header_line_is_safe(const char *line, size_t length) {
  for (size_t i = 0; i < length; i++) {
    if (line[i] == '\r' || line[i] == '\n' || line[i] == '\0') return 0;
  }
  return 1;
}

// Example: 404 stays 404; 42 and 600 become 500.
int http_effective_status(int code) { return (code >= 100 && code <= 599) ? code : 500; }

static int http_header_is(const char *line, const char *prefix) {
  return http_prefix_nocase(line, strlen(line), prefix);
}

// Two passes over the caller's headers, the first to size the buffer and the second to copy; both
// must skip exactly the same lines or the copy would not fill total bytes.
int http_build_response(int code, const char *const *headers, uint32_t count, const char *body, uint32_t body_len,
                        int is_head, const char *revision, char **out, uint32_t *out_length) {
  code = http_effective_status(code);
  // The reason text follows the effective status, so an out-of-range code sends 500 with the
  // code-400-and-up text.
  const char *reason = code < 400 ? "happy face" : "sad face";
  int custom_type = 0;
  size_t header_bytes = 0;
  for (uint32_t i = 0; i < count; i++) {
    const char *line = headers[i];
    if (!line || !http_header_line_is_safe(line, strlen(line))) continue;
    // The server writes its own Content-Length and Connection, so the caller's copies are dropped.
    if (http_header_is(line, "Content-Length:") || http_header_is(line, "Connection:")) continue;
    // A caller's Content-Type leaves out the default one.
    if (http_header_is(line, "Content-Type:")) custom_type = 1;
    header_bytes += strlen(line) + 2;
  }
  char head[512];
  const int head_length =
      SDL_snprintf(head, sizeof(head), "HTTP/1.0 %d %s\r\nServer: halvane-httpd/%s\r\n%sContent-Length: %u\r\n"
                                       "Connection: close\r\n",
                   code, reason, revision ? revision : "unknown",
                   custom_type ? "" : "Content-Type: text/html; charset=utf-8\r\n", (unsigned)body_len);
  // A head that does not fit in 512 bytes, for example because of a long revision, fails the whole
  // answer.
  if (head_length < 0 || (size_t)head_length >= sizeof(head)) return 0;
  // HEAD still announces Content-Length as body_len but sends no body bytes.
  const size_t sent_body = (is_head || !body) ? 0 : body_len;
  // The 2 is the blank line that ends the head.
  const size_t total = (size_t)head_length + header_bytes + 2 + sent_body;
  if (total > UINT32_MAX) return 0;
  char *buffer = (char *)SDL_malloc(total);
  if (!buffer) return 0;
  char *at = buffer;
  memcpy(at, head, (size_t)head_length);
  at += head_length;
  for (uint32_t i = 0; i < count; i++) {
    const char *line = headers[i];
    if (!line || !http_header_line_is_safe(line, strlen(line))) continue;
    if (http_header_is(line, "Content-Length:") || http_header_is(line, "Connection:")) continue;
    const size_t n = strlen(line);
    memcpy(at, line, n);
    memcpy(at + n, "\r\n", 2);
    at += n + 2;
  }
  // The blank line between headers and body.
  memcpy(at, "\r\n", 2);
  at += 2;
  if (sent_body) memcpy(at, body, sent_body);
  *out = buffer;
  *out_length = (uint32_t)total;
  return 1;
}
