#pragma once
// What the HTTP client may write to the log: URLs without their user and
// query parts, header lines without the values of credentials and cookies.
// Pure text functions; any thread.
#include <stddef.h>

// The text put in place of what is hidden.
#define HTTP_REDACTED "[redacted]"

// url with "user[:password]@" and everything from "?" (up to a "#") replaced by HTTP_REDACTED,
// into out (size bytes, always NUL-terminated, cut short when too small). NULL url gives "(null)".
void http_redact_url(const char *url, char *out, size_t size);
// 1 when a header of that name (length bytes, no colon) carries a secret: Authorization,
// Proxy-Authorization, Cookie, Set-Cookie (any case).
int http_header_is_secret(const char *name, size_t length);
// A header line ("Name: value") as it may be logged: secrets' values become HTTP_REDACTED.
// Any URL in other text keeps only what http_redact_url keeps. Into out as above.
void http_redact_line(const char *line, size_t length, char *out, size_t size);
