// The engine library's load at start-up: a library that raises or does not
// define the runtime's class ends start-up with its report, not an abort.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/variable.h>

#include "engine/engine_library.h"
#include "tests/engine/compile_ruby.h"

namespace {

void load_source_as_library(const char *source) {
  setenv("DISPLAY", "", 1);  // nobody to answer a message box
  mrb_state *mrb = mrb_open();
  const std::string image = compile_ruby(mrb, source);
  engine_library_load(mrb, reinterpret_cast<const uint8_t *>(image.data()), image.size());
  mrb_close(mrb);
}

TEST(EngineLibraryDeathTest, AnExceptionWhileLoadingEndsStartUpWithTheReport) {
  EXPECT_EXIT(load_source_as_library("module TARVIK; end\nraise ArgumentError, 'broken library'"),
              ::testing::ExitedWithCode(1),
              "^\n\nStartup failure!:\nCouldn't load the engine library: broken library \\(ArgumentError\\)\n\n$");
}

TEST(EngineLibraryDeathTest, ALibraryWithoutTheRuntimeClassEndsStartUp) {
  EXPECT_EXIT(load_source_as_library("module TARVIK; class Runtime; end; end"), ::testing::ExitedWithCode(1),
              "Couldn't load the engine library: it does not define TARVIKRuntime\n");
}

TEST(EngineLibraryDeathTest, DamagedBytecodeEndsStartUpToo) {
  EXPECT_EXIT(
      {
        setenv("DISPLAY", "", 1);
        mrb_state *mrb = mrb_open();
        const uint8_t garbage[] = "RITE0300 but nothing else";
        engine_library_load(mrb, garbage, sizeof(garbage));
      },
      ::testing::ExitedWithCode(1), "Couldn't load the engine library: ");
}

TEST(EngineLibrary, AGoodLibraryLeavesItsDefinitions) {
  mrb_state *mrb = mrb_open();
  const std::string image = compile_ruby(mrb, "module TARVIK; class Runtime; end; end\nTARVIKRuntime = TARVIK::Runtime");
  engine_library_load(mrb, reinterpret_cast<const uint8_t *>(image.data()), image.size());
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_TRUE(mrb_const_defined(mrb, mrb_obj_value(mrb->object_class), mrb_intern_lit(mrb, "TARVIKRuntime")));
  mrb_close(mrb);
}

}  // namespace
