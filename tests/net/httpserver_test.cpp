// The development server over real loopback sockets: this test is both
// client and server, ticking the server by hand. Each case has a port of its
// own so parallel runs never meet.
#include "net/httpserver.h"

#include "net/network_address.h"
#include "services/cvar.h"
#include "services/log.h"
#include "tests/services/log_capture.h"

#include <SDL.h>
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// 127.0.0.1 or ::1 at port; the address's length.
socklen_t loopback_address(int family, uint32_t port, sockaddr_storage *out) {
  *out = sockaddr_storage{};
  if (family == AF_INET) {
    sockaddr_in *address = (sockaddr_in *)out;
    address->sin_family = AF_INET;
    address->sin_port = htons((uint16_t)port);
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sizeof(*address);
  }
  sockaddr_in6 *address = (sockaddr_in6 *)out;
  address->sin6_family = AF_INET6;
  address->sin6_port = htons((uint16_t)port);
  address->sin6_addr = in6addr_loopback;
  return sizeof(*address);
}

class HttpServerTest : public ::testing::Test {
 protected:
  // Any free port: runs in other folders may be testing at the same time.
  void start() {
    ASSERT_TRUE(httpserver_init(0));
    port_ = httpserver_port();
    ASSERT_NE(0u, port_);
  }
  std::string host_line(const char *name) const { return "Host: " + std::string(name) + ":" + std::to_string(port_); }
  void TearDown() override {
    httpserver_quit();
    for (int fd : clients_) close(fd);
  }

  int connect_client(int family = AF_INET) {
    int fd = socket(family, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    sockaddr_storage address;
    const socklen_t length = loopback_address(family, port_, &address);
    EXPECT_EQ(0, connect(fd, (sockaddr *)&address, length)) << strerror(errno);
    clients_.push_back(fd);
    return fd;
  }

  static void send_all(int fd, const std::string &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      ASSERT_GT(n, 0) << strerror(errno);
      sent += (size_t)n;
    }
  }

  // Ticks until a request completes (or max_ticks pass); the requests, newest first.
  static std::vector<HttpServerRequest *> tick_for_requests(int max_ticks = 200) {
    std::vector<HttpServerRequest *> found;
    for (int i = 0; i < max_ticks && found.empty(); i++) {
      for (HttpServerRequest *r = httpserver_tick(); r; r = r->next) found.push_back(r);
      if (found.empty()) SDL_Delay(2);
    }
    return found;
  }

  // Reads until the server closes, ticking it meanwhile.
  static std::string read_answer(int fd, int max_ticks = 500) {
    std::string text;
    char chunk[65536];
    for (int i = 0; i < max_ticks; i++) {
      httpserver_tick();
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
      if (n <= 0) break;
      text.append(chunk, (size_t)n);
    }
    return text;
  }

  static std::string status_line(const std::string &answer) { return answer.substr(0, answer.find("\r\n")); }

  uint32_t port_ = 0;
  std::vector<int> clients_;
};

TEST_F(HttpServerTest, RequestReachesRubyFieldsAndIsAnsweredOnce) {
  start();
  int fd = connect_client();
  send_all(fd, "POST /echo?x=1 HTTP/1.0\r\n" + host_line("127.0.0.1") + "\r\nX-Two:  spaced \r\nContent-Length: 5\r\n\r\nhello");
  std::vector<HttpServerRequest *> requests = tick_for_requests();
  ASSERT_EQ(1u, requests.size());
  HttpServerRequest *r = requests[0];
  EXPECT_STREQ("127.0.0.1", r->peer);
  EXPECT_STREQ("POST", r->method);
  EXPECT_STREQ("/echo?x=1", r->uri);
  ASSERT_EQ(3u, r->header_count);
  EXPECT_STREQ("X-Two:  spaced ", r->headers[1]);
  EXPECT_EQ(std::string("hello"), std::string(r->body, r->body_len));
  const uint64_t handle = r->handle;
  EXPECT_EQ(r, httpserver_find_request(handle));
  HttpServerConnection *connection = r->connection;
  const char *headers[] = {"Content-Type: text/plain"};
  httpserver_respond(r, 201, headers, 1, "made", 4);
  EXPECT_EQ(nullptr, httpserver_find_request(handle)) << "an answered request is no longer live";
  // A second answer on the same connection is ignored: the first is what the client reads.
  httpserver_send_response(connection, 500, headers, 1, "again", 5);
  const std::string answer = read_answer(fd);
  EXPECT_EQ("HTTP/1.0 201 happy face", status_line(answer));
  EXPECT_EQ("made", answer.substr(answer.size() - 4));
  EXPECT_EQ(std::string::npos, answer.find("again"));
}

