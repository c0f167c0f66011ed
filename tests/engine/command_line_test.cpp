// The host's reading of the command line (the cvars it sets, the game
// directory, the production switch) and the joined form the Ruby layer gets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/command_line.h"
#include "render/render_context.h"
#include "services/cvar.h"
#include "tests/engine/sdl_log_capture.h"

namespace {

class NativeCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    cvar_init();
    ASSERT_TRUE(register_renderer_cvars());
  }
  void TearDown() override { cvar_quit(); }

  CommandLineOptions read(std::vector<std::string> args) {
    storage_ = std::move(args);
    storage_.insert(storage_.begin(), "halvane");
    std::vector<char *> argv;
    for (std::string &arg : storage_) argv.push_back(arg.data());
    CommandLineOptions options;
    command_line_read((int)argv.size(), argv.data(), &options);
    return options;
  }
  std::string game_dir(const CommandLineOptions &options) {
    return options.game_directory ? options.game_directory : "(none)";
  }

  std::vector<std::string> storage_;
};

struct Case {
  std::vector<std::string> args;
  std::string game_dir;
  int fullscreen;
  int headless;
  int production;
};

TEST_F(NativeCommandLine, OptionsGameDirectoryAndProductionByTable) {
  const Case cases[] = {
      {{}, "(none)", 0, 0, 0},
      {{"mygame"}, "mygame", 0, 0, 0},
      {{"first", "second"}, "first", 0, 0, 0},
      {{"-fullscreen", "g"}, "g", 1, 0, 0},
      {{"--fullscreen"}, "(none)", 1, 0, 0},
      {{"---fullscreen"}, "(none)", 1, 0, 0},
      {{"--fullscreen", "--windowed"}, "(none)", 0, 0, 0},
      {{"-", "g"}, "g", 0, 0, 0},
      {{"-psn_0_12345", "g"}, "g", 0, 0, 0},
      {{"-psnanything"}, "(none)", 0, 0, 0},
      {{"--no-tick"}, "(none)", 0, 1, 0},
      {{"--test", "dir"}, "dir", 0, 1, 0},
      {{"--production"}, "(none)", 0, 0, 1},
      // An option the host does not know is skipped alone: its value becomes the game directory.
      {{"--speed", "2", "game"}, "2", 0, 0, 0},
      {{"game", "--speed", "2"}, "game", 0, 0, 0},
      // "set" takes the next two arguments, whatever they look like.
      {{"--set", "renderer.fullscreen", "true", "g"}, "g", 1, 0, 0},
      {{"--set", "some.cvar", "--fullscreen", "g"}, "g", 0, 0, 0},
      {{"--set", "x", "--production"}, "(none)", 0, 0, 0},
      // Too few left for "set": reading stops there.
      {{"--set", "renderer.fullscreen", "true", "g", "--set", "x"}, "g", 1, 0, 0},
      {{"g", "--set", "renderer.fullscreen"}, "g", 0, 0, 0},
      {{"--set", "--fullscreen"}, "(none)", 0, 0, 0},
      {{"--set"}, "(none)", 0, 0, 0},
  };
  for (const Case &c : cases) {
    cvar_set("renderer.fullscreen", "false");
    cvar_set("renderer.start_headless", "false");
    std::string joined;
    for (const std::string &arg : c.args) joined += arg + " ";
    const CommandLineOptions options = read(c.args);
    EXPECT_EQ(game_dir(options), c.game_dir) << joined;
    EXPECT_EQ((int)renderer_cvars()->fullscreen, c.fullscreen) << joined;
    EXPECT_EQ((int)renderer_cvars()->start_headless, c.headless) << joined;
    EXPECT_EQ(options.production, c.production) << joined;
  }
}

TEST_F(NativeCommandLine, SetOfAnUnregisteredCvarWaitsForItsRegistration) {
  read({"--set", "log.level", "spam"});
  char *level = nullptr;
  ASSERT_TRUE(cvar_register_string("log.level", "test", &level, "debug"));
  EXPECT_STREQ(level, "spam");
}

