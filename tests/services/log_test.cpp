// The native log: banner, queueing and filtering before and after
// log_ready, line format and colours, log_limited, the log file and its
// failures, shutdown.
#include <gtest/gtest.h>

#include <SDL.h>
#include <physfs.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "services/cvar.h"
#include "services/log.h"
#include "tests/services/log_capture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using Settings = std::vector<std::pair<const char *, const char *>>;

// Standard output of the log goes to a memory stream the test reads back
// (not a file: the write-failure test limits the size of files).
class LogOutput {
 public:
  LogOutput() { open(); }
  // Detaches the stream from the log before closing it, so the log is not left holding a closed
  // FILE.
  ~LogOutput() {
    log_set_output(nullptr);
    fclose(file_);
    free(buffer_);
  }
  // Everything written since the last take.
  std::string take() {
    // Closing the memory stream flushes it and settles buffer_ and size_; only then can they be
    // copied and freed.
    fclose(file_);
    std::string text(buffer_, size_);
    free(buffer_);
    // Reopens an empty stream and hands it to the log again, so output after a take is still
    // captured.
    open();
    return text;
  }

 private:
  void open() {
    buffer_ = nullptr;
    size_ = 0;
    file_ = open_memstream(&buffer_, &size_);
    log_set_output(file_);
  }
  FILE *file_ = nullptr;
  char *buffer_ = nullptr;
  size_t size_ = 0;
};

// Settings become pending values that log_ready's registrations pick up,
// the way the command line's "set" reaches them.
void ready_with(const Settings &settings) {
  for (const auto &setting : settings) ASSERT_EQ(cvar_set(setting.first, setting.second), 1);
  // log_ready runs after every setting, so the cvars it registers find the values already pending.
  ASSERT_EQ(log_ready(), 1);
}

void start() {
  ASSERT_EQ(cvar_init(), 1);
  // stop undoes these two calls in the reverse order.
  ASSERT_EQ(log_init(), 1);
}

void stop() {
  log_quit();
  cvar_quit();
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { stop(); }
  // Gives a test fresh log and cvar state, for cases that must run log_ready again after earlier
  // values were locked.
  void restart() {
    stop();
    start();
  }
  LogOutput out;
};

TEST_F(LogTest, StartWritesTheBanner) {
  // log_init alone queues the three banner lines; no log_ready is needed.
  const auto lines = take_log();
  ASSERT_EQ(lines.size(), 3u);
  for (const CapturedLine &line : lines) {
    EXPECT_EQ(line.level, LOG_UNFILTERED);
    EXPECT_EQ(line.subsystem, "Engine");
  }

  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0].text, m,
                               std::regex(R"(Log started at (\d+)/(\d+)/(\d+) (\d+):(\d+):(\d+))")))
      << lines[0].text;
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // The year may be off by one when a run crosses into a new year, so month and seconds get only
  // range checks.
  EXPECT_NEAR(std::stoi(m[1]), local.tm_year + 1900, 1);
  EXPECT_GE(std::stoi(m[2]), 1);
  EXPECT_LE(std::stoi(m[2]), 12);
  EXPECT_LE(std::stoi(m[6]), 59);

  // The build line has either 'unknown' or a 40-digit hexadecimal hash, then a three-letter month,
  // a day padded to two characters, a four-digit year and a time.
  EXPECT_TRUE(std::regex_match(
      lines[1].text, std::regex(R"(This copy of the engine is git hash (unknown|[0-9a-f]{40}), built on )"
                                R"([A-Z][a-z]{2} [ 1-3][0-9] \d{4}, at \d\d:\d\d:\d\d)")))
      << lines[1].text;
  EXPECT_EQ(lines[2].text, std::string("Platform: ") + SDL_GetPlatform());
}

TEST_F(LogTest, EntryIsOneAllocationWithItsTexts) {
  // Empties the banner, so the single written entry is the whole list.
  take_log();
  hvx_log_write("Render", LOG_WARN, "text");
  LogEntry *entry = log_get_entries();
  ASSERT_NE(entry, nullptr);
  // The subsystem string sits right after the LogEntry struct, and the text follows the
  // subsystem's terminating NUL: sizeof("Render") is 7, so text is subsystem + 7.
  EXPECT_EQ(entry->subsystem, (const char *)(entry + 1));
  EXPECT_EQ(entry->text, entry->subsystem + sizeof("Render"));
  EXPECT_STREQ(entry->subsystem, "Render");
  EXPECT_STREQ(entry->text, "text");
  EXPECT_EQ(entry->next, nullptr);
  EXPECT_EQ(log_get_entries(), nullptr);  // detached
  log_free_entries(entry);
}

