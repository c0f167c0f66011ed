/*
 * Tests FFI::Misc's window, clipboard, cvar and log methods by evaluating Ruby through the FfiTest
 * VM. FfiMiscTest adds nothing to that fixture. There, device_size answers zeros and a title is
 * accepted with nothing to apply it to. FfiMiscWindowTest opens a hidden window on SDL's dummy
 * video driver and passes it, with a 640x360 size, to ffi_misc_define. Its TearDown destroys the
 * window and quits video before the base fixture's TearDown runs.
 */
#include <SDL.h>
#include <mruby.h>
#include <mruby/class.h>

#include <string>
#include <vector>

#include "bridge/ffi_misc.h"
#include "services/cvar.h"
#include "tests/bridge/ffi_fixture.h"
#include "tests/services/log_capture.h"

namespace {

class FfiMiscTest : public FfiTest {};

TEST_F(FfiMiscTest, WithoutAWindowTheSizeIsZeroAndTitlesAreIgnored) {
  EXPECT_EQ(ruby("FFI::Misc.new.device_size"), "[0.0, 0.0]");
  EXPECT_EQ(ruby("FFI::Misc.new.set_window_title('hello')"), "nil");
}

TEST_F(FfiMiscTest, MethodsWithoutArgumentsRefuseThem) {
  EXPECT_EQ(ruby("FFI::Misc.new.getclipboard(1)").rfind("raised ArgumentError", 0), 0u);
  EXPECT_EQ(ruby("FFI::Misc.new.device_size(1)").rfind("raised ArgumentError", 0), 0u);
  EXPECT_EQ(ruby("FFI::Misc.new.set_window_title(nil)").rfind("raised TypeError", 0), 0u);
}

TEST_F(FfiMiscTest, CvarAndLogMethodsAreTheServicesOwn) {
  // cvar_init has to succeed before cvar_register, and cvar_quit closes the service at the end of
  // the test.
  ASSERT_EQ(cvar_init(), 1);
  EXPECT_EQ(ruby("FFI::Misc.new.cvar_register('test.speed', 'how fast', 'int', '5')"), "true");
  EXPECT_EQ(ruby("FFI::Misc.new.cvar_get('test.speed')"), "5");
  // Level 2 is expected to land as a LOG_INFO line under the Game tag, with nil as the first
  // argument.
  EXPECT_EQ(ruby("FFI::Misc.new.log(nil, 2, 'from ruby')"), "nil");
  const std::vector<CapturedLine> lines = take_log();
  EXPECT_TRUE(has_line(lines, LOG_INFO, "Game", "from ruby"));
  cvar_quit();
}

// A real (dummy-driver) window: what the render context gives the bindings.
class FfiMiscWindowTest : public FfiTest {
 protected:
  void SetUp() override {
    FfiTest::SetUp();
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("start", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The 640x360 given here differs from the window's 640x480, so device_size's answer shows
    // which size the bindings report.
    ffi_misc_define(mrb, ctx.ffi_module, window, 640, 360);
  }
  void TearDown() override {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    FfiTest::TearDown();
  }
  SDL_Window *window = nullptr;
};

TEST_F(FfiMiscWindowTest, DeviceSizeIsWhatTheRenderContextRecorded) {
  // The size at creation, not the window's current one.
  EXPECT_EQ(ruby("FFI::Misc.new.device_size"), "[640.0, 360.0]");
}

TEST_F(FfiMiscWindowTest, TitleSetOnTheMainThreadAppliesAtOnce) {
  EXPECT_EQ(ruby("FFI::Misc.new.set_window_title('My Game')"), "nil");
  EXPECT_STREQ(SDL_GetWindowTitle(window), "My Game");
}

TEST_F(FfiMiscWindowTest, ClipboardTextOrEmpty) {
  EXPECT_EQ(ruby("FFI::Misc.new.getclipboard"), "\"\"");
  ASSERT_EQ(SDL_SetClipboardText("copied text"), 0) << SDL_GetError();
  EXPECT_EQ(ruby("FFI::Misc.new.getclipboard"), "\"copied text\"");
}

}  // namespace
