// The host's frame loop as a game sees it: start-up time to the game's
// first tick, the simulation step period over 10 s (median and p99 against
// the 16.667 ms target), and the CPU the simulation thread's scheduler uses
// while the game does nothing. Runs the built program (../dist/halvane
// beside this benchmark's folder) on small games written to a scratch
// folder; without a display it runs itself again under xvfb-run.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Uses the realtime clock so that it can be compared with the epoch seconds the game logs through
// Ruby's Time.now.to_f; start-up time subtracts child.started from the first tick's stamp, so both
// must come from the same clock.
double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

std::string self_path() {
  // readlink does not end the text with a NUL, so one byte is kept free for it; a failed lookup
  // yields an empty path.
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "";
  buffer[length] = '\0';
  return buffer;
}

std::string parent_of(const std::string &path) {
  // Without a slash the parent is "."; for example "/a/bench/bench_host_loop" gives "/a/bench",
  // and a second call gives "/a".
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

void write_game(const std::string &dir, const std::string &main_rb) {
  // The results of the mkdir calls are not checked, so a folder that already exists is simply
  // reused.
  mkdir(dir.c_str(), 0700);
  mkdir((dir + "/app").c_str(), 0700);
  mkdir((dir + "/metadata").c_str(), 0700);
  std::ofstream(dir + "/app/main.rb") << main_rb;
  std::ofstream(dir + "/metadata/game_metadata.txt")
      << "devid=bench\ndevtitle=Bench\ngameid=bench\ngametitle=Bench\nversion=1.0\n";
}

// pid -1 or a null out means spawn could not start the program; started is the wall time taken
// just before the fork.
struct Child {
  pid_t pid = -1;
  FILE *out = nullptr;
  double started = 0;
};

Child spawn(const std::string &program, const std::string &dist, const std::string &game) {
  Child child;
  int fds[2];
  if (pipe(fds) != 0) return child;
  child.started = now_seconds();
  child.pid = fork();
  // In the child, stdout goes into the pipe so the parent can read the game's log lines, and
  // stderr goes to /dev/null. The program runs from inside dist, and exit status 127 reports that
  // chdir or exec failed.
  if (child.pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    if (FILE *null = std::fopen("/dev/null", "w")) dup2(fileno(null), 2);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(dist.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), game.c_str(), (char *)nullptr);
    _exit(127);
  }
  // The parent must close its copy of the write end, or getline on the read end would never see
  // end-of-file once the child exits.
  close(fds[1]);
  child.out = fdopen(fds[0], "r");
  return child;
}