TEST_F(LogTest, MissingSubsystemAndTextAreNamed) {
  take_log();
  // Null pointers are replaced by placeholder strings, not dropped.
  hvx_log_write(nullptr, LOG_INFO, nullptr);
  const auto lines = take_log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].subsystem, "???");
  EXPECT_EQ(lines[0].text, "(null)");
}

struct FormatCase {
  const char *level_char, *timing, *subsystem;
  const char *line;
};

TEST_F(LogTest, LineFollowsTheFormatCvars) {
  // log.stdout_color is off, so the expected lines carry no escape codes.
  ready_with({{"log.stdout", "true"}, {"log.stdout_color", "false"}});
  take_log();
  out.take();
  // The eight rows cover every combination of the three switches, and each enabled part is
  // followed by one space.
  const FormatCase cases[] = {
      {"true", "true", "true", "- 000012 [Engine] x"},
      {"false", "false", "true", "[Engine] x"},
      {"false", "false", "false", "x"},
      {"true", "false", "false", "- x"},
      {"false", "true", "false", "000012 x"},
      {"true", "true", "false", "- 000012 x"},
      {"false", "true", "true", "000012 [Engine] x"},
      {"true", "false", "true", "- [Engine] x"},
  };
  // Timing 12345 is in milliseconds and prints as 000012 whole seconds. log_publish only writes,
  // so an entry on the stack serves.
  const LogEntry entry = {LOG_INFO, 12345, "Engine", "x", nullptr};
  for (const FormatCase &c : cases) {
    SCOPED_TRACE(std::string("level_char ") + c.level_char + ", timing " + c.timing + ", subsystem " + c.subsystem);
    cvar_set("log.level_char", c.level_char);
    cvar_set("log.timing", c.timing);
    cvar_set("log.subsystem", c.subsystem);
    log_publish(&entry);
    // Each row's output is taken by itself, so it must be exactly that formatted line and its
    // newline.
    EXPECT_EQ(out.take(), std::string(c.line) + "\n");
  }
}

TEST_F(LogTest, TimingIsWholeSecondsInAtLeastSixDigits) {
  ready_with({{"log.stdout", "true"}, {"log.stdout_color", "false"}, {"log.level_char", "false"},
              {"log.subsystem", "false"}});
  out.take();
  // Milliseconds are divided by 1000 and truncated: 999 gives 0, 1000 gives 1, 123456789 gives
  // 123456. The largest uint32_t, 4294967295, gives 4294967, which widens to seven digits instead
  // of being cut.
  const std::pair<uint32_t, const char *> cases[] = {
      {0, "000000 t\n"}, {999, "000000 t\n"}, {1000, "000001 t\n"},
      {123456789, "123456 t\n"}, {4294967295u, "4294967 t\n"},
  };
  for (const auto &c : cases) {
    const LogEntry entry = {LOG_INFO, c.first, "Engine", "t", nullptr};
    log_publish(&entry);
    EXPECT_EQ(out.take(), c.second) << c.first;
  }
}

TEST_F(LogTest, ColourWrapsEachLevelsLine) {
  ready_with({{"log.stdout", "true"}, {"log.stdout_color", "true"}, {"log.timing", "false"}});
  out.take();
  // A coloured line is the level's escape code, the formatted line, then the reset code \033[m
  // before the newline. Unknown level 77 gets the level character '?' with no colour.
  struct {
    uint32_t level;
    const char *written;
  } cases[] = {
      {LOG_SPAM, "\033[90m. [Engine] x\033[m\n"},
      {LOG_DEBUG, "\033[92m? [Engine] x\033[m\n"},
      {LOG_INFO, "\033[97m- [Engine] x\033[m\n"},
      {LOG_WARN, "\033[93m# [Engine] x\033[m\n"},
      {LOG_ERROR, "\033[91m! [Engine] x\033[m\n"},
      {LOG_UNFILTERED, "\033[96m* [Engine] x\033[m\n"},
      {77, "? [Engine] x\n"},  // a level without a colour goes out plain
  };
  for (const auto &c : cases) {
    const LogEntry entry = {c.level, 0, "Engine", "x", nullptr};
    log_publish(&entry);
    EXPECT_EQ(out.take(), c.written) << c.level;
  }

  // Without colour every level is plain.
  cvar_set("log.stdout_color", "false");
  // The change takes effect after log_ready because log.stdout_color stays unlocked.
  const LogEntry warn = {LOG_WARN, 0, "Engine", "x", nullptr};
  log_publish(&warn);
  EXPECT_EQ(out.take(), "# [Engine] x\n");
}