TEST_F(HttpServerTest, IpV6ClientAndHeadRequest) {
  start();
  int fd = connect_client(AF_INET6);
  send_all(fd, "HEAD / HTTP/1.0\r\n\r\n");
  std::vector<HttpServerRequest *> requests = tick_for_requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_STREQ("::1", requests[0]->peer);
  httpserver_respond(requests[0], 200, nullptr, 0, std::string(1000, 'x').c_str(), 1000);
  const std::string answer = read_answer(fd);
  EXPECT_NE(std::string::npos, answer.find("Content-Length: 1000\r\n"));
  EXPECT_EQ("\r\n\r\n", answer.substr(answer.size() - 4)) << "a HEAD answer carries no body";
}

TEST_F(HttpServerTest, RefusalsAreAnsweredWithoutRuby) {
  start();
  const struct {
    std::string request;
    std::string status;  // empty: closed without an answer
  } cases[] = {
      {std::string("GET /\0x HTTP/1.0\r\n\r\n", 20), "HTTP/1.0 400 sad face"},
      {"\r\n\r\n", "HTTP/1.0 400 sad face"},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.0 411 sad face"},
      {"GET / HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.0 400 sad face"},
      {"GET / HTTP/1.0\r\n" + host_line("rebind.example") + "\r\n\r\n", "HTTP/1.0 403 sad face"},
      {"POST /pelk/log/ HTTP/1.0\r\nOrigin: http://evil.example\r\nContent-Length: 2\r\n\r\nhi",
       "HTTP/1.0 403 sad face"},
      {"POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx", ""},
      {"POST / HTTP/1.0\r\nContent-Length: -5\r\n\r\n", ""},
      {"POST / HTTP/1.0\r\nContent-Length: 524289\r\n\r\n", ""},
  };
  for (const auto &c : cases) {
    int fd = connect_client();
    send_all(fd, c.request);
    std::string answer;
    for (int i = 0; i < 300; i++) {
      ASSERT_EQ(nullptr, httpserver_tick()) << "a refused request never reaches Ruby";
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 2) <= 0) continue;
      char chunk[4096];
      ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
      if (n <= 0) break;
      answer.append(chunk, (size_t)n);
    }
    if (c.status.empty()) {
      EXPECT_EQ("", answer) << c.request;
    } else {
      EXPECT_EQ(c.status, status_line(answer)) << c.request;
    }
  }
}

// A 400 KiB body arrives within a few steps: the server reads until the socket is empty.
TEST_F(HttpServerTest, LargePostIsReadInFewSteps) {
  start();
  int fd = connect_client();
  const std::string body(400 * 1024, 'b');
  std::string request = "POST /big HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  // The sender runs alongside, as a real client would.
  std::pair<int, std::string *> job(fd, &request);
  SDL_Thread *sender = SDL_CreateThread(
      [](void *data) -> int {
        std::pair<int, std::string *> *job = (std::pair<int, std::string *> *)data;
        send_all(job->first, *job->second);
        return 0;
      },
      "sender", &job);
  int steps = 0;
  std::vector<HttpServerRequest *> requests;
  for (; steps < 400 && requests.empty(); steps++) {
    for (HttpServerRequest *r = httpserver_tick(); r; r = r->next) requests.push_back(r);
    SDL_Delay(1);
  }
  SDL_WaitThread(sender, nullptr);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(body.size(), requests[0]->body_len);
  EXPECT_LT(steps, 100) << "reading was held to a trickle";
  httpserver_respond(requests[0], 200, nullptr, 0, "ok", 2);
}