int finish(Child &child) {
  // Closes the read end before reaping the child; returns the exit status, or -1 when the child
  // did not exit normally, such as when a signal killed it.
  if (child.out) std::fclose(child.out);
  int status = 0;
  waitpid(child.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// utime + stime in clock ticks of the program's thread with that name; -1 when not found.
long thread_cpu_ticks(pid_t pid, const char *name) {
  // Only the first thread whose comm equals name is counted; with no such thread the result stays
  // -1.
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR *dir = opendir(tasks.c_str());
  if (!dir) return -1;
  long ticks = -1;
  while (dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string base = tasks + "/" + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(base + "/comm"), comm);
    if (comm != name) continue;
    std::string stat;
    std::getline(std::ifstream(base + "/stat"), stat);
    // The thread name inside the parentheses may itself contain spaces or ')', so the search
    // starts after the last ')' and skips ") " to land on the state field.
    const size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream fields(stat.substr(close_paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields from the state (3rd) on; utime and stime are the 14th and 15th.
    for (int index = 3; index <= 15 && fields >> field; index++) {
      if (index == 14) utime = std::atol(field.c_str());
      if (index == 15) stime = std::atol(field.c_str());
    }
    ticks = utime + stime;
    break;
  }
  closedir(dir);
  return ticks;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  // Nearest rank after rounding: with 600 periods and p 0.99, the index is 0.99 * 599 + 0.5 =
  // 593.51, which becomes 593.
  const size_t index = std::min(values.size() - 1, (size_t)(p * (double)(values.size() - 1) + 0.5));
  return values[index];
}

// Every tick logs its number and Ruby's clock; quits after 11 s of ticks.
const char kTimingGame[] =
    "def tick args\n"
    "  $tarvik.log_info(\"bench tick #{args.state.tick_count} #{'%.6f' % Time.now.to_f}\")\n"
    "  $tarvik.request_quit if args.state.tick_count == 660\n"
    "end\n";

// Does nothing but mark the start and end of its 10 s.
const char kIdleGame[] =
    "def tick args\n"
    "  $tarvik.log_info('bench idle start') if args.state.tick_count == 60\n"
    "  $tarvik.log_info('bench idle end') if args.state.tick_count == 660\n"
    "  $tarvik.request_quit if args.state.tick_count == 661\n"
    "end\n";

void timing_run(const std::string &program, const std::string &dist, const std::string &game) {
  Child child = spawn(program, dist, game);
  if (!child.out) {
    std::printf("could not start %s\n", program.c_str());
    return;
  }
  std::vector<double> stamps;  // by tick number
  char *line = nullptr;
  size_t capacity = 0;
  // Log lines may carry a prefix, so the marker is searched for anywhere in the line. Ticks are
  // stored by number, and ticks that never arrive stay 0.
  while (getline(&line, &capacity, child.out) > 0) {
    const char *found = std::strstr(line, "bench tick ");
    if (!found) continue;
    long tick = 0;
    double stamp = 0;
    if (std::sscanf(found, "bench tick %ld %lf", &tick, &stamp) != 2 || tick < 0) continue;
    if ((size_t)tick >= stamps.size()) stamps.resize((size_t)tick + 1, 0.0);
    stamps[(size_t)tick] = stamp;
  }
  std::free(line);
  const int status = finish(child);
  // The game quits at tick 660, so a full run fills ticks 0 to 660, which is 661 stamps.
  if (stamps.size() < 661 || stamps[0] == 0) {
    std::printf("timing run ended early (exit status %d, %zu ticks seen)\n", status, stamps.size());
    return;
  }
  std::printf("start-up to the first game tick: %.1f ms\n", (stamps[0] - child.started) * 1000.0);
  std::vector<double> periods;
  // The first 60 ticks are left out as warm-up, giving at most 600 periods; a pair is skipped when
  // either of its stamps is missing.
  for (size_t tick = 61; tick <= 660; tick++) {
    if (stamps[tick] > 0 && stamps[tick - 1] > 0) periods.push_back((stamps[tick] - stamps[tick - 1]) * 1000.0);
  }
  std::printf("game tick period over ticks 60..660 (%zu periods): median %.3f ms, p99 %.3f ms, max %.3f ms "
              "(target 16.667 ms)\n",
              periods.size(), percentile(periods, 0.5), percentile(periods, 0.99),
              *std::max_element(periods.begin(), periods.end()));
}

void idle_run(const std::string &program, const std::string &dist, const std::string &game) {
  Child child = spawn(program, dist, game);
  if (!child.out) return;
  // CPU use is thread ticks / hz / wall seconds; for example, 50 ticks at hz 100 over 10 s is 5 %
  // of one core.
  const long hz = sysconf(_SC_CLK_TCK);
  long sim_start = -1, main_start = -1, sim_end = -1, main_end = -1;
  double t_start = 0, t_end = 0;
  char *line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, child.out) > 0) {
    if (std::strstr(line, "bench idle start")) {
      // Samples are taken when the marker line arrives through the pipe, so the window starts
      // slightly after the game logs it.
      sim_start = thread_cpu_ticks(child.pid, "simulation");
      main_start = thread_cpu_ticks(child.pid, "halvane");
      t_start = now_seconds();
    } else if (std::strstr(line, "bench idle end")) {
      sim_end = thread_cpu_ticks(child.pid, "simulation");
      main_end = thread_cpu_ticks(child.pid, "halvane");
      t_end = now_seconds();
    }
  }
  std::free(line);
  finish(child);
  if (sim_start < 0 || sim_end < 0 || t_end <= t_start) {
    std::printf("idle run ended early\n");
    return;
  }
  const double wall = t_end - t_start;
  std::printf("idle game over %.1f s: simulation thread %.1f %% of one core, main (render) thread %.1f %%\n", wall,
              100.0 * (double)(sim_end - sim_start) / (double)hz / wall,
              100.0 * (double)(main_end - main_start) / (double)hz / wall);
}

}  // namespace

int main(int argc, char **argv) {
  const std::string self = self_path();
  const char *display = std::getenv("DISPLAY");
  // A second argument marks the run under xvfb-run and stops it from starting itself again. execlp
  // returns only when it fails, so the message below is printed only then.
  if ((!display || !*display) && argc < 2) {
    // Once more under a virtual display; the extra argument marks the second run.
    execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x720x24 -nolisten tcp", self.c_str(), "again",
           (char *)nullptr);
    std::printf("no display and no xvfb-run: nothing measured\n");
    return 0;
  }
  (void)argv;
  // The program is looked for in dist, a folder beside the one that holds this benchmark.
  const std::string dist = parent_of(parent_of(self)) + "/dist";
  const std::string program = dist + "/halvane";
  if (access(program.c_str(), X_OK) != 0) {
    std::printf("%s is not built: nothing measured\n", program.c_str());
    return 0;
  }
  char scratch[] = "/tmp/hvbench.XXXXXX";
  // mkdtemp replaces the XXXXXX in scratch in place, so scratch then names the new folder.
  if (!mkdtemp(scratch)) return 1;
  const std::string timing_game = std::string(scratch) + "/timing";
  const std::string idle_game = std::string(scratch) + "/idle";
  write_game(timing_game, kTimingGame);
  write_game(idle_game, kIdleGame);

  // The two runs happen one after the other, each waiting for its game to exit before the next
  // starts.
  timing_run(program, dist, timing_game);
  idle_run(program, dist, idle_game);

  // The path is quoted for the shell; mkdtemp's name holds no quote characters.
  const std::string cleanup = std::string("rm -rf '") + scratch + "'";
  if (std::system(cleanup.c_str()) != 0) std::printf("could not remove %s\n", scratch);
  return 0;
}
