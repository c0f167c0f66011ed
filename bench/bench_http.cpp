// The development server's own cost on loopback: requests answered per
// second when its step runs back to back (in the engine it runs 60 times a
// second), and the time from the first byte of a 400 KiB POST to the last
// byte of its answer. Clients are threads doing plain blocking requests.
#include <SDL.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "net/httpserver.h"

static uint32_t bench_port = 0;  // any free port, set at start
static std::atomic<int> bench_stop{0};
static std::atomic<long> bench_done{0};

static int bench_request(const std::string &request, std::string *answer) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons((uint16_t)bench_port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (sockaddr *)&address, sizeof(address)) != 0) {
    close(fd);
    return 0;
  }
  size_t sent = 0;
  while (sent < request.size()) {
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += (size_t)n;
  }
  char chunk[65536];
  ssize_t n;
  while ((n = recv(fd, chunk, sizeof(chunk), 0)) > 0) {
    if (answer) answer->append(chunk, (size_t)n);
  }
  close(fd);
  return 1;
}

static int bench_client(void *) {
  while (!bench_stop.load()) {
    if (bench_request("GET /hello HTTP/1.0\r\nHost: localhost\r\n\r\n", nullptr)) bench_done++;
  }
  return 0;
}

// Answers every request at once, as a game that answers in its tick.
static void bench_serve(void) {
  static const char *const headers[] = {"Content-Type: text/plain"};
  for (HttpServerRequest *r = httpserver_tick(); r;) {
    HttpServerRequest *next = r->next;
    char body[32];
    const int length = SDL_snprintf(body, sizeof(body), "%u bytes\n", (unsigned)r->body_len);
    httpserver_respond(r, 200, headers, 1, body, (uint32_t)length);
    r = next;
  }
}

int main() {
  if (!httpserver_init(0)) return 1;
  bench_port = httpserver_port();
  const int clients = 4;
  SDL_Thread *threads[clients];
  for (int i = 0; i < clients; i++) threads[i] = SDL_CreateThread(bench_client, "client", nullptr);
  const Uint64 start = SDL_GetPerformanceCounter();
  const double seconds = 3.0;
  while ((double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency() < seconds) {
    bench_serve();
  }
  bench_stop = 1;
  // Let the clients finish the requests they are in.
  for (int i = 0; i < 200; i++) {
    bench_serve();
    SDL_Delay(1);
  }
  for (int i = 0; i < clients; i++) SDL_WaitThread(threads[i], nullptr);
  std::printf("http server, steps back to back, %d clients: %.0f requests per second\n", clients,
              (double)bench_done.load() / seconds);

  const std::string body(400 * 1024, 'p');
  const std::string post = "POST /upload HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  double total_ms = 0;
  const int rounds = 20;
  for (int round = 0; round < rounds; round++) {
    std::string answer;
    struct Job {
      const std::string *post;
      std::string *answer;
      std::atomic<int> done;
    } job = {&post, &answer, {0}};
    const Uint64 t0 = SDL_GetPerformanceCounter();
    SDL_Thread *poster = SDL_CreateThread(
        [](void *data) -> int {
          Job *j = (Job *)data;
          bench_request(*j->post, j->answer);
          j->done = 1;
          return 0;
        },
        "poster", &job);
    while (!job.done.load()) bench_serve();
    SDL_WaitThread(poster, nullptr);
    total_ms += (double)(SDL_GetPerformanceCounter() - t0) * 1000.0 / (double)SDL_GetPerformanceFrequency();
    if (answer.find("409600 bytes") == std::string::npos) {
      std::printf("the 400 KiB POST was not answered in full\n");
      return 1;
    }
  }
  std::printf("http server, 400 KiB POST to its answer: %.2f ms (mean of %d)\n", total_ms / rounds, rounds);
  httpserver_quit();
  return 0;
}
