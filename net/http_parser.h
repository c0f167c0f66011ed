#pragma once
// The development server's request reading and answer building, as pure
// functions over byte buffers: no sockets, no clock, no allocation besides
// the answer buffer, no state between calls. Any thread may call them; the
// server calls them on the simulation thread (main thread at shutdown).
//
// A request head is scanned from the start after every read. The scan decides
// everything the server needs before it owns a request: where the head ends,
// how many lines it has, how long the body is, and whether the request is
// refused (with the status to answer, or none when the connection is simply
// dropped). The head is later split exactly where the scan found its end.
#include <stddef.h>
#include <stdint.h>

// Largest request (head plus body) the server takes; larger ones are refused.
#define HTTP_REQUEST_MAX 524288u
// Largest request head; a client that sends more without a blank line gets 400.
#define HTTP_HEAD_MAX 65536u

enum HttpScanStatus : uint32_t {
  HTTP_SCAN_INCOMPLETE = 0,  // no blank line yet: read more
  HTTP_SCAN_HEAD_DONE,       // head complete and acceptable; wait for expected_total bytes
  HTTP_SCAN_REFUSED          // answer refusal_code (0: close without an answer) and close
};

struct HttpHeadScan {
  HttpScanStatus status;
  uint32_t head_end;        // offset just past the blank line's "\n"
  uint32_t head_lines;      // non-blank lines before the blank line (request line + headers)
  uint32_t content_length;  // 0 without a Content-Length header
  uint32_t expected_total;  // head_end + content_length
  int refusal_code;         // HTTP status to answer when refused; 0 drops the connection silently
  const char *reason;       // log text of a refusal ("%s" is the peer), NULL otherwise
};

// Request head
// Scans the first length bytes of data. Refusals: a NUL in the head, an oversize head
// (HTTP_HEAD_MAX), a blank first line (no request line), or a request line without a
// space: 400. Transfer-Encoding: 411. Content-Length that is not plain digits, given twice,
// or above HTTP_REQUEST_MAX: dropped without an answer. 1 when status is not INCOMPLETE.
int http_scan_head(const char *data, uint32_t length, HttpHeadScan *out);

// One request split in place: the head part of buffer ([0, head_end)) has its line ends
// replaced by NULs. Strings point into buffer.
struct HttpSplitHead {
  const char *method;   // first word of the request line
  const char *uri;      // second word ("" when the line ends after the method and a space)
  const char **headers; // header lines (name, colon, value), caller's array of head_lines entries
  uint32_t header_count;
};
// Splits buffer at the scan's head_end; headers must hold scan->head_lines entries.
// 0 when the request line holds no space (the scan refuses those already).
int http_split_head(char *buffer, const HttpHeadScan *scan, const char **headers, HttpSplitHead *out);

// Header values by name (compared without case); value_length excludes trailing blanks.
// The number of header lines named name; *value points at the first one's value (or NULL).
uint32_t http_find_header(const char *const *headers, uint32_t count, const char *name, const char **value,
                          size_t *value_length);

// Request policy
// Who may ask, decided from the head alone. Returns 0 to route the request, else the
// status to answer (400 or 403) and sets *reason to a log text ("%s" is the peer).
//   port: the server's own port; peer_is_loopback: the connection came from 127.0.0.0/8 or
//   ::1 (other peers exist only while the server listens on every interface).
// Several Host lines: 400. A loopback peer whose Host is not a loopback name (a rebound name):
// 403. A remote peer (only possible when open) may reach the hot-load routes only, under any
// Host: 403 otherwise. A method other than GET with an Origin that is not
// http://loopback-name:port: 403.
int http_request_policy(const char *method, const char *uri, const char *const *headers, uint32_t count,
                        uint32_t port, int peer_is_loopback, const char **reason);
// 1 when host (length bytes, optionally ":port", IPv6 in brackets) names this machine's
// loopback: "localhost", 127.x.y.z, "[::1]"; with a port, it must be port.
int http_host_is_loopback(const char *host, size_t length, uint32_t port);
// 1 for a numeric peer text in 127.0.0.0/8 or "::1".
int http_peer_is_loopback(const char *peer);
// 1 for the routes a device that hot-loads from this machine uses.
int http_is_hotload_route(const char *method, const char *uri);

// Answers
// 1 when a response header line may be sent as it is: no CR, LF or NUL in it.
int http_header_line_is_safe(const char *line, size_t length);
// The status actually sent: code within 100..599, else 500.
int http_effective_status(int code);
// Builds a complete HTTP/1.0 answer ("happy face" below 400, "sad face" from 400; Server with
// revision; Content-Type default "text/html; charset=utf-8" unless the caller gives one;
// Content-Length; Connection: close; the caller's headers minus Content-Length, Connection and
// unsafe lines; then the body unless is_head). SDL_malloc'd into *out / *out_length; 0 on no memory.
int http_build_response(int code, const char *const *headers, uint32_t count, const char *body, uint32_t body_len,
                        int is_head, const char *revision, char **out, uint32_t *out_length);