TEST_F(LogTest, StdoutOffWritesNothing) {
  ready_with({{"log.stdout", "false"}});
  out.take();
  // Even an error-level entry is kept off standard output.
  const LogEntry entry = {LOG_ERROR, 0, "Engine", "x", nullptr};
  log_publish(&entry);
  EXPECT_EQ(out.take(), "");
}

TEST_F(LogTest, ThresholdFollowsLogLevel) {
  const uint32_t levels[] = {LOG_SPAM, LOG_DEBUG, LOG_INFO, LOG_WARN, LOG_ERROR, LOG_UNFILTERED};
  // A level passes when it is at or above the threshold; 'nothing' passes none, not even
  // LOG_UNFILTERED.
  const std::map<std::string, std::set<uint32_t>> passing = {
      {"spam", {LOG_SPAM, LOG_DEBUG, LOG_INFO, LOG_WARN, LOG_ERROR, LOG_UNFILTERED}},
      {"debug", {LOG_DEBUG, LOG_INFO, LOG_WARN, LOG_ERROR, LOG_UNFILTERED}},
      {"info", {LOG_INFO, LOG_WARN, LOG_ERROR, LOG_UNFILTERED}},
      {"warn", {LOG_WARN, LOG_ERROR, LOG_UNFILTERED}},
      {"error", {LOG_ERROR, LOG_UNFILTERED}},
      {"unfiltered", {LOG_UNFILTERED}},
      {"nothing", {}},
  };
  for (const auto &row : passing) {
    SCOPED_TRACE(row.first);
    // log.level is locked once log_ready runs, so each row restarts the services to set it again.
    restart();
    ready_with({{"log.level", row.first.c_str()}});
    take_log();
    // Raw writes and the level functions are checked separately, with each level sent once along
    // each path.
    for (uint32_t level : levels) hvx_log_write("Engine", level, "raw");
    for (uint32_t level : levels) {
      // The level functions test the same threshold.
      switch (level) {
        case LOG_SPAM: log_spam("Engine", "formatted"); break;
        case LOG_DEBUG: log_debug("Engine", "formatted"); break;
        case LOG_INFO: log_info("Engine", "formatted"); break;
        case LOG_WARN: log_warn("Engine", "formatted"); break;
        case LOG_ERROR: log_error("Engine", "formatted"); break;
        default: log_unfiltered("Engine", "formatted"); break;
      }
    }
    // Multisets also catch a level that shows up twice; lines are told apart by their text.
    std::multiset<uint32_t> raw, formatted;
    for (const CapturedLine &line : take_log()) (line.text == "raw" ? raw : formatted).insert(line.level);
    const std::multiset<uint32_t> expected(row.second.begin(), row.second.end());
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(formatted, expected);
  }
}

TEST_F(LogTest, UnknownLevelFallsBackToTheDefault) {
  ready_with({{"log.level", "0"}});  // a level's number is no name
  // The complaint itself is queued at LOG_ERROR.
  const auto lines = take_log();
  EXPECT_TRUE(has_line(lines, LOG_ERROR, "Engine",
                       "Cvar log.level value '0' is unknown (try 'spam', 'debug', 'info', 'warn', 'error', "
                       "'unfiltered', or 'nothing'). Defaulting to 'debug'."));
  // The fallback is 'debug', so spam is dropped and debug is kept.
  log_spam("Engine", "dropped");
  log_debug("Engine", "kept");
  EXPECT_EQ(texts_of(take_log()), std::vector<std::string>{"kept"});
}