// A client that goes away while a 4 MB answer is being written: the server
// logs, frees the connection and keeps serving (a SIGPIPE would end this test).
TEST_F(HttpServerTest, ClientResetMidResponse) {
  start();
  int fd = connect_client();
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  send_all(fd, "GET /big HTTP/1.0\r\n\r\n");
  std::vector<HttpServerRequest *> requests = tick_for_requests();
  ASSERT_EQ(1u, requests.size());
  const std::string big(4 * 1024 * 1024, 'z');
  httpserver_respond(requests[0], 200, nullptr, 0, big.data(), (uint32_t)big.size());
  httpserver_tick();
  char chunk[1024];
  ASSERT_GT(recv(fd, chunk, sizeof(chunk), 0), 0);
  linger hard = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
  close(fd);
  clients_.clear();
  for (int i = 0; i < 200 && httpserver_connection_count() > 0; i++) {
    httpserver_tick();
    SDL_Delay(2);
  }
  EXPECT_EQ(0u, httpserver_connection_count());
  // Still serving.
  int next = connect_client();
  send_all(next, "GET /hello HTTP/1.0\r\n\r\n");
  requests = tick_for_requests();
  ASSERT_EQ(1u, requests.size());
  httpserver_respond(requests[0], 200, nullptr, 0, "hello", 5);
  EXPECT_EQ("HTTP/1.0 200 happy face", status_line(read_answer(next)));
}

// After a connection is closed its descriptor number may be reused at once;
// the server must never close it a second time.
TEST_F(HttpServerTest, SocketIsClosedOnce) {
  start();
  int fd = connect_client();
  send_all(fd, "GET / HTTP/1.0\r\n\r\n");
  std::vector<HttpServerRequest *> requests = tick_for_requests();
  ASSERT_EQ(1u, requests.size());
  httpserver_respond(requests[0], 200, nullptr, 0, "x", 1);
  read_answer(fd);
  for (int i = 0; i < 50 && httpserver_connection_count() > 0; i++) httpserver_tick();
  ASSERT_EQ(0u, httpserver_connection_count());
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  for (int i = 0; i < 20; i++) httpserver_tick();
  EXPECT_NE(-1, fcntl(pipe_fds[0], F_GETFD)) << "a reused descriptor was closed by the server";
  EXPECT_NE(-1, fcntl(pipe_fds[1], F_GETFD));
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// A full house of idle sockets does not lock out a real client: the oldest
// one still reading its head makes room.
TEST_F(HttpServerTest, OldestIdleConnectionIsEvictedWhenFull) {
  start();
  std::vector<int> idle;
  for (uint32_t i = 0; i < HTTPSERVER_MAX_CONNECTIONS; i++) {
    idle.push_back(connect_client());
    if (i % 8 == 7) httpserver_tick();
  }
  for (int i = 0; i < 10; i++) httpserver_tick();
  EXPECT_EQ(HTTPSERVER_MAX_CONNECTIONS, httpserver_connection_count());
  int fd = connect_client();
  send_all(fd, "GET /hello HTTP/1.0\r\n\r\n");
  std::vector<HttpServerRequest *> requests = tick_for_requests();
  ASSERT_EQ(1u, requests.size());
  httpserver_respond(requests[0], 200, nullptr, 0, "hi", 2);
  EXPECT_EQ("HTTP/1.0 200 happy face", status_line(read_answer(fd)));
  char byte;
  EXPECT_EQ(0, recv(idle[0], &byte, 1, MSG_DONTWAIT)) << "the oldest idle client was dropped";
  EXPECT_EQ(-1, recv(idle.back(), &byte, 1, MSG_DONTWAIT)) << "a newer idle client is still open";
}

TEST_F(HttpServerTest, QuitAnswersWaitingRequestsWith503) {
  start();
  int fd = connect_client();
  send_all(fd, "GET /slow HTTP/1.0\r\n\r\n");
  ASSERT_EQ(1u, tick_for_requests().size());
  httpserver_quit();
  std::string answer;
  char chunk[4096];
  ssize_t n;
  while ((n = recv(fd, chunk, sizeof(chunk), 0)) > 0) answer.append(chunk, (size_t)n);
  EXPECT_EQ("HTTP/1.0 503 sad face", status_line(answer));
  EXPECT_NE(std::string::npos, answer.find("This server is shutting down, sorry.\n"));
  EXPECT_EQ(0u, httpserver_connection_count());
}

TEST_F(HttpServerTest, ListensOnLoopbackOnly) {
  start();
  // The same port on every interface is still free: only 127.0.0.1 and ::1 are taken.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons((uint16_t)port_);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  EXPECT_NE(0, bind(fd, (sockaddr *)&address, sizeof(address))) << "wildcard bind must collide with 127.0.0.1";
  close(fd);
  int any = socket(AF_INET, SOCK_STREAM, 0);
  address.sin_addr.s_addr = inet_addr("127.0.0.2");
  EXPECT_EQ(0, bind(any, (sockaddr *)&address, sizeof(address))) << "127.0.0.2 is not taken";
  close(any);
}

}  // namespace

