#include "net/httpserver.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/http_parser.h"
#include "services/cvar.h"
#include "services/log.h"

#ifndef HALVANE_GIT_HASH
#define HALVANE_GIT_HASH "unknown"
#endif

#define HTTPSERVER_SUBSYSTEM "HTTPServer"
#define HTTPSERVER_MAX_LISTEN 2
// Connections taken from the backlog per listen socket and step.
#define HTTPSERVER_ACCEPTS_PER_TICK 16
#define HTTPSERVER_FIRST_BUFFER 1024u
// The request with its terminating NUL.
#define HTTPSERVER_BUFFER_CAP (HTTP_REQUEST_MAX + 1u)
// Picks of a free port (port 0) before settling for one that ::1 does not have free.
#define HTTPSERVER_ANY_PORT_ATTEMPTS 8

enum HttpConnectionState : uint32_t {
  HTTP_READING_HEAD = 0,
  HTTP_READING_BODY,
  HTTP_WAITING_FOR_RUBY,
  HTTP_WRITING,
  HTTP_CLOSING,
  HTTP_CLOSED
};

struct HttpServerConnection {
  int fd;
  uint32_t state;
  char *buffer;
  uint32_t length;  // reading: allocated size; writing: response length
  uint32_t done;    // reading: bytes received; writing: bytes sent
  uint64_t deadline;
  uint64_t head_deadline;
  HttpHeadScan scan;
  uint32_t is_head;
  char peer[64];
  HttpServerConnection *next;
};

static int server_listen[HTTPSERVER_MAX_LISTEN] = {-1, -1};
static int server_initialised = 0;
static uint32_t server_port = 0;
static HttpServerConnection *server_connections = NULL;
static uint32_t server_connection_total = 0;
static HttpServerRequest *server_live = NULL;
static uint64_t server_next_handle = 1;
static uint32_t server_accept_log_counter = 0;
static uint32_t server_full_log_counter = 0;

static uint32_t server_cvar_port = HTTPSERVER_DEFAULT_PORT;
static uint32_t server_cvar_bind_all = 0;

int httpserver_register_cvars(void) {
  return cvar_register_uint("httpserver.port", "Port of the development HTTP server", &server_cvar_port,
                            HTTPSERVER_DEFAULT_PORT) &&
         cvar_register_bool("httpserver.bind_all",
                            "True to let other machines reach the development HTTP server (hot-load routes only)",
                            &server_cvar_bind_all, 0);
}

uint32_t httpserver_configured_port(void) { return server_cvar_port; }
uint32_t httpserver_port(void) { return server_initialised ? server_port : 0; }
uint32_t httpserver_connection_count(void) { return server_connection_total; }

static int server_would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

