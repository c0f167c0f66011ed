// FFI::Misc's joystick methods as the mapping screen calls them.
#include <SDL.h>

#include <string>

#include "input/controllers.h"
#include "tests/bridge/ffi_fixture.h"

namespace {

// Calls controller_quit before the base fixture's TearDown, so the controller layer is shut down
// while the fixture's own state still exists.
class FfiMiscJoystickTest : public FfiTest {
 protected:
  void TearDown() override {
    controller_quit();
    FfiTest::TearDown();
  }
};

// Each call answers nil. The expected file text is both mappings in call order, each followed by a
// newline, and no file of that name appears under game.
TEST_F(FfiMiscJoystickTest, MappingsAreAppendedUnderTheBaseDirectory) {
  const std::string first = "03000000aaaa0000bbbb000000000000,First pad,a:b0,";
  const std::string second = "03000000cccc0000dddd000000000000,Second pad,a:b1,";
  EXPECT_EQ(ruby("FFI::Misc.new.add_controller_config('" + first + "')"), "nil");
  EXPECT_EQ(ruby("FFI::Misc.new.add_controller_config('" + second + "')"), "nil");
  // The base directory did not exist: it is made on the way.
  EXPECT_EQ(dir.read("base/user_controller_mappings.txt"), first + "\n" + second + "\n");
  EXPECT_FALSE(dir.exists("game/user_controller_mappings.txt"));
}

TEST_F(FfiMiscJoystickTest, UnknownJoysticksAreLeftAloneAndArgumentsChecked) {
  // No joystick 77 is open here, so closing or converting it is expected to answer nil rather than
  // raise.
  EXPECT_EQ(ruby("FFI::Misc.new.close_raw_joystick(77)"), "nil");
  EXPECT_EQ(ruby("FFI::Misc.new.convert_rawjoystick_to_controller(77)"), "nil");
  EXPECT_EQ(ruby("FFI::Misc.new.close_raw_joystick(2.0)"), "nil");  // floats are accepted as numbers
  // rfind(prefix, 0) == 0 checks only that the result starts with the prefix, so the message may
  // follow.
  EXPECT_EQ(ruby("FFI::Misc.new.close_raw_joystick('x')").rfind("raised TypeError", 0), 0u);
  EXPECT_EQ(ruby("FFI::Misc.new.add_controller_config(nil)").rfind("raised TypeError", 0), 0u);
  EXPECT_EQ(ruby("FFI::Misc.new.convert_rawjoystick_to_controller").rfind("raised ArgumentError", 0), 0u);
}

}  // namespace
