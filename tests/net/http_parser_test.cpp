// The request scan, the head split, the request policy and the answer
// builder, from tables of raw requests and header lists.
#include "net/http_parser.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// refusal is compared only for refused rows, while content_length and head_lines are compared only
// once the head is done; the other fields of a row are ignored.
struct ScanCase {
  const char *name;
  std::string bytes;
  HttpScanStatus status;
  int refusal;             // when refused
  uint32_t content_length; // when the head is done
  uint32_t head_lines;
};

// The prefix is 23 bytes and no blank line is added, so the result is size + 23 bytes of a head
// that is still open.
std::string big_head(size_t size) {
  std::string head = "GET / HTTP/1.0\r\nX-Pad: ";
  head.append(size, 'a');
  return head;
}

// A whole head of exactly size bytes, its blank line included.
std::string whole_head(size_t size) {
  // Pads with size - 23 - 4 letters so that, with the 4-byte blank line, the whole head is exactly
  // size bytes. size must be at least 27.
  std::string head = "GET / HTTP/1.0\r\nX-Pad: ";
  head.append(size - head.size() - 4, 'a');
  return head + "\r\n\r\n";
}

// A POST head whose Content-Length makes head and body exactly total bytes.
std::string post_totalling(uint32_t total) {
  const std::string start = "POST / HTTP/1.0\r\nContent-Length: ", end = "\r\n\r\n";
  // 15 + 2 + 16 bytes of prefix plus six digits plus 4 makes a 43-byte head; the sum holds only
  // while total - 43 has six digits.
  const uint32_t head = (uint32_t)(start.size() + 6 + end.size());  // a six-digit length
  return start + std::to_string(total - head) + end;
}

