#pragma once
// The development HTTP/1.0 server: listen sockets, the open connections and
// the requests handed out and not yet answered, all in file-level statics.
// One request per connection, answered with "Connection: close". Nothing
// blocks: httpserver_tick accepts what is waiting, reads every connection
// until its socket is empty, writes what answers are ready and closes what is
// done. Every function runs on the simulation thread, except httpserver_quit,
// which the main thread calls after the simulation thread has ended; there is
// no lock and no thread of its own.
//
// It listens on 127.0.0.1 and ::1 only, unless the cvar httpserver.bind_all
// opens every interface; peers on other machines then reach the hot-load
// routes only (net/http_parser.h decides who may ask). Requests that the
// policy refuses, or whose head is unusable, are answered here and never
// reach Ruby. Log lines use the subsystem "HTTPServer".
#include <stdint.h>

#define HTTPSERVER_DEFAULT_PORT 9001u
#define HTTPSERVER_MAX_CONNECTIONS 64u
#define HTTPSERVER_HEAD_TIMEOUT_MS 10000u
#define HTTPSERVER_IDLE_TIMEOUT_MS 60000u

struct HttpServerConnection;

// One complete request; its strings point into the connection's buffer. Valid until answered.
struct HttpServerRequest {
  uint64_t handle;        // names the request to Ruby; never reused within a run
  const char *peer;       // the client's numeric address
  const char *method;
  const char *uri;
  const char **headers;   // header lines as received (name, colon, value)
  uint32_t header_count;
  const char *body;
  uint32_t body_len;
  HttpServerConnection *connection;
  HttpServerRequest *next;       // the list httpserver_tick returns
  HttpServerRequest *next_live;  // every request handed out and not answered
};

// Start and stop.
// Registers the cvars httpserver.port (the port the development server uses, 9001) and
// httpserver.bind_all (false); 1, or 0 when registration failed.
int httpserver_register_cvars(void);
// Opens the listen sockets on port (loopback, or every interface when httpserver.bind_all is
// set; port 0 takes a port free on both 127.0.0.1 and ::1, see httpserver_port); 1 when at least
// one socket listens, 0 otherwise (reason logged; a port another program holds is named as such).
// A running server is kept: 1.
int httpserver_init(uint32_t port);
// Answers what is pending with 503 for at most 300 ms, then closes and frees everything.
void httpserver_quit(void);

// Work.
// Accepts, reads, parses, writes, closes and frees; the requests completed in this call, in
// the reverse order of completion (NULL when none).
HttpServerRequest *httpserver_tick(void);
// Builds the answer into the connection's buffer and starts writing it; ignored unless the
// connection waits for an answer. Header lines holding CR, LF or NUL are left out.
void httpserver_send_response(HttpServerConnection *connection, int code, const char *const *headers, uint32_t count,
                              const char *body, uint32_t body_len);
// httpserver_send_response on the request's connection, then frees the request.
void httpserver_respond(HttpServerRequest *request, int code, const char *const *headers, uint32_t count,
                        const char *body, uint32_t body_len);

// Queries.
// The live (handed out, unanswered) request with that handle, or NULL.
HttpServerRequest *httpserver_find_request(uint64_t handle);
// The port the server listens on (0 when it does not); the port the cvar names.
uint32_t httpserver_port(void);
uint32_t httpserver_configured_port(void);
// Connections currently open (for tests and the load checks).
uint32_t httpserver_connection_count(void);
