// FFI::Misc#log: Ruby's way into the native log.
#include <gtest/gtest.h>

#include <string>

#include "services/log.h"
#include "services/log_bindings.h"
#include "tests/services/log_capture.h"
#include "tests/services/ruby_vm.h"

namespace {

class LogBindingsTest : public ::testing::Test {
 protected:
  // take_log drains whatever log_init queued, so each test starts with an empty capture. Then the
  // binding is defined and a Misc object is made for the calls.
  void SetUp() override {
    ASSERT_EQ(log_init(), 1);
    take_log();
    log_bindings_define(vm.mrb, vm.misc);
    vm.eval("$misc = Misc.new");
  }
  void TearDown() override { log_quit(); }
  RubyVm vm;
};

TEST_F(LogBindingsTest, QueuesOneEntryPerCall) {
  // A nil subsystem becomes "Game" and nil text becomes "(null)". 2147483646 maps to
  // LOG_UNFILTERED, the float 2.9 truncates to level 2, -1 wraps to 0xFFFFFFFF as an unsigned
  // 32-bit level, and empty strings pass through.
  struct {
    const char *call;
    uint32_t level;
    const char *subsystem;
    const char *text;
  } cases[] = {
      {"$misc.log('Render', 3, 'warned')", LOG_WARN, "Render", "warned"},
      {"$misc.log(nil, 2, 'from a game')", LOG_INFO, "Game", "from a game"},
      {"$misc.log('Engine', 4, nil)", LOG_ERROR, "Engine", "(null)"},
      {"$misc.log('Engine', 2147483646, 'u')", LOG_UNFILTERED, "Engine", "u"},
      {"$misc.log('Engine', 2.9, 'float level')", LOG_INFO, "Engine", "float level"},
      {"$misc.log('Engine', -1, 'wraps')", 0xFFFFFFFFu, "Engine", "wraps"},
      {"$misc.log('', 1, '')", LOG_DEBUG, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.call);
    // Each call returns nil and queues exactly one entry.
    EXPECT_EQ(vm.inspect(c.call), "nil");
    const auto lines = take_log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, c.level);
    EXPECT_EQ(lines[0].subsystem, c.subsystem);
    EXPECT_EQ(lines[0].text, c.text);
  }
}

TEST_F(LogBindingsTest, WrongArgumentsRaise) {
  // A symbol subsystem or a string level raises TypeError. A missing argument or text containing a
  // NUL raises ArgumentError.
  EXPECT_EQ(vm.raised_by("$misc.log(:Engine, 1, 'x')"), "TypeError");
  EXPECT_EQ(vm.raised_by("$misc.log('Engine', '1', 'x')"), "TypeError");
  EXPECT_EQ(vm.raised_by("$misc.log('Engine', 1)"), "ArgumentError");
  EXPECT_EQ(vm.raised_by("$misc.log('Engine', 1, \"a\\0b\")"), "ArgumentError");  // callers strip NULs first
  // Calls that raised queued nothing.
  EXPECT_TRUE(take_log().empty());
}

}  // namespace