TEST(HttpScan, Table) {
  // The explicit length keeps the bytes after the embedded NUL, where building from the bare
  // literal would stop at it.
  const std::string nul_head = std::string("GET /\0 HTTP/1.0\r\n\r\n", 20);
  // head_lines counts the request line and every header (2 for a GET with one Host).
  // Content-Length takes plain decimal digits only, in any letter case, with spaces around them
  // and leading zeros allowed. A sign, hex, trailing junk, an empty value, a duplicate or an
  // oversize length is refused with refusal code 0. Transfer-Encoding is refused with 411, and a
  // NUL, a missing or spaceless request line, or an oversize head with 400. A partial body still
  // gives HEAD_DONE.
  const std::vector<ScanCase> cases = {
      {"complete GET", "GET / HTTP/1.0\r\nHost: localhost\r\n\r\n", HTTP_SCAN_HEAD_DONE, 0, 0, 2},
      {"bare LF line ends", "GET / HTTP/1.0\nHost: x\n\n", HTTP_SCAN_HEAD_DONE, 0, 0, 2},
      {"no blank line yet", "GET / HTTP/1.0\r\nHost: x\r\n", HTTP_SCAN_INCOMPLETE, 0, 0, 0},
      {"content length", "POST /e HTTP/1.0\r\nContent-Length: 5\r\n\r\nab", HTTP_SCAN_HEAD_DONE, 0, 5, 2},
      {"content length any case", "POST / HTTP/1.0\r\ncontent-length:  12 \r\n\r\n", HTTP_SCAN_HEAD_DONE, 0, 12, 2},
      {"leading zeros", "POST / HTTP/1.0\r\nContent-Length: 0007\r\n\r\n", HTTP_SCAN_HEAD_DONE, 0, 7, 2},
      {"limit exactly", "POST / HTTP/1.0\r\nContent-Length: 524000\r\n\r\n", HTTP_SCAN_HEAD_DONE, 0, 524000, 2},
      {"negative length", "POST / HTTP/1.0\r\nContent-Length: -1\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"plus sign", "POST / HTTP/1.0\r\nContent-Length: +5\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"letters", "POST / HTTP/1.0\r\nContent-Length: abc\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"digits then junk", "POST / HTTP/1.0\r\nContent-Length: 5x\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"two numbers", "POST / HTTP/1.0\r\nContent-Length: 5 5\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"empty value", "POST / HTTP/1.0\r\nContent-Length:\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"huge", "POST / HTTP/1.0\r\nContent-Length: 99999999999999999999999999\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"over the limit", "POST / HTTP/1.0\r\nContent-Length: 524289\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"head plus body over", "POST / HTTP/1.0\r\nContent-Length: 524280\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"doubled", "POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"transfer encoding", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HTTP_SCAN_REFUSED, 411, 0, 0},
      {"NUL in head", nul_head, HTTP_SCAN_REFUSED, 400, 0, 0},
      {"no request line", "\r\nGET / HTTP/1.0\r\n\r\n", HTTP_SCAN_REFUSED, 400, 0, 0},
      {"request line without space", "GARBAGE\r\n\r\n", HTTP_SCAN_REFUSED, 400, 0, 0},
      {"oversize head", big_head(HTTP_HEAD_MAX), HTTP_SCAN_REFUSED, 400, 0, 0},
      {"long head below the limit", big_head(HTTP_HEAD_MAX - 100), HTTP_SCAN_INCOMPLETE, 0, 0, 0},
      {"whole head exactly at the limit", whole_head(HTTP_HEAD_MAX), HTTP_SCAN_HEAD_DONE, 0, 0, 2},
      {"whole head one past the limit", whole_head(HTTP_HEAD_MAX + 1), HTTP_SCAN_REFUSED, 400, 0, 0},
      {"unfinished head one below the limit", big_head(HTTP_HEAD_MAX - 1 - 23), HTTP_SCAN_INCOMPLETE, 0, 0, 0},
      {"head and body exactly at the limit", post_totalling(HTTP_REQUEST_MAX), HTTP_SCAN_HEAD_DONE, 0,
       HTTP_REQUEST_MAX - 43, 2},
      {"head and body one past the limit", post_totalling(HTTP_REQUEST_MAX + 1), HTTP_SCAN_REFUSED, 0, 0, 0},
      {"length of the whole limit", "POST / HTTP/1.0\r\nContent-Length: 524288\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"content length split by a blank", "POST / HTTP/1.0\r\nContent-Length: 5 0\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"content length as hex", "POST / HTTP/1.0\r\nContent-Length: 0x10\r\n\r\n", HTTP_SCAN_REFUSED, 0, 0, 0},
      {"content length in capitals", "POST / HTTP/1.0\r\nCONTENT-LENGTH: 3\r\n\r\n", HTTP_SCAN_HEAD_DONE, 0, 3, 2},
      {"content length as a longer name", "POST / HTTP/1.0\r\nContent-Lengthy: 3\r\n\r\n", HTTP_SCAN_HEAD_DONE, 0, 0, 2},
      {"transfer encoding in lower case", "POST / HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n", HTTP_SCAN_REFUSED,
       411, 0, 0},
      {"NUL at the end of the head", std::string("GET / HTTP/1.0\r\nX: a\0\r\n\r\n", 25), HTTP_SCAN_REFUSED, 400, 0, 0},
  };
  for (const ScanCase &c : cases) {
    HttpHeadScan scan;
    // The explicit byte count is passed, so embedded NULs are scanned rather than ending the
    // input.
    http_scan_head(c.bytes.data(), (uint32_t)c.bytes.size(), &scan);
    EXPECT_EQ(c.status, scan.status) << c.name;
    if (c.status == HTTP_SCAN_REFUSED) {
      EXPECT_EQ(c.refusal, scan.refusal_code) << c.name;
      // Every refusal, whatever its code, must carry a reason text.
      EXPECT_NE(nullptr, scan.reason) << c.name;
    }
    if (c.status == HTTP_SCAN_HEAD_DONE) {
      EXPECT_EQ(c.content_length, scan.content_length) << c.name;
      EXPECT_EQ(c.head_lines, scan.head_lines) << c.name;
      // expected_total is how many bytes the whole request needs. In the "content length" row that
      // is the head plus 5, though only 2 body bytes have arrived.
      EXPECT_EQ(scan.head_end + c.content_length, scan.expected_total) << c.name;
    }
  }
}