// Joins arguments as the program would receive them.
static std::string join(std::vector<std::string> args, int *dropped, std::vector<std::string> *warnings) {
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  char out[COMMAND_LINE_JOINED_SIZE + 1];
  out[COMMAND_LINE_JOINED_SIZE] = 'X';  // must stay untouched
  SdlLogCapture log;
  *dropped = command_line_join((int)argv.size(), argv.data(), out);
  *warnings = log.lines();
  EXPECT_EQ(out[COMMAND_LINE_JOINED_SIZE], 'X');
  // Everything after the text is NUL, up to the full size.
  const size_t length = strnlen(out, COMMAND_LINE_JOINED_SIZE);
  for (size_t i = length; i < COMMAND_LINE_JOINED_SIZE; i++) EXPECT_EQ(out[i], '\0') << i;
  return std::string(out, length);
}

TEST(JoinedCommandLine, EveryArgumentFollowedByOneSpace) {
  int dropped;
  std::vector<std::string> warnings;
  EXPECT_EQ(join({"./halvane", "mygame", "--speed", "2"}, &dropped, &warnings), "./halvane mygame --speed 2 ");
  EXPECT_EQ(dropped, 0);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(join({}, &dropped, &warnings), "");
}

TEST(JoinedCommandLine, ArgumentsPastTheLimitAreDroppedWithAWarningEach) {
  // Argument k is dropped when the lengths of arguments 0..k plus k exceed 253.
  struct LimitCase {
    size_t first, second;
    bool second_kept;
  };
  const LimitCase cases[] = {
      {100, 152, true},   // 100 + 1 + 152 = 253
      {100, 153, false},  // 254
      {253, 0, false},    // 253 + 1 + 0 = 254: even an empty argument goes
      {252, 0, true},
  };
  for (const LimitCase &c : cases) {
    int dropped;
    std::vector<std::string> warnings;
    const std::string a(c.first, 'a'), b(c.second, 'b');
    const std::string joined = join({a, b, "x"}, &dropped, &warnings);
    if (c.second_kept) {
      EXPECT_EQ(joined.substr(0, a.size() + 1 + b.size() + 1), a + " " + b + " ") << c.first << "/" << c.second;
    } else {
      EXPECT_EQ(joined, a + " ") << c.first << "/" << c.second;
      // Once one is dropped every later one is too, each with its own warning.
      ASSERT_EQ(dropped, 2);
      ASSERT_EQ(warnings.size(), 2u);
      EXPECT_EQ(warnings[0], "WARNING: ARGV is too long. The following argument will not be sent over: " + b + ".");
      EXPECT_EQ(warnings[1], "WARNING: ARGV is too long. The following argument will not be sent over: x.");
    }
  }
}

TEST(JoinedCommandLine, TheFirstArgumentAloneCanBeTooLong) {
  int dropped;
  std::vector<std::string> warnings;
  EXPECT_EQ(join({std::string(254, 'p'), "g"}, &dropped, &warnings), "");
  EXPECT_EQ(dropped, 2);
}

// What the program answers before it starts anything: the exit status and what it printed where.
struct Answered {
  int status;
  std::string out, err;
};

Answered answer(std::vector<std::string> args) {
  args.insert(args.begin(), "halvane");
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  FILE *out = tmpfile(), *err = tmpfile();
  Answered result;
  result.status = command_line_answer((int)argv.size(), argv.data(), out, err);
  auto read_all = [](FILE *f) {
    std::string text;
    rewind(f);
    for (int c; (c = fgetc(f)) != EOF;) text += (char)c;
    fclose(f);
    return text;
  };
  result.out = read_all(out);
  result.err = read_all(err);
  return result;
}

