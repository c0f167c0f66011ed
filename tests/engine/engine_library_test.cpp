// The engine library's load at start-up: a library that raises or does not
// define the runtime's class ends start-up with its report, not an abort,
// also when the loader thread ran it while the main thread went on.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/variable.h>

#include "engine/engine_library.h"
#include "engine/startup.h"
#include "tests/engine/compile_ruby.h"

namespace {

// Compiles and loads in one VM; inside EXPECT_EXIT a failed load ends the child in
// engine_library_load, so mrb_close is reached only when the load returns.
void load_source_as_library(const char *source) {
  setenv("DISPLAY", "", 1);  // nobody to answer a message box
  mrb_state *mrb = mrb_open();
  const std::string image = compile_ruby(mrb, source);
  engine_library_load(mrb, reinterpret_cast<const uint8_t *>(image.data()), image.size());
  mrb_close(mrb);
}

// The regex is anchored at both ends, so the whole of standard error must be the report: two blank
// lines, the header, the message with the exception's class in parentheses, and one trailing blank
// line.
TEST(EngineLibraryDeathTest, AnExceptionWhileLoadingEndsStartUpWithTheReport) {
  EXPECT_EXIT(load_source_as_library("module TARVIK; end\nraise ArgumentError, 'broken library'"),
              ::testing::ExitedWithCode(1),
              "^\n\nStartup failure!:\nCouldn't load the engine library: broken library \\(ArgumentError\\)\n\n$");
}

// The library defines TARVIK::Runtime but never assigns the TARVIKRuntime constant, so the code
// runs without raising and start-up must still fail on the missing constant.
TEST(EngineLibraryDeathTest, ALibraryWithoutTheRuntimeClassEndsStartUp) {
  EXPECT_EXIT(load_source_as_library("module TARVIK; class Runtime; end; end"), ::testing::ExitedWithCode(1),
              "Couldn't load the engine library: it does not define TARVIKRuntime\n");
}

// Only a header-like prefix with nothing behind it, and sizeof also counts the closing NUL; the
// expected text is only the report's start, since the reason is not fixed here.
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

// On success nothing is left pending and the constant the library set stays defined for the
// caller.
TEST(EngineLibrary, AGoodLibraryLeavesItsDefinitions) {
  mrb_state *mrb = mrb_open();
  const std::string image = compile_ruby(mrb, "module TARVIK; class Runtime; end; end\nTARVIKRuntime = TARVIK::Runtime");
  engine_library_load(mrb, reinterpret_cast<const uint8_t *>(image.data()), image.size());
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_TRUE(mrb_const_defined(mrb, mrb_obj_value(mrb->object_class), mrb_intern_lit(mrb, "TARVIKRuntime")));
  mrb_close(mrb);
}

// A library image compiled in a VM of its own, as the program carries it.
std::string library_image(const char *source) {
  // compile_ruby returns its own std::string copy of the dump, so the image outlives this VM.
  mrb_state *mrb = mrb_open();
  std::string image = compile_ruby(mrb, source);
  mrb_close(mrb);
  return image;
}

// engine_library_start loads on the loader thread into a VM of its own; engine_library_join waits
// for it and hands that VM to the caller, who closes it at the end.
TEST(EngineLibraryLoader, TheJoinHandsOverTheVmTheLoaderFilled) {
  const std::string image = library_image("module TARVIK; class Runtime; end; end\nTARVIKRuntime = TARVIK::Runtime");
  engine_library_start(reinterpret_cast<const uint8_t *>(image.data()), image.size());
  mrb_state *mrb = engine_library_join();
  ASSERT_NE(mrb, nullptr);
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_TRUE(mrb_const_defined(mrb, mrb_obj_value(mrb->object_class), mrb_intern_lit(mrb, "TARVIKRuntime")));
  // The joining thread now runs the VM alone.
  mrb_value two = mrb_funcall(mrb, mrb_fixnum_value(1), "+", 1, mrb_fixnum_value(1));
  // One call on the joining thread shows the handed-over VM still runs code.
  EXPECT_EQ(mrb_integer(two), 2);
  engine_library_abandon();  // nothing left to wait for
  mrb_close(mrb);
}

// The raise happened on the loader but the report comes at the join: std::exit(0) right after it
// would give status 0, so status 1 shows the join itself ended the process.
TEST(EngineLibraryLoaderDeathTest, ALibraryThatRaisesOnTheLoaderEndsStartUpAtTheJoin) {
  EXPECT_EXIT(
      {
        setenv("DISPLAY", "", 1);
        const std::string image = library_image("module TARVIK; end\nraise ArgumentError, 'broken library'");
        engine_library_start(reinterpret_cast<const uint8_t *>(image.data()), image.size());
        engine_library_join();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1),
      "^\n\nStartup failure!:\nCouldn't load the engine library: broken library \\(ArgumentError\\)\n\n$");
}

// The main thread fails while the loader still sleeps 0.2 s; "loader finished" must follow the
// report and end the output, so the exit waited for the loader's code to finish.
TEST(EngineLibraryLoaderDeathTest, AnEarlierFailureWaitsForTheLoaderBeforeTheExit) {
  EXPECT_EXIT(
      {
        setenv("DISPLAY", "", 1);
        const std::string image = library_image("sleep 0.2\n$stderr.print 'loader finished'\nTARVIKRuntime = 1");
        engine_library_start(reinterpret_cast<const uint8_t *>(image.data()), image.size());
        startup_failure("Couldn't mount '%s' directory: %s", "nowhere", "not found");
      },
      ::testing::ExitedWithCode(1), "Couldn't mount 'nowhere' directory: not found\n\nloader finished$");
}

}  // namespace