// The body starts where the scan found the head's end, even when it holds
// something that looks like more head.
TEST(HttpScan, SplitAtTheScannedEnd) {
  // Content-Length says 13, while 14 bytes follow the head and look like one more header and a
  // blank line.
  std::string raw = "POST /a/b?x=1 HTTP/1.0\r\nHost: localhost\r\nX-Empty:\r\nContent-Length: 13\r\n\r\n"
                    "Host: evil\r\n\r\n";
  HttpHeadScan scan;
  // A completed scan is reported both by a true return and by the status.
  ASSERT_TRUE(http_scan_head(raw.data(), (uint32_t)raw.size(), &scan));
  ASSERT_EQ(HTTP_SCAN_HEAD_DONE, scan.status);
  std::vector<char> buffer(raw.begin(), raw.end());
  // A copy ending in a NUL is passed, and the split's parts are read back below as C strings.
  buffer.push_back('\0');
  // head_lines is 4 here because it counts the request line, so this array has a slot to spare
  // over the three headers.
  std::vector<const char *> headers(scan.head_lines);
  HttpSplitHead split;
  ASSERT_TRUE(http_split_head(buffer.data(), &scan, headers.data(), &split));
  EXPECT_STREQ("POST", split.method);
  EXPECT_STREQ("/a/b?x=1", split.uri);
  ASSERT_EQ(3u, split.header_count);
  EXPECT_STREQ("Host: localhost", split.headers[0]);
  // A header with an empty value keeps its colon, and the CR LF is not part of the line.
  EXPECT_STREQ("X-Empty:", split.headers[1]);
  // Exactly 13 body bytes start at head_end; appending the missing final LF must rebuild the
  // trailing text, so none of it was read as head.
  EXPECT_EQ(std::string("Host: evil\r\n\r\n"), std::string(buffer.data() + scan.head_end, 13) + "\n");
}

TEST(HttpHost, LoopbackNames) {
  const struct {
    const char *host;
    bool loopback;
  } cases[] = {
      {"localhost", true},         {"LOCALHOST:9001", true},   {"127.0.0.1", true},     {"127.0.0.1:9001", true},
      {"127.1.2.3:9001", true},    {"[::1]", true},            {"[::1]:9001", true},    {"localhost:9002", false},
      {"127.0.0.1:", false},       {"127.0.0.256", false},     {"127.0.0", false},      {"127.0.0.1.5", false},
      {"evil.com", false},         {"localhost.evil.com", false}, {"[::2]:9001", false}, {"10.0.0.1:9001", false},
      {"", false},                 {"[::1", false},            {"127.0.0.1:99999", false},
      {"LocalHost", true},         {"127.255.255.255", true},  {"127.000.0.1:9001", true}, {"127.0.0.1:09001", true},
      {"127.0.0.1:009001", false}, {"127.0000.0.1", false},    {"127..0.1", false},     {"127.0.0.1.", false},
      {"localhost.", false},       {"[::1]x", false},          {"[::1]:", false},       {"[::1]:9002", false},
      {"[0:0:0:0:0:0:0:1]", false}, {"user@localhost:9001", false}, {"localhost:9001/", false},
      {"localhost:9001:9001", false}, {"128.0.0.1", false},
  };
  for (const auto &c : cases) {
    // With port 9001, a name matches in any letter case. A port is optional but must be 9001 when
    // present (09001 passes, 009001 does not). Any 127.a.b.c with octets up to 255 and at most
    // three digits each passes. IPv6 is accepted only as the literal [::1]. Trailing dots, user
    // info, paths and a second port are refused, and so is an empty host.
    EXPECT_EQ(c.loopback, http_host_is_loopback(c.host, strlen(c.host), 9001) != 0) << c.host;
  }
  // Peer addresses come without brackets or a port, and an IPv4-mapped address that is not
  // loopback is refused.
  EXPECT_TRUE(http_peer_is_loopback("127.0.0.1"));
  EXPECT_TRUE(http_peer_is_loopback("::1"));
  EXPECT_FALSE(http_peer_is_loopback("10.1.2.3"));
  EXPECT_FALSE(http_peer_is_loopback("::ffff:10.1.2.3"));
}

// expected is 0 when the request is allowed, otherwise the HTTP status it is refused with.
struct PolicyCase {
  const char *name;
  const char *method;
  const char *uri;
  std::vector<const char *> headers;
  int peer_loopback;
  int expected;
};