static int server_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// One listen socket on the first address of hints that passes every step; -1 when none did, with
// *error the errno of the last step that failed (0 when the address lookup failed).
static int server_open_socket(const char *host, uint32_t port, int family, int dual_stack, int *error) {
  *error = 0;
  char service[16];
  SDL_snprintf(service, sizeof(service), "%u", (unsigned)port);
  struct addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV | (host ? AI_NUMERICHOST : 0);
  struct addrinfo *list = NULL;
  const int found = getaddrinfo(host, service, &hints, &list);
  if (found != 0) {
    log_error(HTTPSERVER_SUBSYSTEM, "getaddrinfo() failed to find where we should bind! (%s)", gai_strerror(found));
    return -1;
  }
  int fd = -1;
  for (struct addrinfo *ai = list; ai && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (fd < 0) {
      *error = errno;
      log_error(HTTPSERVER_SUBSYSTEM, "socket() didn't create a listen socket! Will try other options! (%s)",
                strerror(errno));
      continue;
    }
    const int one = 1;
    const int v6only = dual_stack ? 0 : 1;
    const char *failure = NULL;
    if (!server_nonblocking(fd)) {
      failure = "Failed to make the listen socket non-blocking! Will try other options! (%s)";
    } else if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0) {
      failure = "Failed to setsockopt(SO_REUSEADDR) the listen socket! Will try other options! (%s)";
    } else if (ai->ai_family == AF_INET6 && setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof(v6only)) != 0) {
      failure = "Failed to setsockopt(IPV6_V6ONLY) the listen socket! Will try other options! (%s)";
    } else if (bind(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      failure = "Failed to bind() the listen socket! Will try other options! (%s)";
    } else if (listen(fd, 64) != 0) {
      failure = "Failed to listen() on the listen socket! Will try other options! (%s)";
    }
    if (failure) {
      *error = errno;
      log_error(HTTPSERVER_SUBSYSTEM, failure, strerror(errno));
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  return fd;
}

// The local port a bound socket has; 0 when it cannot be read.
static uint32_t server_socket_port(int fd) {
  struct sockaddr_storage address;
  socklen_t length = sizeof(address);
  if (getsockname(fd, (struct sockaddr *)&address, &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(((struct sockaddr_in *)&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(((struct sockaddr_in6 *)&address)->sin6_port);
  return 0;
}

// Another program holds the port: said once per address, with the way out.
static void server_log_port_taken(uint32_t port, const char *where) {
  log_error(HTTPSERVER_SUBSYSTEM,
            "Port %u is already in use on %s: another program (another game?) listens there. "
            "Use --set httpserver.port N to pick another port.",
            (unsigned)port, where);
}

// 127.0.0.1 and ::1 on one port. Port 0 lets the kernel pick a port free on 127.0.0.1, which ::1
// may hold for another program: then the pick is made again. The port used; -1 in fds when not held.
static uint32_t server_open_loopback(uint32_t port, int fds[2]) {
  uint32_t chosen = port;
  int v4_error = 0, v6_error = 0;
  for (int attempt = 1;; attempt++) {
    fds[0] = server_open_socket("127.0.0.1", port, AF_INET, 0, &v4_error);
    chosen = port == 0 && fds[0] >= 0 ? server_socket_port(fds[0]) : port;
    fds[1] = chosen ? server_open_socket("::1", chosen, AF_INET6, 0, &v6_error) : -1;
    if (port != 0 || fds[0] < 0 || fds[1] >= 0 || v6_error != EADDRINUSE ||
        attempt == HTTPSERVER_ANY_PORT_ATTEMPTS) {
      break;
    }
    close(fds[0]);
  }
  if (fds[0] < 0 && v4_error == EADDRINUSE) server_log_port_taken(chosen, "127.0.0.1");
  if (fds[1] < 0 && v6_error == EADDRINUSE) server_log_port_taken(chosen, "::1");
  return chosen;
}

int httpserver_init(uint32_t port) {
  if (server_initialised) return 1;
  if (port > 65535) {
    log_error(HTTPSERVER_SUBSYSTEM, "Refusing to listen on port %u.", (unsigned)port);
    return 0;
  }
  const int open_to_all = server_cvar_bind_all ? 1 : 0;
  int count = 0;
  const char *where = "loopback only";
  if (open_to_all) {
    // Every interface: one dual-stack socket, or IPv4 alone where IPv6 is missing.
    int error = 0;
    int fd = server_open_socket(NULL, port, AF_INET6, 1, &error);
    if (fd < 0) fd = server_open_socket(NULL, port, AF_INET, 0, &error);
    if (fd < 0 && error == EADDRINUSE) server_log_port_taken(port, "every interface");
    if (fd >= 0) server_listen[count++] = fd;
    if (fd >= 0 && port == 0) port = server_socket_port(fd);
    where = "every interface";
  } else {
    int fds[2];
    port = server_open_loopback(port, fds);
    for (int i = 0; i < 2; i++) {
      if (fds[i] >= 0) server_listen[count++] = fds[i];
    }
    // Half of loopback is still worth serving, but the line says which half.
    if (fds[0] < 0) where = "::1 only";
    if (fds[1] < 0) where = "127.0.0.1 only";
  }
  if (count == 0) {
    log_error(HTTPSERVER_SUBSYSTEM, "Failed to create a listen socket on any reasonable interface.");
    return 0;
  }
  server_port = port;
  server_initialised = 1;
  log_info(HTTPSERVER_SUBSYSTEM, "Listening on port %u (%s).", (unsigned)port, where);
  return 1;
}

static void server_set_closing(HttpServerConnection *c) { c->state = HTTP_CLOSING; }

// Answers straight from the server, without Ruby (refusals and shutdown).
static void server_answer_plain(HttpServerConnection *c, int code, const char *text) {
  static const char *const headers[] = {"Content-Type: text/plain; charset=utf-8"};
  c->state = HTTP_WAITING_FOR_RUBY;
  httpserver_send_response(c, code, headers, 1, text, (uint32_t)strlen(text));
}

static void server_close_now(HttpServerConnection *c) {
  if (c->fd >= 0) {
    // Close exactly once: after a failed close the descriptor may already belong to someone else.
    if (close(c->fd) != 0) {
      log_error(HTTPSERVER_SUBSYSTEM, "Error closing socket for %s: %s", c->peer, strerror(errno));
    } else {
      log_spam(HTTPSERVER_SUBSYSTEM, "Socket closed for %s.", c->peer);
    }
    c->fd = -1;
  }
  c->state = HTTP_CLOSED;
}

// Full house: the oldest connection still reading its head makes room.
static int server_make_room(void) {
  HttpServerConnection *oldest = NULL;
  for (HttpServerConnection *c = server_connections; c; c = c->next) {
    if (c->state == HTTP_READING_HEAD) oldest = c;
  }
  if (!oldest) return 0;
  log_limited(&server_full_log_counter, HTTPSERVER_SUBSYSTEM, LOG_WARN,
              "Too many connections: dropping %s, which has not sent its request yet.", oldest->peer);
  server_close_now(oldest);
  return 1;
}

static uint32_t server_live_connections(void) {
  uint32_t n = 0;
  for (HttpServerConnection *c = server_connections; c; c = c->next) n += c->state != HTTP_CLOSED;
  return n;
}

static void server_peer_text(const struct sockaddr_storage *address, socklen_t length, char *peer, size_t size) {
  if (getnameinfo((const struct sockaddr *)address, length, peer, (socklen_t)size, NULL, 0,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    SDL_strlcpy(peer, "???", size);
  }
  if (SDL_strncasecmp(peer, "::ffff:", 7) == 0) memmove(peer, peer + 7, strlen(peer + 7) + 1);
}

// 1 when a connection was accepted (or refused), 0 when the backlog is empty or accept failed.
static int server_accept_one(int listen_fd, uint64_t now) {
  struct sockaddr_storage address;
  socklen_t length = sizeof(address);
  const int fd = accept(listen_fd, (struct sockaddr *)&address, &length);
  if (fd < 0) {
    // ECONNABORTED, EMFILE, ENFILE, ENOBUFS...: a passing condition; keep listening.
    if (!server_would_block(errno) && errno != EINTR) {
      log_limited(&server_accept_log_counter, HTTPSERVER_SUBSYSTEM, LOG_ERROR,
                  "Error in accept(), still listening. (%s)", strerror(errno));
    }
    return 0;
  }
  char peer[64];
  server_peer_text(&address, length, peer, sizeof(peer));
  log_debug(HTTPSERVER_SUBSYSTEM, "New HTTP connection from %s!", peer);
  if (!server_nonblocking(fd)) {
    log_error(HTTPSERVER_SUBSYSTEM, "failed to make socket for %s non-blocking: %s", peer, strerror(errno));
    close(fd);
    return 1;
  }
  if (server_live_connections() >= HTTPSERVER_MAX_CONNECTIONS && !server_make_room()) {
    log_limited(&server_full_log_counter, HTTPSERVER_SUBSYSTEM, LOG_WARN,
                "Too many connections waiting for answers: refusing %s.", peer);
    close(fd);
    return 1;
  }
  HttpServerConnection *c = (HttpServerConnection *)SDL_calloc(1, sizeof(*c));
  if (!c) {
    log_error(HTTPSERVER_SUBSYSTEM, "out of memory setting up new connection for %s", peer);
    close(fd);
    return 1;
  }
  c->fd = fd;
  c->state = HTTP_READING_HEAD;
  c->deadline = now + HTTPSERVER_IDLE_TIMEOUT_MS;
  c->head_deadline = now + HTTPSERVER_HEAD_TIMEOUT_MS;
  SDL_strlcpy(c->peer, peer, sizeof(c->peer));
  c->next = server_connections;
  server_connections = c;
  server_connection_total++;
  return 1;
}

static void server_refuse(HttpServerConnection *c, int code, const char *reason) {
  log_error(HTTPSERVER_SUBSYSTEM, reason, c->peer);
  if (code == 0) {
    server_set_closing(c);
    return;
  }
  server_answer_plain(c, code, code == 403 ? "Forbidden.\n" : code == 411 ? "Length required.\n" : "Bad request.\n");
}

// The head and body are in: make the request record, or answer a refusal. The request, or NULL.
static HttpServerRequest *server_complete(HttpServerConnection *c) {
  c->buffer[c->done] = '\0';
  const uint32_t lines = c->scan.head_lines;
  HttpServerRequest *r =
      (HttpServerRequest *)SDL_calloc(1, sizeof(HttpServerRequest) + sizeof(const char *) * (size_t)lines);
  if (!r) {
    log_error(HTTPSERVER_SUBSYSTEM, "Out of memory allocating a HttpServerRequest!");
    server_set_closing(c);
    return NULL;
  }
  HttpSplitHead split;
  if (!http_split_head(c->buffer, &c->scan, (const char **)(r + 1), &split)) {
    SDL_free(r);
    server_refuse(c, 400, "%s sent a bogus request line, dropping.");
    return NULL;
  }
  c->is_head = SDL_strcasecmp(split.method, "HEAD") == 0;
  const char *reason = NULL;
  const int refusal = http_request_policy(split.method, split.uri, split.headers, split.header_count, server_port,
                                          http_peer_is_loopback(c->peer), &reason);
  if (refusal) {
    SDL_free(r);
    server_refuse(c, refusal, reason);
    return NULL;
  }
  c->state = HTTP_WAITING_FOR_RUBY;
  r->handle = server_next_handle++;
  r->peer = c->peer;
  r->method = split.method;
  r->uri = split.uri;
  r->headers = split.headers;
  r->header_count = split.header_count;
  r->body = c->buffer + c->scan.head_end;
  r->body_len = c->scan.content_length;
  r->connection = c;
  r->next_live = server_live;
  server_live = r;
  return r;
}

// After new bytes: the head scan, then completion. The request when it completed.
static HttpServerRequest *server_parse(HttpServerConnection *c) {
  if (c->state == HTTP_READING_HEAD) {
    if (!http_scan_head(c->buffer, c->done, &c->scan)) return NULL;
    if (c->scan.status == HTTP_SCAN_REFUSED) {
      server_refuse(c, c->scan.refusal_code, c->scan.reason);
      return NULL;
    }
    c->state = HTTP_READING_BODY;
  }
  if (c->done < c->scan.expected_total) return NULL;
  return server_complete(c);
}

// Grows the buffer by doubling up to the cap; 0 when it is full or memory ran out (reason logged).
static int server_grow(HttpServerConnection *c) {
  if (c->length >= HTTPSERVER_BUFFER_CAP) {
    log_error(HTTPSERVER_SUBSYSTEM, "%s is sending too much data, dropping.", c->peer);
    return 0;
  }
  uint32_t size = c->length ? c->length * 2 : HTTPSERVER_FIRST_BUFFER;
  if (size > HTTPSERVER_BUFFER_CAP) size = HTTPSERVER_BUFFER_CAP;
  char *grown = (char *)SDL_realloc(c->buffer, size);
  if (!grown) {
    log_error(HTTPSERVER_SUBSYSTEM, "%s out of memory on read, dropping.", c->peer);
    return 0;
  }
  c->buffer = grown;
  c->length = size;
  return 1;
}

static HttpServerRequest *server_read(HttpServerConnection *c, uint64_t now) {
  for (;;) {
    // One byte always stays free for the terminating NUL.
    if (c->length - c->done <= 1 && !server_grow(c)) {
      server_set_closing(c);
      return NULL;
    }
    const ssize_t n = recv(c->fd, c->buffer + c->done, c->length - c->done - 1, 0);
    if (n == 0) {
      log_error(HTTPSERVER_SUBSYSTEM, "%s appears to have dropped us.", c->peer);
      server_set_closing(c);
      return NULL;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!server_would_block(errno)) {
        log_error(HTTPSERVER_SUBSYSTEM, "%s socket read error (%s), dropping.", c->peer, strerror(errno));
        server_set_closing(c);
      } else if (now >= c->deadline || (c->state == HTTP_READING_HEAD && now >= c->head_deadline)) {
        log_error(HTTPSERVER_SUBSYSTEM, "%s appears to have stalled out, dropping.", c->peer);
        server_set_closing(c);
      }
      return NULL;
    }
    log_spam(HTTPSERVER_SUBSYSTEM, "Read %d more bytes from %s.", (int)n, c->peer);
    c->done += (uint32_t)n;
    c->deadline = now + HTTPSERVER_IDLE_TIMEOUT_MS;
    HttpServerRequest *r = server_parse(c);
    if (r || (c->state != HTTP_READING_HEAD && c->state != HTTP_READING_BODY)) return r;
  }
}

static void server_write(HttpServerConnection *c, uint64_t now) {
  while (c->done < c->length) {
    const ssize_t n = send(c->fd, c->buffer + c->done, c->length - c->done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!server_would_block(errno)) {
        log_error(HTTPSERVER_SUBSYSTEM, "%s socket write error (%s), dropping.", c->peer, strerror(errno));
        server_set_closing(c);
      } else if (now >= c->deadline) {
        log_error(HTTPSERVER_SUBSYSTEM, "%s appears to have stalled out, dropping.", c->peer);
        server_set_closing(c);
      }
      return;
    }
    if (n == 0) return;
    log_spam(HTTPSERVER_SUBSYSTEM, "Wrote %d more bytes to %s.", (int)n, c->peer);
    c->done += (uint32_t)n;
    c->deadline = now + HTTPSERVER_IDLE_TIMEOUT_MS;
  }
  log_spam(HTTPSERVER_SUBSYSTEM, "We've written the whole response to %s! Moving to close.", c->peer);
  // Our half is done; the client sees the end of the answer before the socket goes.
  shutdown(c->fd, SHUT_WR);
  server_set_closing(c);
}

static void server_free_connection(HttpServerConnection *c) {
  log_spam(HTTPSERVER_SUBSYSTEM, "%s cleaned up.", c->peer);
  SDL_free(c->buffer);
  SDL_free(c);
  server_connection_total--;
}

HttpServerRequest *httpserver_tick(void) {
  const uint64_t now = SDL_GetTicks64();
  for (int i = 0; i < HTTPSERVER_MAX_LISTEN; i++) {
    if (server_listen[i] < 0) continue;
    for (int n = 0; n < HTTPSERVER_ACCEPTS_PER_TICK && server_accept_one(server_listen[i], now); n++) {
    }
  }
  HttpServerRequest *completed = NULL;
  HttpServerConnection **link = &server_connections;
  while (*link) {
    HttpServerConnection *c = *link;
    if (c->state == HTTP_READING_HEAD || c->state == HTTP_READING_BODY) {
      HttpServerRequest *r = server_read(c, now);
      if (r) {
        r->next = completed;
        completed = r;
      }
    }
    if (c->state == HTTP_WRITING) server_write(c, now);
    if (c->state == HTTP_CLOSING) server_close_now(c);
    if (c->state == HTTP_CLOSED) {
      *link = c->next;
      server_free_connection(c);
      continue;
    }
    link = &c->next;
  }
  return completed;
}

void httpserver_send_response(HttpServerConnection *c, int code, const char *const *headers, uint32_t count,
                              const char *body, uint32_t body_len) {
  if (!c || c->state != HTTP_WAITING_FOR_RUBY) return;
  char *response = NULL;
  uint32_t length = 0;
  if (!http_build_response(code, headers, count, body, body_len, (int)c->is_head, HALVANE_GIT_HASH, &response,
                           &length)) {
    log_error(HTTPSERVER_SUBSYSTEM, "Out of memory allocating response buffer!");
    server_set_closing(c);
    return;
  }
  SDL_free(c->buffer);
  c->buffer = response;
  c->length = length;
  c->done = 0;
  const uint64_t now = SDL_GetTicks64();
  c->deadline = now + HTTPSERVER_IDLE_TIMEOUT_MS;
  c->state = HTTP_WRITING;
  // Most answers fit the socket's buffer: they leave now instead of a step later.
  server_write(c, now);
}

static void server_unlink_live(HttpServerRequest *request) {
  for (HttpServerRequest **link = &server_live; *link; link = &(*link)->next_live) {
    if (*link == request) {
      *link = request->next_live;
      return;
    }
  }
}

HttpServerRequest *httpserver_find_request(uint64_t handle) {
  for (HttpServerRequest *r = server_live; r; r = r->next_live) {
    if (r->handle == handle) return r;
  }
  return NULL;
}

void httpserver_respond(HttpServerRequest *request, int code, const char *const *headers, uint32_t count,
                        const char *body, uint32_t body_len) {
  if (!request) return;
  server_unlink_live(request);
  httpserver_send_response(request->connection, code, headers, count, body, body_len);
  SDL_free(request);
}

static const char server_goodbye[] = "This server is shutting down, sorry.\n";
static const char *const server_goodbye_headers[] = {"Content-Type: text/plain; charset=utf-8"};

static void server_say_goodbye(HttpServerRequest *r) {
  httpserver_respond(r, 503, server_goodbye_headers, 1, server_goodbye, sizeof(server_goodbye) - 1);
}

void httpserver_quit(void) {
  if (!server_initialised) return;
  for (int i = 0; i < HTTPSERVER_MAX_LISTEN; i++) {
    if (server_listen[i] >= 0) close(server_listen[i]);
    server_listen[i] = -1;
  }
  const uint64_t start = SDL_GetTicks64();
  while (server_connections) {
    for (HttpServerRequest *r = httpserver_tick(); r;) {
      HttpServerRequest *next = r->next;
      server_say_goodbye(r);
      r = next;
    }
    while (server_live) server_say_goodbye(server_live);
    if (SDL_GetTicks64() - start >= 300) break;
    SDL_Delay(10);
  }
  while (server_live) {
    HttpServerRequest *r = server_live;
    server_live = r->next_live;
    SDL_free(r);
  }
  while (server_connections) {
    HttpServerConnection *c = server_connections;
    server_connections = c->next;
    server_close_now(c);
    server_free_connection(c);
  }
  server_initialised = 0;
  server_port = 0;
}
