// What start-up hands the Ruby layer and how it creates the runtime object:
// the joined command line and program path, the window scale asked from
// the runtime's class, the eight arguments of TARVIKRuntime.new, the
// FFI::Draw instance, the cvar mirror, and the exit when creation raises.
#include <gtest/gtest.h>

#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/compile.h>
#include <mruby/hash.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/game.h"
#include "engine/game_context.h"
#include "services/cvar.h"
#include "services/metadata.h"

namespace {

// The class answers argv_window_scale with scale_answer and records the line it got, raising when
// the answer is :raise; new records its arguments and raises when $refuse is set; ffi_draw gives a
// String instead of the FFI::Draw instance when $wrong_draw is set; $cvars starts empty for the
// cvar mirror to fill.
const char kRuntimeClass[] = R"RUBY(
module FFI; class Draw; end; end
class TARVIKCvar
  attr_reader :name
  def initialize(name, description, type); @name = name; end
end
$cvars = {}
module TARVIK
  class Runtime
    class << self; attr_accessor :scale_answer, :line_seen; end
    def self.argv_window_scale(line)
      self.line_seen = line
      raise "no scale for you" if scale_answer == :raise
      scale_answer
    end
    attr_reader :arguments
    def initialize(*arguments)
      raise ArgumentError, "runtime refused" if $refuse
      @arguments = arguments
      @draw = FFI::Draw.new
    end
    def ffi_draw; $wrong_draw ? "not a draw object" : @draw; end
  end
end
TARVIKRuntime = TARVIK::Runtime
)RUBY";

// Each test gets a fresh cvar registry with the metadata cvars and a fresh VM with kRuntimeClass
// loaded, and a GameContext pointing at that VM.
class Game : public ::testing::Test {
 protected:
  void SetUp() override {
    cvar_init();
    // Needs the registry from cvar_init; game_metadata.gameid, checked after game_init, comes from
    // here.
    ASSERT_TRUE(register_metadata_cvars());
    mrb = mrb_open();
    mrb_load_string(mrb, kRuntimeClass);
    ASSERT_EQ(mrb->exc, nullptr);
    // Value-initialized, so every field starts zero or null before the VM and the draw class are
    // filled in.
    ctx = GameContext();
    ctx.ruby = mrb;
    ctx.ffi_draw_class = mrb_class_get_under(mrb, mrb_module_get(mrb, "FFI"), "Draw");
    // The class is reached through the TARVIKRuntime constant, the same one start-up uses.
    runtime_class = mrb_obj_value(mrb_class_get(mrb, "TARVIKRuntime"));
  }
  void TearDown() override {
    cvar_quit();
    mrb_close(mrb);
  }

  // Sets the class-level accessor, so the next argv_window_scale call returns this value.
  void answer_scale(mrb_value answer) {
    mrb_funcall(mrb, runtime_class, "scale_answer=", 1, answer);
    ASSERT_EQ(mrb->exc, nullptr);
  }
  // The pointers point into the copies held by args, which live until game_pre_init returns.
  void pre_init(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    game_pre_init(&ctx, (int)argv.size(), argv.data());
  }
  // A non-String gives a marker instead of failing, so a comparison shows the wrong type.
  std::string text_of(mrb_value value) {
    return mrb_string_p(value) ? std::string(RSTRING_PTR(value), RSTRING_LEN(value)) : "(not a String)";
  }
  std::string inspect(mrb_value value) { return text_of(mrb_funcall(mrb, value, "inspect", 0)); }

  mrb_state *mrb = nullptr;
  GameContext ctx;
  mrb_value runtime_class;
};

TEST_F(Game, PreInitHandsTheJoinedLineAndKeepsTheScale) {
  // Set non-zero first to show pre_init clears the key slots.
  ctx.key_slots[2][7] = 3;
  answer_scale(mrb_float_value(mrb, 1.5));
  pre_init({"./halvane", "mygame", "--window_scale", "1.5"});

  EXPECT_EQ(ctx.window_scale, 1.5f);
  EXPECT_EQ(ctx.key_slots[2][7], 0u);
  EXPECT_EQ(ctx.logical_width, 1280u);
  EXPECT_EQ(ctx.logical_height, 720u);
  EXPECT_EQ(ctx.output_width, 1280u);
  EXPECT_EQ(ctx.output_height, 720u);
  EXPECT_EQ(text_of(ctx.program_path), "./halvane");
  // Exactly 255 bytes, the tail NUL.
  const std::string line = text_of(ctx.command_line);
  // The joined part is 36 bytes: "./halvane" 9, "mygame" 6, "--window_scale" 14 and "1.5" 3, each
  // followed by one space, the last one too; NUL bytes fill the rest up to 255.
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(0, 36), "./halvane mygame --window_scale 1.5 ");
  EXPECT_EQ(line.find_first_not_of('\0', 36), std::string::npos);
  // The runtime's class was asked with that very String.
  EXPECT_EQ(text_of(mrb_funcall(mrb, runtime_class, "line_seen", 0)), line);
  EXPECT_NE(game_sdl_tick_symbol(), 0u);
}