namespace {

// Open to every interface: one dual-stack socket, where IPv4 clients show as
// plain IPv4 addresses. A loopback client still may not name another host
// (peers elsewhere are held to the hot-load routes, see http_parser_test).
TEST_F(HttpServerTest, BindAllShowsPlainIpv4PeersAndKeepsTheHostCheck) {
  ASSERT_TRUE(cvar_init());
  ASSERT_TRUE(httpserver_register_cvars());
  ASSERT_TRUE(cvar_set("httpserver.bind_all", "true"));
  start();
  int rebound = connect_client();
  send_all(rebound, "GET /hello HTTP/1.0\r\n" + host_line("devbox.lan") + "\r\n\r\n");
  EXPECT_EQ("HTTP/1.0 403 sad face", status_line(read_answer(rebound)));
  int fd = connect_client();
  send_all(fd, "GET /hello HTTP/1.0\r\n" + host_line("localhost") + "\r\n\r\n");
  std::vector<HttpServerRequest *> requests = tick_for_requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_STREQ("127.0.0.1", requests[0]->peer);
  httpserver_respond(requests[0], 200, nullptr, 0, "hi", 2);
  EXPECT_EQ("HTTP/1.0 200 happy face", status_line(read_answer(fd)));
  httpserver_quit();
  cvar_set("httpserver.bind_all", "false");
  cvar_quit();
}

TEST(NetworkAddress, NeverLoopbackAndBoundedByTheBuffer) {
  char small[2];
  EXPECT_FALSE(network_get_local_address(small, 0));
  EXPECT_FALSE(network_get_local_address(small, sizeof(small))) << "no address fits in two bytes";
  char address[64];
  if (network_get_local_address(address, sizeof(address))) {
    EXPECT_STRNE("127.0.0.1", address);
    EXPECT_STRNE("::1", address);
    EXPECT_LT(strlen(address), sizeof(address));
  }
}

}  // namespace

namespace {

// Out of descriptors, accept fails (EMFILE) while a client waits in the
// backlog: the server logs it, keeps listening, and takes the client as soon
// as descriptors are free again.
TEST_F(HttpServerTest, AcceptErrorsKeepTheServerListening) {
  start();
  int fd = connect_client();
  send_all(fd, "GET /after HTTP/1.0\r\n\r\n");
  rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
  rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
  std::vector<int> filler;
  for (int spare; (spare = dup(fd)) >= 0;) filler.push_back(spare);
  for (int i = 0; i < 10; i++) EXPECT_EQ(nullptr, httpserver_tick()) << "nothing can be accepted yet";
  for (int spare : filler) close(spare);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
  std::vector<HttpServerRequest *> requests = tick_for_requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_STREQ("/after", requests[0]->uri);
  httpserver_respond(requests[0], 200, nullptr, 0, "ok", 2);
  EXPECT_EQ("HTTP/1.0 200 happy face", status_line(read_answer(fd)));
}

}  // namespace