TEST(CommandLineAnswer, HelpAndVersionExitAtOnceWhereverTheyStand) {
  const std::vector<std::string> helps[] = {{"--help"}, {"-h"}, {"-help"}, {"mygame", "--help"}, {"--hlep", "-h"}};
  for (const auto &args : helps) {
    const Answered a = answer(args);
    EXPECT_EQ(a.status, 0) << args[0];
    EXPECT_EQ(a.out.rfind("Usage: halvane", 0), 0u) << a.out;
    EXPECT_EQ(a.err, "");
  }
  const Answered help = answer({"-h"});
  // One line per option, each option the user can give named.
  for (const char *option : {"--help", "--version", "--set NAME VALUE", "--fullscreen", "--windowed", "--production",
                             "--window_scale", "--speed", "--record", "--seed", "--replay", "--eval", "--no-tick",
                             "--test"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  for (const std::vector<std::string> &args : {std::vector<std::string>{"--version"}, {"g", "--speed", "2", "--version"}}) {
    const Answered a = answer(args);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out.rfind("halvane ", 0), 0u) << a.out;
    EXPECT_NE(a.out.find("(git "), std::string::npos) << a.out;
    EXPECT_EQ(a.out.back(), '\n');
  }
}

TEST(CommandLineAnswer, UnknownOptionBeforeTheGameIsNamedWithUsageAndStatus2) {
  const struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--hlep"}, "--hlep"},
      {{"-x", "game"}, "-x"},
      {{"--fulscreen", "game"}, "--fulscreen"},
      // "set" takes the next two whatever they look like; the one after is judged again.
      {{"--set", "log.level", "-1", "--nope", "game"}, "--nope"},
  };
  for (const auto &c : cases) {
    const Answered a = answer(c.args);
    EXPECT_EQ(a.status, 2) << c.named;
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err.rfind("halvane: unknown option '" + c.named + "'\nUsage: halvane", 0), 0u) << a.err;
  }
}

// The script would run and the tests never would, and the run would end 0.
TEST(CommandLineAnswer, EvalWithTestIsRefusedWithUsageAndStatus2) {
  const std::vector<std::string> pairs[] = {
      {"g", "--eval", "x.rb", "--no-tick", "--test", "t.rb"},
      {"g", "--test", "t.rb", "--eval", "x.rb", "--no-tick"},
      {"g", "--eval", "x.rb", "--test", "t.rb"},
      {"--test", "t.rb", "g", "--eval", "x.rb"},
      {"g", "--eval", "--test", "t.rb"},
  };
  for (const auto &args : pairs) {
    const Answered a = answer(args);
    EXPECT_EQ(a.status, 2) << args[1];
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err.rfind("halvane: --eval and --test cannot be used together: run the tests and the script in two "
                          "runs\nUsage: halvane",
                          0),
              0u)
        << a.err;
  }
}

TEST(CommandLineAnswer, EveryOptionTheEngineReadsStartsTheProgram) {
  const std::vector<std::string> starts[] = {
      {},
      {"mygame"},
      {"-", "g"},
      {"-psn_0_12345", "g"},
      {"--fullscreen", "---windowed", "-production", "g"},
      {"--set", "log.level", "-1", "--set", "a", "--b", "g"},
      {"--no-tick", "--test", "t.rb"},
      {"g", "--speed", "-3", "--record", "--seed", "7"},
      {"g", "--replay", "--speed", "2"},
      {"g", "--eval", "e.rb", "--no-tick"},
      {"g", "--window-scale", "2", "--window_position_x", "-1", "--window-position-y", "5"},
      // Before the game directory the Ruby-side options are the host's to skip.
      {"--speed", "2", "g"},
      // After it, options the engine does not use are the game's own.
      {"g", "--bunnies", "300", "--seconds", "1", "-z"},
  };
  for (const auto &args : starts) {
    const Answered a = answer(args);
    EXPECT_EQ(a.status, -1) << (args.empty() ? "(none)" : args[0]) << " " << a.err;
    EXPECT_EQ(a.out + a.err, "");
  }
}

}  // namespace
