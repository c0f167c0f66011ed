// The exception check after the host's calls into Ruby: the exception is
// written and cleared, so the next call is not spoiled by it.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <string>

#include "engine/game_context.h"
#include "engine/ruby_exception.h"
#include "tests/engine/sdl_log_capture.h"

namespace {

class ExceptionCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    mrb_load_string(mrb,
                    "class Probe\n"
                    "  def fail!; raise ArgumentError, 'bad primitive'; end\n"
                    "  def native_twice; [1].each { |x| x }; [2].map { |x| x }; :still_fine; end\n"
                    "  def exits; raise SystemExit.new(3); end\n"
                    "end\n"
                    "class BadInspect < StandardError; def inspect; raise 'no'; end; end\n"
                    "class SystemExit < Exception\n"
                    "  attr_reader :status\n"
                    "  def initialize(status); @status = status; super('exit'); end\n"
                    "end\n"
                    "class Runtime; def system_exit!(e, path); $exit_in = [e.status, path]; end; end\n"

                    "$probe = Probe.new\n");
    ASSERT_EQ(mrb->exc, nullptr);
    probe = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$probe"));
  }
  void TearDown() override { mrb_close(mrb); }

  mrb_state *mrb = nullptr;
  mrb_value probe;
};

TEST_F(ExceptionCheck, WritesTheInspectTextAndClearsIt) {
  SdlLogCapture log;
  mrb_value result = ruby_call_checked(mrb, probe, "fail!", 0, nullptr);
  EXPECT_TRUE(mrb_nil_p(result));
  EXPECT_EQ(mrb->exc, nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("bad primitive"), std::string::npos) << log.all();
  EXPECT_NE(log.lines()[0].find("ArgumentError"), std::string::npos) << log.all();

  // Left pending, it would be raised again by the first native method the
  // next call's Ruby code reaches.
  mrb_value next = ruby_call_checked(mrb, probe, "native_twice", 0, nullptr);
  ASSERT_TRUE(mrb_symbol_p(next)) << log.all();
  EXPECT_EQ(mrb_symbol(next), mrb_intern_lit(mrb, "still_fine"));
  EXPECT_EQ(log.lines().size(), 1u) << log.all();
}

TEST_F(ExceptionCheck, NothingPendingWritesNothing) {
  SdlLogCapture log;
  EXPECT_EQ(ruby_exception_check(mrb), 0);
  mrb_value result = ruby_call_checked(mrb, probe, "native_twice", 0, nullptr);
  EXPECT_TRUE(mrb_symbol_p(result));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ExceptionCheck, AMissingMethodIsReportedNotFatal) {
  SdlLogCapture log;
  mrb_value result = ruby_call_checked(mrb, probe, "no_such_method", 0, nullptr);
  EXPECT_TRUE(mrb_nil_p(result));
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_NE(log.all().find("no_such_method"), std::string::npos) << log.all();
}

TEST_F(ExceptionCheck, AnExceptionWhoseInspectRaisesIsStillWrittenAndCleared) {
  SdlLogCapture log;
  mrb_load_string(mrb, "raise BadInspect, 'x'");
  ASSERT_NE(mrb->exc, nullptr);
  EXPECT_EQ(ruby_exception_check(mrb), 1);
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_EQ(log.all(), "#<BadInspect>\n");
}

// Ruby's exit raises SystemExit: from the game's code in a call the host
// makes, it quits through the runtime instead of being written and lost.
TEST_F(ExceptionCheck, AnExitInTheGamesVmGoesToItsRuntimeUnwritten) {
  mrb_value runtime = mrb_obj_new(mrb, mrb_class_get(mrb, "Runtime"), 0, nullptr);
  const GameContext saved = game_context;
  game_context.ruby = mrb;
  game_context.runtime = runtime;
  SdlLogCapture log;
  EXPECT_TRUE(mrb_nil_p(ruby_call_checked(mrb, probe, "exits", 0, nullptr)));
  EXPECT_EQ(mrb->exc, nullptr);
  mrb_value told = mrb_inspect(mrb, mrb_gv_get(mrb, mrb_intern_lit(mrb, "$exit_in")));
  EXPECT_EQ(std::string(RSTRING_PTR(told), RSTRING_LEN(told)), "[3, nil]");
  EXPECT_EQ(log.all(), "");

  // Another VM's exit, or another exception, is written as before.
  game_context.ruby = nullptr;
  ruby_call_checked(mrb, probe, "exits", 0, nullptr);
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_EQ(log.all(), "exit (SystemExit)\n");
  game_context = saved;
}

}  // namespace