// Float and Integer answers are kept; a raise, a String even of digits, nil, zero and NaN all give
// 1.0.
TEST_F(Game, AScaleThatIsNoPositiveNumberFallsBackToOne) {
  struct ScaleCase {
    mrb_value answer;
    float scale;
  };
  const ScaleCase cases[] = {
      {mrb_float_value(mrb, 2.5), 2.5f},
      {mrb_int_value(mrb, 3), 3.0f},
      {mrb_symbol_value(mrb_intern_lit(mrb, "raise")), 1.0f},
      {mrb_str_new_lit(mrb, "2"), 1.0f},
      {mrb_nil_value(), 1.0f},
      {mrb_float_value(mrb, 0.0), 1.0f},
      {mrb_float_value(mrb, NAN), 1.0f},
  };
  // All cases share the fixture's VM, so a raise left pending would spoil the next case; mrb->exc
  // is checked after each.
  for (const ScaleCase &c : cases) {
    answer_scale(c.answer);
    pre_init({"halvane"});
    EXPECT_EQ(ctx.window_scale, c.scale) << inspect(c.answer);
    // A raise is reported and cleared, not left for the next call.
    EXPECT_EQ(mrb->exc, nullptr);
  }
}

// With argc 0 and a null argv the path is an empty String and the line is still 255 NUL bytes.
TEST_F(Game, WithoutArgumentsTheProgramPathIsEmpty) {
  answer_scale(mrb_float_value(mrb, 1.0));
  game_pre_init(&ctx, 0, nullptr);
  EXPECT_EQ(text_of(ctx.program_path), "");
  EXPECT_EQ(text_of(ctx.command_line), std::string(255, '\0'));
}

// The eight arguments in order: platform name, false, 0, 1280, 720, the command line, the program
// path and the Float -43.0.
TEST_F(Game, InitCreatesTheRuntimeWithItsEightArgumentsAndMirrorsTheCvars) {
  answer_scale(mrb_float_value(mrb, 1.0));
  pre_init({"./halvane", "g"});
  uint32_t flag = 0;
  ASSERT_TRUE(cvar_register_bool("test.before_runtime", "registered before", &flag, 0));
  char program[] = "./halvane";
  char *argv[] = {program};
  // game_init gets its own argv, and argument 6 matches its first entry.
  game_init(&ctx, 1, argv);

  ASSERT_FALSE(mrb_nil_p(ctx.runtime));
  mrb_value args = mrb_funcall(mrb, ctx.runtime, "arguments", 0);
  ASSERT_EQ(RARRAY_LEN(args), 8);
  EXPECT_EQ(text_of(mrb_ary_ref(mrb, args, 0)), SDL_GetPlatform());
  EXPECT_TRUE(mrb_false_p(mrb_ary_ref(mrb, args, 1)));
  EXPECT_EQ(mrb_integer(mrb_ary_ref(mrb, args, 2)), 0);
  EXPECT_EQ(mrb_integer(mrb_ary_ref(mrb, args, 3)), 1280);
  EXPECT_EQ(mrb_integer(mrb_ary_ref(mrb, args, 4)), 720);
  EXPECT_EQ(text_of(mrb_ary_ref(mrb, args, 5)), text_of(ctx.command_line));
  EXPECT_EQ(text_of(mrb_ary_ref(mrb, args, 6)), "./halvane");
  // Must be a Float, not an Integer, before its value is compared.
  ASSERT_TRUE(mrb_float_p(mrb_ary_ref(mrb, args, 7)));
  EXPECT_EQ(mrb_float(mrb_ary_ref(mrb, args, 7)), -43.0);

  // ffi_draw is kept because it is of the class the fixture put in ctx.ffi_draw_class.
  EXPECT_TRUE(mrb_obj_is_kind_of(mrb, ctx.ffi_draw, ctx.ffi_draw_class));
  EXPECT_EQ(ctx.hash_class, mrb->hash_class);
  EXPECT_EQ(ctx.array_class, mrb->array_class);
  EXPECT_NE(ctx.tarvik_module, nullptr);

  // Registered before and after the runtime: both reach $cvars.
  ASSERT_TRUE(cvar_register_bool("test.after_runtime", "registered after", &flag, 0));
  // The cvar registered after game_init reaches $cvars too, so the mirror keeps working once the
  // runtime exists.
  mrb_value cvars = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$cvars"));
  EXPECT_TRUE(mrb_test(mrb_hash_get(mrb, cvars, mrb_str_new_lit(mrb, "test.before_runtime"))));
  EXPECT_TRUE(mrb_test(mrb_hash_get(mrb, cvars, mrb_str_new_lit(mrb, "test.after_runtime"))));
  EXPECT_TRUE(mrb_test(mrb_hash_get(mrb, cvars, mrb_str_new_lit(mrb, "game_metadata.gameid"))));
}

TEST_F(Game, ADrawObjectOfTheWrongClassIsNotKept) {
  answer_scale(mrb_float_value(mrb, 1.0));
  pre_init({"halvane"});
  mrb_gv_set(mrb, mrb_intern_lit(mrb, "$wrong_draw"), mrb_true_value());
  char program[] = "halvane";
  char *argv[] = {program};
  game_init(&ctx, 1, argv);
  // ffi_draw answered a String, so the context keeps nil instead.
  EXPECT_TRUE(mrb_nil_p(ctx.ffi_draw));
}

// The child's only output must be the exception's inspect text, and the status 255.
TEST_F(Game, ARuntimeThatRaisesWhileCreatedEndsTheProcessWithItsInspectText) {
  answer_scale(mrb_float_value(mrb, 1.0));
  pre_init({"halvane"});
  mrb_gv_set(mrb, mrb_intern_lit(mrb, "$refuse"), mrb_true_value());
  char program[] = "halvane";
  char *argv[] = {program};
  // Standard output is where the text goes; join it to what the test reads.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        game_init(&ctx, 1, argv);
      },
      ::testing::ExitedWithCode(255), "^runtime refused \\(ArgumentError\\)\n$");
}

}  // namespace
