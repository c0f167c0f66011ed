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
      // The host starts after the last "@" of the authority: a password may hold more of them.
      {"https://user:p@ss@example.com/a", "https://[redacted]@example.com/a"},
      {"https://user:p@@s@example.com:8443", "https://[redacted]@example.com:8443"},
      {"https://user:p%40ss@example.com/a", "https://[redacted]@example.com/a"},
      {"https://:pw@example.com/", "https://[redacted]@example.com/"},
      {"https://user@", "https://[redacted]@"},
      {"HTTPS://User:Pw@Example.com/A?B", "HTTPS://[redacted]@Example.com/A?[redacted]"},
      // An "@" past the authority is part of the path, not a credential.
      {"http://example.com/a@b", "http://example.com/a@b"},
      {"http://example.com?next=u@h", "http://example.com?[redacted]"},
      {"http://example.com/p?", "http://example.com/p?[redacted]"},
      {"http://example.com/p#a?b", "http://example.com/p#a?b"},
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
      {"AUTHORIZATION:Basic dTpw", "AUTHORIZATION: [redacted]"},
      {"Authorization\t: Basic dTpw", "Authorization\t: [redacted]"},
      {"Cookie:", "Cookie: [redacted]"},
      {"X-Authorization: keep", "X-Authorization: keep"},
      {"Cookies: keep", "Cookies: keep"},
      {"Referer: https://u:p@ss@h/x", "Referer: https://[redacted]@h/x"},
      {"see http://a:b@h1/x and https://c:d@h2/y?z", "see http://[redacted]@h1/x and https://[redacted]@h2/y?[redacted]"},
      {"GET http://u:p@h/x?q HTTP/1.1", "GET http://[redacted]@h/x?[redacted] HTTP/1.1"},
      {"GET http://u:p@h/x HTTP/1.1", "GET http://[redacted]@h/x HTTP/1.1"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.out, line(c.in)) << c.in;
}

TEST(HttpRedact, CutShortButTerminated) {
  char out[8];
  http_redact_url("http://example.com/long/path", out, sizeof(out));
  EXPECT_EQ(7u, strlen(out));
}

}  // namespace