// The guide quotes the line a mistyped level gets; the quote must be the
// line the program prints, however the guide wraps it.
TEST_F(LogTest, TheGuideQuotesTheUnknownLevelLineAsPrinted) {
  ready_with({{"log.level", "loud"}});
  std::string printed;
  for (const CapturedLine &line : take_log()) {
    // Keeps the error line that names the mistyped value and ignores the other queued lines.
    if (line.level == LOG_ERROR && line.text.find("'loud'") != std::string::npos) printed = line.text;
  }
  ASSERT_FALSE(printed.empty());
  // HV_SOURCE_DIR must point at the source tree; without it the test fails here.
  const char *source = std::getenv("HV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream file(std::string(source) + "/pelk/guides_docs.rb");
  ASSERT_TRUE(file.good());
  const std::string guide((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Runs of spaces and line ends read as one space.
  const auto words = [](const std::string &text) { return std::regex_replace(text, std::regex("\\s+"), " "); };
  // The printed line must appear inside parentheses and double quotes, as a quoted argument in the
  // guide.
  EXPECT_NE(words(guide).find("(\"" + words(printed) + "\")"), std::string::npos) << printed;
}

TEST_F(LogTest, NothingDropsEvenWhatWasQueuedBefore) {
  log_error("Engine", "early error");
  ready_with({{"log.level", "nothing"}});
  EXPECT_TRUE(take_log().empty());  // the banner and the error are gone
  log_unfiltered("Engine", "late");
  // Raw writes bypass the level functions and are dropped as well.
  hvx_log_write("Engine", LOG_UNFILTERED, "late raw");
  EXPECT_TRUE(take_log().empty());
}

TEST_F(LogTest, ProductionDefaultsToInfoAndNoStdout) {
  uint32_t deployment = 0;
  // A deployment switch registered as true before log_ready makes the log choose its production
  // defaults.
  ASSERT_EQ(cvar_register_bool("game_metadata.deployment", "d", &deployment, 1), 1);
  ready_with({});
  EXPECT_STREQ(*(char **)cvar_get("log.level", nullptr, nullptr), "info");
  EXPECT_EQ(*(uint32_t *)cvar_get("log.stdout", nullptr, nullptr), 0u);
  log_debug("Engine", "dropped");
  EXPECT_EQ(take_log().size(), 3u);  // the banner only
}

TEST_F(LogTest, DevelopmentDefaults) {
  // With no deployment cvar the log takes its development defaults, and the file name falls back
  // to hello-SDL.log.
  ready_with({});
  struct {
    const char *name;
    const char *text;
  } strings[] = {{"log.level", "debug"}, {"log.filter_subsystems", ""}, {"log.filename", "hello-SDL.log"}};
  for (const auto &s : strings) EXPECT_STREQ(*(char **)cvar_get(s.name, nullptr, nullptr), s.text) << s.name;
  for (const char *name : {"log.stdout", "log.timing", "log.level_char", "log.subsystem"}) {
    EXPECT_EQ(*(uint32_t *)cvar_get(name, nullptr, nullptr), 1u) << name;
  }
  // Colour defaults to on only when standard output is a terminal.
  EXPECT_EQ(*(uint32_t *)cvar_get("log.stdout_color", nullptr, nullptr), isatty(fileno(stdout)) ? 1u : 0u);
  // Three are locked at once; the format switches stay open.
  for (const char *name : {"log.filename", "log.level", "log.filter_subsystems"}) EXPECT_EQ(cvar_islocked(name), 1);
  for (const char *name : {"log.stdout", "log.timing", "log.level_char", "log.subsystem", "log.stdout_color"}) {
    EXPECT_EQ(cvar_islocked(name), 0);
  }
}

TEST_F(LogTest, PendingSetsReachTheCvarsThatAreLockedAfterwards) {
  // The value was pending before log_ready registered log.level, so it is applied even though the
  // cvar is locked right after.
  ready_with({{"log.level", "warn"}});
  EXPECT_STREQ(*(char **)cvar_get("log.level", nullptr, nullptr), "warn");
  take_log();
  // A locked cvar refuses the set, returns 0 and logs an error instead.
  EXPECT_EQ(cvar_set("log.level", "spam"), 0);
  EXPECT_TRUE(has_line(take_log(), LOG_ERROR, "Engine", "Refusing to set locked cvar 'log.level' to 'spam'"));
}

TEST_F(LogTest, FilteredSubsystemsAreDroppedIgnoringCase) {
  hvx_log_write("Render", LOG_INFO, "queued before ready");
  hvx_log_write("Engine", LOG_INFO, "kept from before ready");
  // Pieces are trimmed, empty ones are skipped and the repeated 'HTTP' does no harm. The queue
  // from before log_ready is filtered too.
  ready_with({{"log.filter_subsystems", " http , Render,,HTTP"}});
  const auto before = texts_of(take_log());
  EXPECT_EQ(std::count(before.begin(), before.end(), "queued before ready"), 0);
  EXPECT_EQ(std::count(before.begin(), before.end(), "kept from before ready"), 1);

  // Matching ignores case but covers the whole name, so 'HTTPServer' and 'Rendering' pass. ' http'
  // also passes, because only the filter pieces are trimmed, not the subsystem.
  for (const char *subsystem : {"HTTP", "http", "render", "RENDER", "Engine", "HTTPServer", "Rendering", " http"}) {
    hvx_log_write(subsystem, LOG_INFO, subsystem);
  }
  // A null subsystem matches no filter and is kept.
  hvx_log_write(nullptr, LOG_INFO, "none");
  EXPECT_EQ(texts_of(take_log()), (std::vector<std::string>{"Engine", "HTTPServer", "Rendering", " http", "none"}));
}

// Each filter list names a subsystem in one way only, so a parse that
// forgot one rule lets that subsystem's message through.
TEST(LogFilterParse, EveryRuleOfTheListIsNeededToMatch) {
  const struct {
    const char *filters;
    const char *subsystem;
  } cases[] = {
      {"Audio ", "Audio"},       // a trailing space is cut
      {"   Audio", "Audio"},     // leading spaces are skipped
      {"x,Audio", "Audio"},      // a later piece
      {",,Audio,", "Audio"},     // empty pieces in between
      {"aUDIO", "Audio"},        // case is ignored
      {"Net , Audio  ", "Audio"},
  };
  for (const auto &c : cases) {
    // This is a plain test, so each case starts and stops the services itself, giving log_ready an
    // unlocked log.filter_subsystems every time.
    start();
    ready_with({{"log.filter_subsystems", c.filters}});
    // Discards the banner so only the two written entries remain.
    log_free_entries(log_get_entries());
    hvx_log_write(c.subsystem, LOG_INFO, "filtered");
    hvx_log_write("Engine", LOG_INFO, "kept");
    LogEntry *entries = log_get_entries();
    std::vector<std::string> texts;
    for (const LogEntry *e = entries; e; e = e->next) texts.push_back(e->text);
    log_free_entries(entries);
    EXPECT_EQ(texts, std::vector<std::string>{"kept"}) << "filters \"" << c.filters << "\"";
    stop();
  }
}

TEST_F(LogTest, RefilterKeepsTheQueueAppendable) {
  // This entry is last in the queue when refiltering removes it.
  hvx_log_write("Render", LOG_INFO, "dropped tail");
  ready_with({{"log.filter_subsystems", "render"}});
  // This checks that the end of the queue moved back to the last surviving banner line, so this
  // entry is still linked in.
  hvx_log_write("Engine", LOG_INFO, "after");
  const auto texts = texts_of(take_log());
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "after");
  EXPECT_EQ(texts.size(), 4u);  // banner and "after"
}

TEST_F(LogTest, MessagesBeforeReadyMeetTheFinalThreshold) {
  take_log();
  log_spam("Engine", "early spam");       // below the start-up threshold: never formatted, never queued
  // At the start-up threshold debug passes and is queued; log_ready then filters it again.
  log_debug("Engine", "early debug");
  hvx_log_write("Engine", LOG_SPAM, "early raw spam");  // queued: nothing is filtered before ready
  // Lowering the final threshold to spam cannot bring back 'early spam', which was never queued.
  ready_with({{"log.level", "spam"}});
  EXPECT_EQ(texts_of(take_log()), (std::vector<std::string>{"early debug", "early raw spam"}));

  restart();
  take_log();
  log_debug("Engine", "early debug");
  // Raising the threshold to info drops the queued debug entry.
  ready_with({{"log.level", "info"}});
  EXPECT_TRUE(take_log().empty());
}

TEST_F(LogTest, LimitedWritesThirtyMessagesThenANoticeThenNothing) {
  ready_with({{"log.level", "spam"}});
  take_log();
  uint32_t counter = 0, other = 0;
  // Calls 1 to 30 log and count up to 30. Call 31 logs the notice instead of 'message 31' and
  // leaves the counter at 30. Call 32 logs nothing.
  for (int i = 1; i <= 31; i++) log_limited(&counter, "HTTP", LOG_WARN, "message %d", i);
  // A separate counter is a separate budget, so this call still logs after the first site is
  // spent.
  log_limited(&other, "HTTP", LOG_WARN, "another site");
  log_limited(&counter, "HTTP", LOG_WARN, "message 32");
  EXPECT_EQ(counter, 30u);
  EXPECT_EQ(other, 1u);

  const auto lines = take_log();
  ASSERT_EQ(lines.size(), 32u);
  for (int i = 0; i < 30; i++) EXPECT_EQ(lines[i].text, "message " + std::to_string(i + 1));
  EXPECT_EQ(lines[30].text, "(Too many logs entries like this, not logging it again.)");
  // 'another site' comes after the notice because it was written later.
  EXPECT_EQ(lines[31].text, "another site");
  for (const CapturedLine &line : lines) {
    EXPECT_EQ(line.level, LOG_WARN);
    EXPECT_EQ(line.subsystem, "HTTP");
  }
}

TEST_F(LogTest, LimitedCountsCallsThatTheThresholdDrops) {
  ready_with({{"log.level", "error"}});
  take_log();
  uint32_t counter = 0;
  // The counter also rises for calls below the threshold, so a hidden site still spends its
  // budget: 29 calls leave 29 and queue nothing.
  for (int i = 0; i < 29; i++) log_limited(&counter, "Engine", LOG_INFO, "quiet");
  EXPECT_EQ(counter, 29u);
  EXPECT_TRUE(take_log().empty());
}

TEST_F(LogTest, QuitPublishesTheQueueAndStopsLogging) {
  ready_with({{"log.stdout", "true"}, {"log.stdout_color", "false"}, {"log.timing", "false"}});
  take_log();
  out.take();
  log_info("Engine", "last words");
  // log_quit publishes the queued entry, then its own unfiltered shutdown line, to standard
  // output.
  log_quit();
  EXPECT_EQ(out.take(), "- [Engine] last words\n* [Engine] Logging shutting down\n");
  log_error("Engine", "after quit");
  hvx_log_write("Engine", LOG_ERROR, "after quit");
  // After log_quit both write paths drop their entries.
  EXPECT_EQ(log_get_entries(), nullptr);
}

TEST(LogUninitialised, DropsEverything) {
  // No start() has run, so there is no log to queue into.
  hvx_log_write("Engine", LOG_ERROR, "nobody listens");
  log_error("Engine", "nobody listens");
  EXPECT_EQ(log_get_entries(), nullptr);
}

TEST_F(LogTest, PublishJobWritesAndFreesTheList) {
  ready_with({{"log.stdout", "true"}, {"log.stdout_color", "false"}, {"log.timing", "false"},
              {"log.level_char", "false"}});
  take_log();
  out.take();
  log_info("Game", "one");
  log_info("Game", "two");
  log_publish_job(log_get_entries());  // the sanitizer build reports a leak if it does not free
  // Entries reach output in queue order.
  EXPECT_EQ(out.take(), "[Game] one\n[Game] two\n");
}

// Each thread writes 250 lines tagged 'thread:index', so the order within each thread can be
// checked.
int log_from_thread(void *data) {
  const int thread = (int)(intptr_t)data;
  for (int i = 0; i < 250; i++) {
    const std::string text = std::to_string(thread) + ":" + std::to_string(i);
    hvx_log_write("Engine", LOG_INFO, text.c_str());
  }
  return 0;
}

TEST_F(LogTest, ThreadsQueueWithoutLosingOrReordering) {
  take_log();
  SDL_Thread *threads[4];
  // The thread index is passed through the void pointer as an integer.
  for (int t = 0; t < 4; t++) threads[t] = SDL_CreateThread(log_from_thread, "logger", (void *)(intptr_t)t);
  for (SDL_Thread *thread : threads) SDL_WaitThread(thread, nullptr);
  int next[4] = {0, 0, 0, 0};
  // Lines from different threads may interleave freely, but each thread's indices must run 0, 1, 2
  // and on with no gap.
  for (const CapturedLine &line : take_log()) {
    const int thread = std::stoi(line.text.substr(0, line.text.find(':')));
    const int i = std::stoi(line.text.substr(line.text.find(':') + 1));
    EXPECT_EQ(i, next[thread]);
    next[thread] = i + 1;
  }
  // A count of 250 for each thread shows that no line was lost.
  for (int count : next) EXPECT_EQ(count, 250);
}

// ---- The log file, through the virtual file system.

class LogFileTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    // Bare log file names are placed under logs, so the directory must exist before the log opens
    // its file.
    ASSERT_NE(PHYSFS_mkdir("logs"), 0);
    start();
  }
  void TearDown() override {
    stop();
    VfsTest::TearDown();
  }
  // Files under the scratch directory, relative paths.
  std::set<std::string> files() const {
    // Collects paths relative to the scratch directory, counting symlinks along with regular
    // files.
    std::set<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file() || entry.is_symlink()) {
        found.insert(std::filesystem::relative(entry.path(), dir.path()).string());
      }
    }
    return found;
  }
  LogOutput out;
};