namespace {

// A body announced as 5 bytes waits for all 5, however they are split.
TEST_F(HttpServerTest, BodyArrivingInPiecesWaitsForItsLength) {
  start();
  int fd = connect_client();
  send_all(fd, "POST /p HTTP/1.0\nContent-Length: 5\n\nabc");
  for (int i = 0; i < 30; i++) {
    ASSERT_EQ(nullptr, httpserver_tick()) << "complete before the body is";
    SDL_Delay(1);
  }
  send_all(fd, "de");
  std::vector<HttpServerRequest *> requests = tick_for_requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(std::string("abcde"), std::string(requests[0]->body, requests[0]->body_len));
  httpserver_respond(requests[0], 200, nullptr, 0, "", 0);
}

}  // namespace

namespace {

// A listening socket of "another program" on 127.0.0.1 or ::1; -1 when the port is not free there.
int listen_on(int family, uint32_t port) {
  int fd = socket(family, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_storage address;
  const socklen_t length = loopback_address(family, port, &address);
  if (bind(fd, (sockaddr *)&address, length) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Another program holding the port on one or both loopback addresses: each address it holds is
// named in a line of its own, and the server serves on the half it could take, saying which.
TEST_F(HttpServerTest, PortHeldByAnotherProgramIsNamed) {
  struct Case {
    const char *name;
    bool hold_v4, hold_v6;
    const char *listening;  // nullptr: the server must not start
  };
  const Case cases[] = {
      {"both addresses held", true, true, nullptr},
      {"127.0.0.1 held", true, false, "::1 only"},
      {"::1 held", false, true, "127.0.0.1 only"},
  };
  ASSERT_EQ(1, log_init());
  for (const Case &c : cases) {
    // A port free on both addresses, held on both while the case sets up.
    int held[2] = {-1, -1};
    for (int attempt = 0; attempt < 50 && held[1] < 0; attempt++) {
      if (held[0] >= 0) close(held[0]);
      held[0] = listen_on(AF_INET, 0);
      ASSERT_GE(held[0], 0);
      sockaddr_in bound{};
      socklen_t length = sizeof(bound);
      ASSERT_EQ(0, getsockname(held[0], (sockaddr *)&bound, &length));
      port_ = ntohs(bound.sin_port);
      held[1] = listen_on(AF_INET6, port_);
    }
    ASSERT_GE(held[1], 0) << "no port free on both 127.0.0.1 and ::1";
    if (!c.hold_v4) close(held[0]), held[0] = -1;
    if (!c.hold_v6) close(held[1]), held[1] = -1;
    take_log();
    const int started = httpserver_init(port_);
    const std::vector<CapturedLine> lines = take_log();
    const std::string port = std::to_string(port_);
    for (const char *address : {"127.0.0.1", "::1"}) {
      const bool held_here = address[0] == '1' ? c.hold_v4 : c.hold_v6;
      const std::string taken = "Port " + port + " is already in use on " + address +
                                ": another program (another game?) listens there. "
                                "Use --set httpserver.port N to pick another port.";
      EXPECT_EQ(held_here, has_line(lines, LOG_ERROR, "HTTPServer", taken)) << c.name << ": " << address;
    }
    if (!c.listening) {
      EXPECT_EQ(0, started) << c.name;
      EXPECT_EQ(0u, httpserver_port()) << c.name;
      EXPECT_TRUE(has_line(lines, LOG_ERROR, "HTTPServer",
                           "Failed to create a listen socket on any reasonable interface."))
          << c.name;
    } else {
      EXPECT_EQ(1, started) << c.name;
      EXPECT_TRUE(has_line(lines, LOG_INFO, "HTTPServer", "Listening on port " + port + " (" + c.listening + ")."))
          << c.name;
      // The half the server took answers.
      int fd = connect_client(c.hold_v4 ? AF_INET6 : AF_INET);
      send_all(fd, "GET /half HTTP/1.0\r\n\r\n");
      std::vector<HttpServerRequest *> requests = tick_for_requests();
      ASSERT_EQ(1u, requests.size()) << c.name;
      httpserver_respond(requests[0], 200, nullptr, 0, "ok", 2);
      EXPECT_EQ("HTTP/1.0 200 happy face", status_line(read_answer(fd))) << c.name;
    }
    httpserver_quit();
    for (int fd : held) {
      if (fd >= 0) close(fd);
    }
  }
  log_quit();
}

}  // namespace
