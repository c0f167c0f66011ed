// The end of a step hands the log to a janitor worker while the simulation
// thread goes on, and may set the log.* format switches in its next tick:
// every batch is written with the switches as they stood when the step
// detached it, whatever the game sets while the worker is still writing.
#include "engine/log_drain.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/game_context.h"
#include "services/cvar.h"
#include "services/janitor.h"
#include "services/log.h"

namespace {

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LogDrain, EachBatchIsWrittenWithTheSwitchesOfItsStep) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(SDL_Init(0), 0);
  ASSERT_EQ(cvar_init(), 1);
  ASSERT_EQ(log_init(), 1);
  log_set_output(out);
  ASSERT_EQ(cvar_set("log.stdout_color", "false"), 1);
  ASSERT_EQ(log_ready(), 1);
  log_free_entries(log_get_entries());  // the banner
  ASSERT_EQ(janitor_init(), 1);

  GameContext ctx{};  // no VM: the entries only go to the writer
  const int steps = 200;
  for (int i = 0; i < steps; i++) {
    // A game switching the format in its tick, one switch per step.
    cvar_set("log.level_char", i % 2 ? "false" : "true");
    cvar_set("log.subsystem", i % 3 ? "true" : "false");
    cvar_set("log.timing", "false");
    cvar_set("log.stdout", i % 5 == 4 ? "false" : "true");
    log_info("Engine", "step %d", i);
    log_drain(&ctx);
  }
  // The next tick sets the switches again while the worker may still be
  // writing the last batches.
  for (int i = 0; i < 50; i++) {
    cvar_set("log.level_char", i % 2 ? "true" : "false");
    cvar_set("log.subsystem", i % 2 ? "false" : "true");
    cvar_set("log.stdout", i % 2 ? "false" : "true");
  }
  janitor_quit();
  log_set_output(nullptr);
  fclose(out);

  std::vector<std::string> expected;
  for (int i = 0; i < steps; i++) {
    if (i % 5 == 4) continue;
    expected.push_back(std::string(i % 2 ? "" : "- ") + (i % 3 ? "[Engine] " : "") + "step " + std::to_string(i));
  }
  EXPECT_EQ(lines_of(std::string(buffer, size)), expected);
  free(buffer);
  log_quit();
  cvar_quit();
  SDL_Quit();
}

}  // namespace
