// What the HTTP client may log: URLs and header lines with their secrets
// taken out.
#include "net/http_redact.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string url(const char *text) {
  char out[256];
  http_redact_url(text, out, sizeof(out));
  return out;
}

std::string line(const char *text) {
  char out[256];
  http_redact_line(text, strlen(text), out, sizeof(out));
  return out;
}

TEST(HttpRedact, Urls) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"http://example.com/a/b", "http://example.com/a/b"},
      {"https://user:pw@example.com/a", "https://[redacted]@example.com/a"},
      {"http://example.com/a?token=abc&x=1", "http://example.com/a?[redacted]"},
      {"http://u@h:8080/p?q#frag", "http://[redacted]@h:8080/p?[redacted]#frag"},
      {"http://h?x", "http://h?[redacted]"},
      {"file:///etc/passwd", "file:///etc/passwd"},
      {"not a url", "not a url"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.out, url(c.in)) << c.in;
  EXPECT_EQ("(null)", url(nullptr));
}

TEST(HttpRedact, HeaderLines) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"Authorization: Bearer abc", "Authorization: [redacted]"},
      {"proxy-authorization:Basic xyz", "proxy-authorization: [redacted]"},
      {"Cookie: a=1; b=2", "Cookie: [redacted]"},
      {"Set-Cookie : s=3", "Set-Cookie : [redacted]"},
      {"Content-Type: text/plain", "Content-Type: text/plain"},
      {"Location: http://u:p@h/x?y", "Location: http://[redacted]@h/x?[redacted]"},
      {"GET /path?q=secret HTTP/1.1", "GET /path?[redacted] HTTP/1.1"},
      {"GET /plain HTTP/1.1", "GET /plain HTTP/1.1"},
      {"POST /Home/x?k=v HTTP/1.1", "POST /Home/x?[redacted] HTTP/1.1"},
      {"Issue another request to this URL: 'http://h/r?s=1'", "Issue another request to this URL: 'http://h/r?[redacted]'"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.out, line(c.in)) << c.in;
}

TEST(HttpRedact, CutShortButTerminated) {
  char out[8];
  http_redact_url("http://example.com/long/path", out, sizeof(out));
  EXPECT_EQ(7u, strlen(out));
}

}  // namespace