TEST_F(LogFileTest, FileNameRules) {
  ASSERT_NE(PHYSFS_mkdir("out"), 0);
  // A bare name goes under logs/, while a name with a slash is used as given.
  const std::pair<const char *, const char *> cases[] = {
      {"mine.txt", "logs/mine.txt"},
      {"out/mine.txt", "out/mine.txt"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    // The leftover text shows whether opening the log file truncates it.
    dir.write(c.second, "left from the last run\n");
    // The services restart so log_ready can run again with this case's file name.
    stop();
    start();
    ready_with({{"log.filename", c.first}, {"log.stdout", "false"}, {"log.timing", "false"}});
    log_info("Engine", "hello");
    LogEntry *list = log_get_entries();
    // log_publish writes without freeing, hence the separate free. The list still holds the
    // banner, so its Platform line reaches the file.
    log_publish(list);
    log_free_entries(list);
    stop();  // closes the file
    const std::string text = dir.read(c.second);
    EXPECT_EQ(text.find("left from the last run"), std::string::npos);  // truncated
    EXPECT_NE(text.find("* [Engine] Platform: "), std::string::npos);
    EXPECT_NE(text.find("\n- [Engine] hello\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n* [Engine] Logging shutting down\n"), std::string::npos) << text;
    // Restarting gives the next case's stop, or TearDown, running services to stop.
    start();
  }
}

TEST_F(LogFileTest, EmptyNameWritesNoFile) {
  ready_with({{"log.filename", ""}, {"log.stdout", "false"}});
  log_info("Engine", "hello");
  log_publish_job(log_get_entries());
  // stop closes the log; the start after the check restores the state TearDown expects.
  stop();
  // The logs directory exists but holds no file.
  EXPECT_TRUE(files().empty());
  start();
}

TEST_F(LogFileTest, DefaultNameIsTheGameId) {
  char *gameid = nullptr;
  // A game id registered before log_ready gives the log file its name.
  ASSERT_EQ(cvar_register_string("game_metadata.gameid", "d", &gameid, "mygame"), 1);
  ready_with({{"log.stdout", "false"}});
  stop();
  EXPECT_EQ(files(), std::set<std::string>{"logs/mygame.log"});
  start();

  // stop dropped the registered game id, so this run falls back to hello-SDL.log and the earlier
  // file stays.
  ready_with({{"log.stdout", "false"}});
  stop();
  EXPECT_EQ(files(), (std::set<std::string>{"logs/mygame.log", "logs/hello-SDL.log"}));
  start();
}

TEST_F(LogFileTest, FileThatCannotBeOpenedIsGivenUp) {
  // The 'missing' directory does not exist, so the file cannot be opened.
  ready_with({{"log.filename", "missing/x.txt"}, {"log.stdout", "true"}, {"log.stdout_color", "false"},
              {"log.timing", "false"}});
  const auto lines = take_log();
  ASSERT_GE(lines.size(), 2u);
  // The two failure lines are the last ones queued, after the banner.
  const CapturedLine &failed = lines[lines.size() - 2];
  const CapturedLine &continuing = lines[lines.size() - 1];
  EXPECT_EQ(failed.level, LOG_ERROR);
  EXPECT_EQ(failed.subsystem, "Engine");
  EXPECT_TRUE(std::regex_match(failed.text, std::regex(R"(Failed to open logfile 'missing/x\.txt' \(.+\))")))
      << failed.text;
  // The reason in parentheses must be a real message, not a null string printed as '(null)'.
  EXPECT_EQ(failed.text.find("(null)"), std::string::npos);
  EXPECT_EQ(continuing.level, LOG_ERROR);
  EXPECT_EQ(continuing.text, "Continuing on without log file, hoping this log info is going elsewhere, too.");

  // Standard output goes on.
  out.take();
  log_warn("Engine", "still here");
  log_publish_job(log_get_entries());
  EXPECT_EQ(out.take(), "# [Engine] still here\n");
}

TEST_F(LogFileTest, FileThatCannotBeWrittenIsGivenUp) {
  ready_with({{"log.filename", "full.log"}, {"log.stdout", "true"}, {"log.stdout_color", "false"},
              {"log.timing", "false"}, {"log.level_char", "false"}});
  take_log();
  out.take();
  {
    // Room for exactly the first line.
    FileSizeLimit limit(sizeof("[Engine] first\n") - 1);
    ASSERT_TRUE(limit.ok());
    log_info("Engine", "first");
    log_publish_job(log_get_entries());
    // The first line fits, so no failure is reported yet.
    EXPECT_TRUE(take_log().empty());
    log_info("Engine", "second");
    // This write fails; the report is queued instead of being published by the same job.
    log_publish_job(log_get_entries());
  }
  EXPECT_EQ(out.take(), "[Engine] first\n[Engine] second\n");  // standard output still gets every line

  // The report waits for the next publication, which no longer tries the file.
  const auto lines = take_log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LOG_ERROR);
  EXPECT_EQ(lines[0].subsystem, "Engine");
  // The reason is the PhysicsFS text for an operating system error.
  EXPECT_EQ(lines[0].text, std::string("Failed to write log file! Giving up on further logging to this file. (") +
                               PHYSFS_getErrorByCode(PHYSFS_ERR_OS_ERROR) + ")");
  log_info("Engine", "third");
  log_publish_job(log_get_entries());
  EXPECT_EQ(out.take(), "[Engine] third\n");
  EXPECT_TRUE(take_log().empty());  // no second failure: the file is gone
  // Only the line that fit is in the file.
  EXPECT_EQ(dir.read("logs/full.log"), "[Engine] first\n");
}

