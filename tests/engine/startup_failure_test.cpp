// The fatal start-up report: its exact text on standard error and exit
// status 1, without waiting on a message box when nobody is there to close it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/startup.h"
#include "render/render_context.h"
#include "services/cvar.h"
#include "services/janitor.h"

namespace {

TEST(StartupFailureDeathTest, WritesTheReportAndExitsWithOne) {
  EXPECT_EXIT(
      {
        cvar_init();
        register_renderer_cvars();
        cvar_set("renderer.start_headless", "true");
        startup_failure("Couldn't mount '%s' directory: %s", "/no/such/game", "not found");
      },
      ::testing::ExitedWithCode(1),
      "^\n\nStartup failure!:\nCouldn't mount '/no/such/game' directory: not found\n\n$");
}

// The janitors start before several steps that can fail; SDL must not be
// shut down under them (their start reads SDL's hints, which SDL_Quit frees).
TEST(StartupFailureDeathTest, JanitorsStartedBeforeTheFailureAreStoppedFirst) {
  EXPECT_EXIT(
      {
        SDL_Init(0);
        // Start-up sets hints before the janitors start; SDL_Quit frees them.
        SDL_SetHint("SDL_IOS_ORIENTATIONS", "LandscapeLeft LandscapeRight");
        SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
        cvar_init();
        register_renderer_cvars();
        cvar_set("renderer.start_headless", "true");
        if (!janitor_init()) std::exit(3);
        startup_failure("Couldn't mount '%s' directory: %s", "/no/such/game", "not found");
      },
      ::testing::ExitedWithCode(1),
      "^\n\nStartup failure!:\nCouldn't mount '/no/such/game' directory: not found\n\n$");
}

TEST(StartupFailureDeathTest, TheMessageIsCutAt255Bytes) {
  const std::string long_name(400, 'n');
  EXPECT_EXIT(
      {
        setenv("DISPLAY", "", 1);
        unsetenv("WAYLAND_DISPLAY");
        startup_failure("%s", long_name.c_str());
      },
      ::testing::ExitedWithCode(1), "^\n\nStartup failure!:\n" + std::string(255, 'n') + "\n\n$");
}

TEST(StartupUnattended, HeadlessOrNoDisplayMeansNobodyToAsk) {
  cvar_init();
  ASSERT_TRUE(register_renderer_cvars());
  setenv("DISPLAY", ":0", 1);
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(startup_unattended(), 0);
  cvar_set("renderer.start_headless", "true");
  EXPECT_EQ(startup_unattended(), 1);
  cvar_set("renderer.start_headless", "false");
  unsetenv("DISPLAY");
  EXPECT_EQ(startup_unattended(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_EQ(startup_unattended(), 0);
  unsetenv("WAYLAND_DISPLAY");
  cvar_quit();
}

}  // namespace
