/*
 * Checks that ffi_init defines the FFI module, its classes and Fn, stores each in the GameContext
 * and adds the Array helpers. It also checks that ffi_init answers 0 when the name FFI is already
 * a class or no VM is given.
 */
#include "bridge/ffi.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/class.h>

#include <string>

#include "engine/game_context.h"
#include "tests/bridge/ffi_fixture.h"
#include "tests/support/mruby_eval.h"

namespace {

class FfiInitTest : public FfiTest {};

TEST_F(FfiInitTest, DefinesTheModuleAndClassesAndKeepsThemInTheContext) {
  EXPECT_EQ(ctx.ffi_module, mrb_module_get(mrb, "FFI"));
  EXPECT_EQ(ctx.ffi_file_class, mrb_class_get_under(mrb, ctx.ffi_module, "File"));
  EXPECT_EQ(ctx.ffi_misc_class, mrb_class_get_under(mrb, ctx.ffi_module, "Misc"));
  EXPECT_EQ(ctx.ffi_mrb_class, mrb_class_get_under(mrb, ctx.ffi_module, "MRB"));
  EXPECT_EQ(ctx.ffi_compiler_class, mrb_class_get_under(mrb, ctx.ffi_module, "Compiler"));
  EXPECT_EQ(ctx.fn_class, mrb_class_get(mrb, "Fn"));
  // uniq collapsing to [Object] means all six classes inherit directly from Object.
  EXPECT_EQ(ruby("[FFI::File, FFI::Misc, FFI::MRB, FFI::CPtr, FFI::Compiler, Fn].map(&:superclass).uniq"), "[Object]");
  EXPECT_EQ(ruby("[[].respond_to?(:a_map), [].respond_to?(:a_each), [].respond_to?(:value)]"), "[true, true, true]");
  EXPECT_EQ(ruby("[FFI::Misc.new.respond_to?(:log), FFI::Misc.new.respond_to?(:cvar_islocked)]"), "[true, true]");
}

TEST(FfiInitFailure, ANameTakenByAnotherKindOfObjectFailsWithoutAPendingException) {
  mrb_state *mrb = mrb_open();
  ASSERT_NE(mrb, nullptr);
  // Defining FFI as a class first makes ffi_init's module definition collide. ffi_init must then
  // answer 0, put the TypeError text into SDL's error and leave mrb->exc clear.
  ASSERT_EQ(ruby_eval(mrb, "class FFI; end; 1"), "1");
  GameContext ctx{};
  ctx.ruby = mrb;
  SDL_ClearError();
  EXPECT_EQ(ffi_init(&ctx, nullptr), 0);
  EXPECT_NE(std::string(SDL_GetError()).find("TypeError"), std::string::npos) << SDL_GetError();
  EXPECT_EQ(mrb->exc, nullptr);
  ffi_quit();
  mrb_close(mrb);
}

TEST(FfiInitFailure, NoVirtualMachine) {
  GameContext ctx{};
  // Both a context with no VM and a null context are expected to answer 0.
  EXPECT_EQ(ffi_init(&ctx, nullptr), 0);
  EXPECT_EQ(ffi_init(nullptr, nullptr), 0);
}

}  // namespace