// Endless lines (a peer posting to the development server) stop at the
// file's limit with one notice; standard output goes on.
TEST_F(LogFileTest, FileStopsGrowingAtItsLimit) {
  ready_with({{"log.filename", "bounded.log"}, {"log.stdout", "true"}, {"log.stdout_color", "false"},
              {"log.timing", "false"}, {"log.level_char", "false"}});
  take_log();
  out.take();
  // Ten such lines fill the limit of 1000 exactly. The eleventh does not fit, and the notice goes
  // into the file in its place.
  const std::string line = "[Game] " + std::string(92, 'x');  // 100 bytes with its line end
  log_set_file_limit(1000);
  for (int i = 0; i < 25; i++) {
    log_info("Game", "%s", std::string(92, 'x').c_str());
    log_publish_job(log_get_entries());
  }
  // The default limit is restored before any check.
  log_set_file_limit(LOG_FILE_LIMIT);
  std::string expected;
  for (int i = 0; i < 10; i++) expected += line + "\n";
  // In the file the notice has no '[Engine] ' prefix, unlike on standard output.
  expected += "The log file reached its limit of 1000 bytes; later lines go to standard output only.\n";
  EXPECT_EQ(dir.read("logs/bounded.log"), expected);
  const std::string shown = out.take();
  // 25 lines plus the notice.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 26) << "every line and the notice still reach standard output";
  EXPECT_NE(shown.find("[Engine] The log file reached its limit of 1000 bytes"), std::string::npos) << shown;
}

TEST_F(LogFileTest, PhysfsErrorAppendsTheFileSystemsReason) {
  take_log();
  PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
  // The file system's reason is appended in parentheses after the formatted text.
  log_physfs_error("Can't read '%s' (%d)", "a.txt", 3);
  // PhysicsFS has no text for this code, so the reason prints as '(null)'.
  PHYSFS_setErrorCode((PHYSFS_ErrorCode)999);
  log_physfs_error("Unknown");
  const auto lines = take_log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, LOG_ERROR);
  EXPECT_EQ(lines[0].subsystem, "Engine");
  EXPECT_EQ(lines[0].text, std::string("Can't read 'a.txt' (3) (") + PHYSFS_getErrorByCode(PHYSFS_ERR_NOT_FOUND) + ")");
  EXPECT_EQ(lines[1].text, "Unknown ((null))");
}

}  // namespace
