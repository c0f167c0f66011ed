// The input code's runtime calls as the engine makes them: values boxed as
// Ruby sees them, and a method that raises reported and cleared so the
// calls after it still land.
#include "engine/input_bridge.h"

#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/variable.h>

#include "input/input_runtime.h"
#include "tests/engine/sdl_log_capture.h"
#include "tests/support/mruby_eval.h"

namespace {

// Each method appends its name and arguments to @calls; mouse_move raises with its x in the
// message, so the log names the failed call.
const char kRecordingRuntime[] = R"RUBY(
class RecordingRuntime
  attr_reader :calls
  def initialize; @calls = []; end
  def key_down_raw(raw, mod); @calls << [:key_down_raw, raw, mod]; end
  def textinput(str); @calls << [:textinput, str]; end
  def mouse_wheel(x, y, inverted = false); @calls << [:mouse_wheel, x, y, inverted]; end
  def controller_one_connected; @calls << [:controller_one_connected]; end
  def mouse_move(x, y); raise "bad move #{x}"; end
end
$runtime = RecordingRuntime.new
)RUBY";

// The raising call comes first, so an exception left pending would show up in every call after it.
TEST(InputBridge, CallsLandWithRubyValuesAndARaiseSpoilsNothing) {
  mrb_state *mrb = mrb_open();
  ASSERT_NE(mrb, nullptr);
  mrb_load_string(mrb, kRecordingRuntime);
  ASSERT_EQ(mrb->exc, nullptr);
  GameContext ctx = GameContext();
  ctx.ruby = mrb;
  ctx.runtime = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$runtime"));
  // Routes the input_call functions to this context's VM and runtime; install(nullptr) at the end
  // detaches them.
  input_bridge_install(&ctx);

  SdlLogCapture log;
  const InputValue move[2] = {input_int(3), input_int(4)};
  input_call_runtime("mouse_move", 2, move);  // raises
  EXPECT_EQ(mrb->exc, nullptr);
  const int64_t key[2] = {1073741882, 4097};
  // The integers arrive unchanged: 1073741882 and 4097.
  input_call_ints("key_down_raw", 2, key);
  // Two bytes of UTF-8 arrive as a String with the same bytes.
  const InputValue text = input_text("\xC3\xA9");
  input_call_runtime("textinput", 1, &text);
  // input_bool(1) arrives as true and -2 stays negative, filling mouse_wheel's optional third
  // parameter.
  const InputValue wheel[3] = {input_int(-2), input_int(1), input_bool(1)};
  input_call_runtime("mouse_wheel", 3, wheel);
  input_call0("controller_one_connected");
  input_call0("no_such_method");  // NoMethodError: reported too
  EXPECT_EQ(mrb->exc, nullptr);

  // Four entries only: the raising mouse_move and the missing method add none.
  EXPECT_EQ(ruby_eval(mrb, "$runtime.calls"),
            "[[:key_down_raw, 1073741882, 4097], [:textinput, \"\xC3\xA9\"], [:mouse_wheel, -2, 1, true], "
            "[:controller_one_connected]]");
  const std::string written = log.all();
  EXPECT_NE(written.find("bad move 3"), std::string::npos) << written;
  EXPECT_NE(written.find("no_such_method"), std::string::npos) << written;

  input_bridge_install(nullptr);
  input_call0("controller_one_connected");  // routed nowhere now
  // Still 4: the call after detaching reached no runtime.
  EXPECT_EQ(ruby_eval(mrb, "$runtime.calls.size"), "4");
  mrb_close(mrb);
}

}  // namespace
