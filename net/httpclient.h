#pragma once
// The HTTP client: transfers on libcurl's multi interface, driven once per
// simulation step by http_tick. libcurl is not linked: "libcurl.so.4" is
// loaded, and its functions looked up by name, on the first request (and on
// every later one until that works). Module state is file-level statics: the
// library, its functions, the user agent, the multi and share handles and the
// list of running transfers. Everything runs on the simulation thread
// (http_quit on the main thread after that thread has ended); no lock.
//
// Only http and https are fetched (redirects too, at most 10), with connect
// and low-speed time limits, verified TLS and no signals. Log lines use the
// subsystem "HTTP" and never show credentials, cookies, URL user or query
// parts (net/http_redact.h).
#include <stdint.h>

struct HttpClientRequest;
typedef int (*HttpClientCallback)(HttpClientRequest *request);

enum HttpMethodId : uint32_t {
  HTTP_METHOD_GET = 0,
  HTTP_METHOD_POST_FORM = 1,
  HTTP_METHOD_POST_BODY = 2,
  HTTP_METHOD_PUT = 3,
  HTTP_METHOD_HEAD = 4
};

// One transfer, owned by the caller: zeroed and given its callbacks before the start, left
// alone until on_done has run (which may free it).
struct HttpClientRequest {
  void *user;
  HttpClientCallback on_header;  // non-zero goes on, 0 aborts the transfer; may be NULL
  HttpClientCallback on_data;    // as on_header
  HttpClientCallback on_done;    // may be NULL; the request may be freed inside
  uint32_t complete;             // 1 once finished
  int32_t response_code;         // 0 until known, the HTTP status, -1 after a failure
  uint32_t request_written, request_total, response_read, response_total;
  const char *data;              // body chunk or header value, valid during the callback only
  uint32_t data_length;
  const char *key;               // header name during on_header; NULL for body chunks
  uint32_t key_length;
  uint32_t method_id;
  // Owned by the client while the transfer runs.
  void *upload_file;  // PHYSFS_File *, PUT only
  void *easy;         // CURL *
  void *header_list;  // struct curl_slist *
  void *form;         // struct curl_httppost *
  char *body_copy;
  uint64_t body_length;
  HttpClientRequest *next_running;
};

// Starting transfers; each 1 when the transfer was added, 0 on failure (then complete is 1 and
// response_code -1 when the request exists, and no callback is ever called).
// headers: NULL-terminated "Name: value" lines or NULL; a line with CR or LF fails the start.
int http_request_start(uint32_t method_id, const char *method_name, const char *url, const char *const *headers,
                       const void *data, uint64_t data_length, HttpClientRequest *request);
int http_get(const char *url, const char *const *headers, HttpClientRequest *request);
int http_head(const char *url, const char *const *headers, HttpClientRequest *request);
// fields: NULL-terminated name, value, name, value...; a missing last value is sent as "".
int http_post(const char *url, const char *const *headers, const char *const *fields, HttpClientRequest *request);
// body may hold NUL bytes: length counts.
int http_post_body(const char *url, const char *const *headers, const char *body, uint64_t length,
                   HttpClientRequest *request);
// path names a file in the virtual file system.
int http_put(const char *url, const char *const *headers, const char *path, HttpClientRequest *request);

// Driving.
// Runs the transfers once and completes the finished ones (on_done). Nothing before libcurl loaded.
void http_tick(void);
// Ends every running transfer (each completes with -1 and gets its on_done), frees the handles,
// unloads libcurl. Safe to call when nothing was loaded.
void http_quit(void);
void http_shutdown(void);

// Transfers started and not yet completed.
uint32_t http_running_count(void);