TEST(HttpPolicy, Table) {
  const std::vector<PolicyCase> cases = {
      {"browser GET", "GET", "/pelk/eval/", {"Host: localhost:9001"}, 1, 0},
      {"curl without Host", "GET", "/", {}, 1, 0},
      {"two Host lines", "GET", "/", {"Host: localhost:9001", "host: 127.0.0.1:9001"}, 1, 400},
      {"rebinding Host", "GET", "/", {"Host: evil.example:9001"}, 1, 403},
      {"Host on another port", "GET", "/", {"Host: localhost:80"}, 1, 403},
      {"remote device naming this machine", "GET", "/pelk/boot/", {"Host: devbox.lan:9001"}, 0, 0},
      {"same-origin POST", "POST", "/pelk/eval/", {"Host: localhost:9001", "Origin: http://localhost:9001"}, 1, 0},
      {"foreign POST", "POST", "/pelk/log/", {"Host: localhost:9001", "Origin: http://evil.example"}, 1, 403},
      {"null origin", "POST", "/pelk/log/", {"Origin: null"}, 1, 403},
      {"origin on another port", "POST", "/pelk/eval/", {"Origin: http://127.0.0.1:8000"}, 1, 403},
      {"https origin", "POST", "/pelk/eval/", {"Origin: https://localhost:9001"}, 1, 403},
      {"PUT from elsewhere", "PUT", "/x", {"Origin: http://evil.example"}, 1, 403},
      {"GET with a foreign origin", "GET", "/", {"Origin: http://evil.example"}, 1, 0},
      // A browser writes no port for port 80: another server on this machine, not this one.
      {"origin without a port", "POST", "/pelk/eval/", {"Origin: http://localhost"}, 1, 403},
      {"IPv6 origin without a port", "POST", "/pelk/eval/", {"Origin: http://[::1]"}, 1, 403},
      {"IPv4 origin without a port", "POST", "/pelk/eval/", {"Origin: http://127.0.0.1"}, 1, 403},
      {"origin with an empty port", "POST", "/pelk/eval/", {"Origin: http://localhost:"}, 1, 403},
      {"IPv6 origin with the port", "POST", "/pelk/eval/", {"Origin: http://[::1]:9001"}, 1, 0},
      {"origin in capitals", "POST", "/pelk/eval/", {"ORIGIN: HTTP://LOCALHOST:9001"}, 1, 0},
      {"origin on the next port", "POST", "/pelk/eval/", {"Origin: http://localhost:9002"}, 1, 403},
      {"origin with credentials", "POST", "/pelk/eval/", {"Origin: http://evil@localhost:9001"}, 1, 403},
      {"origin with a path", "POST", "/pelk/eval/", {"Origin: http://localhost:9001/x"}, 1, 403},
      {"origin under a longer name", "POST", "/pelk/eval/", {"Origin: http://localhost:9001.evil.example"}, 1, 403},
      {"origin of a look-alike name", "POST", "/pelk/eval/", {"Origin: http://localhost.evil.example:9001"}, 1, 403},
      {"origin of a scheme alone", "POST", "/pelk/eval/", {"Origin: http://"}, 1, 403},
      {"origin without a scheme", "POST", "/pelk/eval/", {"Origin: localhost:9001"}, 1, 403},
      {"empty origin", "POST", "/pelk/eval/", {"Origin:"}, 1, 403},
      {"DELETE from elsewhere", "DELETE", "/x", {"Origin: http://evil.example"}, 1, 403},
      {"lower-case post from elsewhere", "post", "/pelk/eval/", {"Origin: http://evil.example"}, 1, 403},
      {"remote device naming a port", "GET", "/pelk/changes/", {"Host: devbox.lan:1"}, 0, 0},
      {"remote eval with a loopback Host", "POST", "/pelk/eval/", {"Host: localhost:9001"}, 0, 403},
      {"remote backup of another kind", "GET", "/pelk/app/main.rbx", {}, 0, 403},
      {"remote post of a file", "POST", "/pelk/app/main.rb", {}, 0, 403},
      {"remote look-alike of the log", "POST", "/pelk/logs/", {}, 0, 403},
      {"remote log with a query", "POST", "/pelk/log/?x=1", {}, 0, 0},
      {"remote hot-load boot", "GET", "/pelk/boot/", {}, 0, 0},
      {"remote hot-load changes", "GET", "/pelk/changes", {}, 0, 0},
      {"remote backup file", "GET", "/pelk/app/main.rb", {}, 0, 0},
      {"remote log post", "POST", "/pelk/log/", {}, 0, 0},
      {"remote eval", "POST", "/pelk/eval/", {}, 0, 403},
      {"remote game route", "GET", "/hello", {}, 0, 403},
      {"remote log read", "GET", "/pelk/log/", {}, 0, 403},
  };
  for (const PolicyCase &c : cases) {
    const char *reason = nullptr;
    // Port 9001 is the port that Host and Origin must name.
    const int status = http_request_policy(c.method, c.uri, c.headers.data(), (uint32_t)c.headers.size(), 9001,
                                           c.peer_loopback, &reason);
    EXPECT_EQ(c.expected, status) << c.name;
    // A reason is set exactly when the request is refused.
    EXPECT_EQ(c.expected != 0, reason != nullptr) << c.name;
  }
}

