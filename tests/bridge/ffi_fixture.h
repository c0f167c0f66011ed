#pragma once
// A VM with the FFI bindings defined over a scratch virtual file system:
// the scratch directory is mounted at the root and is the write directory;
// the game directory is its "game" folder and the base directory its "base"
// folder, so a write shows in the VFS as "game/..." or "base/...".
#include <SDL.h>
#include <mruby.h>

#include <cstdio>
#include <string>

#include "bridge/ffi.h"
#include "engine/game_context.h"
#include "services/log.h"
#include "tests/support/mruby_eval.h"
#include "tests/support/temp_dir.h"

class FfiTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    ASSERT_EQ(log_init(), 1);
    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    ctx = GameContext{};
    ctx.ruby = mrb;
    ctx.game_directory = SDL_strdup(dir.file("game").c_str());
    ctx.base_directory = SDL_strdup(dir.file("base").c_str());
    ASSERT_EQ(ffi_init(&ctx, nullptr), 1) << SDL_GetError();
    log_free_entries(log_get_entries());  // the banner
  }

  void TearDown() override {
    ffi_quit();
    if (mrb) mrb_close(mrb);
    SDL_free(ctx.game_directory);
    SDL_free(ctx.base_directory);
    // The queue's last lines would only clutter the test's output.
    FILE *sink = std::fopen("/dev/null", "w");
    log_set_output(sink);
    log_quit();
    log_set_output(nullptr);
    if (sink) std::fclose(sink);
    VfsTest::TearDown();
  }

  std::string ruby(const std::string &src) { return ruby_eval(mrb, src); }

  mrb_state *mrb = nullptr;
  GameContext ctx{};
};