// The builder allocates the answer and the caller frees it with SDL_free. The returned length, not
// a terminator, bounds the text, so NUL bytes in the body survive. "rev1" becomes the version in
// the Server line.
std::string build(int code, std::vector<const char *> headers, const std::string &body, int is_head) {
  char *out = nullptr;
  uint32_t length = 0;
  EXPECT_TRUE(http_build_response(code, headers.data(), (uint32_t)headers.size(), body.data(),
                                  (uint32_t)body.size(), is_head, "rev1", &out, &length));
  std::string text(out, length);
  SDL_free(out);
  return text;
}

TEST(HttpResponse, Table) {
  const struct {
    const char *name;
    int code;
    std::vector<const char *> headers;
    std::string body;
    int is_head;
    std::string expected;
  } cases[] = {
      {"default type", 200, {}, "hi", 0,
       "HTTP/1.0 200 happy face\r\nServer: halvane-httpd/rev1\r\nContent-Type: text/html; charset=utf-8\r\n"
       "Content-Length: 2\r\nConnection: close\r\n\r\nhi"},
      {"caller type, dropped length and connection", 404,
       {"content-type: text/plain", "content-length: 99", "Connection: keep-alive", "X-A: 1"}, "no", 0,
       "HTTP/1.0 404 sad face\r\nServer: halvane-httpd/rev1\r\nContent-Length: 2\r\nConnection: close\r\n"
       "content-type: text/plain\r\nX-A: 1\r\n\r\nno"},
      {"399 is happy", 399, {"Content-Type: a/b"}, "", 0,
       "HTTP/1.0 399 happy face\r\nServer: halvane-httpd/rev1\r\nContent-Length: 0\r\nConnection: close\r\n"
       "Content-Type: a/b\r\n\r\n"},
      {"HEAD keeps the length, not the body", 200, {"Content-Type: a/b"}, std::string(1000, 'x'), 1,
       "HTTP/1.0 200 happy face\r\nServer: halvane-httpd/rev1\r\nContent-Length: 1000\r\nConnection: close\r\n"
       "Content-Type: a/b\r\n\r\n"},
      {"status out of range", 99, {"Content-Type: a/b"}, "", 0,
       "HTTP/1.0 500 sad face\r\nServer: halvane-httpd/rev1\r\nContent-Length: 0\r\nConnection: close\r\n"
       "Content-Type: a/b\r\n\r\n"},
      {"status 600", 600, {"Content-Type: a/b"}, "", 0,
       "HTTP/1.0 500 sad face\r\nServer: halvane-httpd/rev1\r\nContent-Length: 0\r\nConnection: close\r\n"
       "Content-Type: a/b\r\n\r\n"},
      {"header splitting refused", 200, {"Content-Type: a/b", "X-Evil: a\r\nSet-Cookie: b", "X-Lf: a\nb"}, "", 0,
       "HTTP/1.0 200 happy face\r\nServer: halvane-httpd/rev1\r\nContent-Length: 0\r\nConnection: close\r\n"
       "Content-Type: a/b\r\n\r\n"},
  };
  // The expected texts fix the order: status line, Server, a default Content-Type only when the
  // caller gives none, a Content-Length counted from the body, and Connection: close. Caller
  // headers then follow in order, minus any Content-Length or Connection in any case. Codes up to
  // 399 read "happy face" and 404 reads "sad face". 99 and 600 both become 500. HEAD keeps the
  // length but sends no body. A header holding CR or LF is dropped without notice.
  for (const auto &c : cases) EXPECT_EQ(c.expected, build(c.code, c.headers, c.body, c.is_head)) << c.name;
}

TEST(HttpResponse, BodyWithNulBytes) {
  const std::string body("a\0b\0c", 5);
  const std::string text = build(200, {"Content-Type: x/y"}, body, 0);
  // The body's NULs are copied, and the computed length counts them: 5 bytes.
  EXPECT_EQ(body, text.substr(text.size() - 5));
  EXPECT_NE(std::string::npos, text.find("Content-Length: 5\r\n"));
}

TEST(HttpResponse, HeaderSafety) {
  // The check is bounded by the given length and rejects a CR, a LF or a NUL anywhere within it.
  EXPECT_TRUE(http_header_line_is_safe("X: y", 4));
  EXPECT_FALSE(http_header_line_is_safe("X: y\r", 5));
  EXPECT_FALSE(http_header_line_is_safe("X: \ny", 5));
  EXPECT_FALSE(http_header_line_is_safe("X:\0y", 4));
}

}  // namespace
