// Input through whole simulation steps: event batches reach the runtime in
// order (one raising call drops nothing after it), a controller plugged in
// while the game runs is bound, its buttons arrive as key edges on the
// right steps and its sticks in the analog calls.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/game.h"
#include "engine/game_context.h"
#include "engine/simulation.h"
#include "input/controllers.h"
#include "input/event_dispatch.h"
#include "render/render_context.h"
#include "services/janitor.h"
#include "services/log.h"
#include "tests/support/mruby_eval.h"
#include "tests/support/temp_dir.h"

namespace {

// Records the input calls only; everything else the step calls is a no-op.
const char kInputRuntime[] = R"RUBY(
class InputRuntime
  attr_reader :calls
  def initialize; @calls = []; end
  %i[get_ruby_reload_list current_fps __sdl_tick__ reload_complete pixel_arrays passes take_screenshot
     draw_screenshots audio new_log_entry quit_requested? rawjoystick_axis].each do |name|
    define_method(name) { |*args| nil }
  end
  %i[key_down_raw textinput controller_key_down controller_key_held controller_key_up
     controller_one_connected].each do |name|
    define_method(name) { |*args| @calls << [name, *args]; nil }
  end
  def mouse_move(x, y); @calls << [:mouse_move, x, y]; raise "bad move"; end
  def left_analog_x_player_1(value); @calls << [:left_analog_x_player_1, value] if value != 0; end
end
$runtime = InputRuntime.new
)RUBY";

// Brings up the game-controller subsystem, logging, thread streams and janitors, loads the
// recording runtime, and attaches a 1280 by 720 render context whose event queue the step drains;
// TearDown undoes this mostly in reverse.
class SimulationInput : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    // The hint lets joystick events through even when the process has no focused window, which a
    // test run usually lacks.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    ASSERT_TRUE(log_init());
    log_output = tmpfile();
    log_set_output(log_output);
    ASSERT_TRUE(threadstream_init());
    ASSERT_TRUE(janitor_init());
    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    mrb_load_string(mrb, kInputRuntime);
    ASSERT_EQ(mrb->exc, nullptr);
    game_context = GameContext();
    game_context.ruby = mrb;
    game_context.runtime = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$runtime"));
    char program[] = "halvane";
    char *argv[] = {program};
    game_pre_init(&game_context, 1, argv);
    rc = (RenderContext *)SDL_calloc(1, sizeof(RenderContext));
    rc->scene_queue = threadstreamqueue_allocate();
    rc->event_queue = threadstreamqueue_allocate();
    rc->logical_width = 1280;
    rc->logical_height = 720;
    simulation_set_render_context(rc);
    // While this flag is set a step does nothing, so every test starts with it clear.
    SDL_AtomicSet(&sleep_occurred_flag, 0);
  }
  void TearDown() override {
    simulation_set_render_context(nullptr);
    input_quit();
    while (threadstreamqueue_getcount(rc->scene_queue) > 0) threadstream_free(threadstreamqueue_getitem(rc->scene_queue));
    threadstreamqueue_free(rc->scene_queue);
    threadstreamqueue_free(rc->event_queue);
    SDL_free(rc);
    game_context = GameContext();
    mrb_close(mrb);
    janitor_quit();
    threadstream_quit();
    log_quit();
    log_set_output(nullptr);
    fclose(log_output);
    SDL_Quit();
    VfsTest::TearDown();
  }
  // A batch holds the event count followed by the raw bytes of each SDL_Event, in the order given.
  void queue_batch(const std::vector<SDL_Event> &events) {
    threadstream *batch = threadstream_allocate();
    threadstream_pack_size_t(batch, events.size());
    for (const SDL_Event &event : events) threadstream_pack_bytes(batch, &event, sizeof(event));
    threadstreamqueue_putitem(rc->event_queue, batch);
  }
  // What SDL queued (as the main thread would), in one batch.
  void queue_sdl_events() {
    SDL_PumpEvents();
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
    queue_batch(events);
  }
  // The runtime's calls since the last look, as inspect text.
  std::string take_calls() {
    // The list is copied before it is cleared, so the returned text keeps the calls while the
    // runtime starts empty for the next look.
    const std::string text = ruby_eval(mrb, "c = $runtime.calls.dup; $runtime.calls.clear; c");
    return text;
  }

  mrb_state *mrb = nullptr;
  RenderContext *rc = nullptr;
  FILE *log_output = nullptr;
};

// Two batches in one step: the key yields key_down_raw with 97 (SDLK_a) and 0, and mouse_move
// records itself and then raises. The text input and the second batch's key still arrive, and no
// exception is left pending afterwards.
TEST_F(SimulationInput, ARaisingCallDropsNothingElseOfTheBatch) {
  SDL_Event key = {}, move = {}, text = {};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 5;
  move.motion.y = 6;
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "a", sizeof(text.text.text));
  queue_batch({key, move, text});
  queue_batch({key});
  // This single step consumes both queued batches.
  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(take_calls(),
            "[[:key_down_raw, 97, 0], [:mouse_move, 5, 6], [:textinput, \"a\"], [:key_down_raw, 97, 0]]");
  EXPECT_EQ(mrb->exc, nullptr);
}

// A virtual joystick typed as a game controller, with every controller axis and button, is
// attached. The step that handles its device event binds it to player 1 and calls
// controller_one_connected.
TEST_F(SimulationInput, AControllerPluggedInWhileRunningReachesTheGame) {
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
  // The attach shows up as an SDL event only after pumping, and it reaches the game through the
  // event queue like any other batch.
  queue_sdl_events();
  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(take_calls(), "[[:controller_one_connected]]");
  SDL_Joystick *joystick = SDL_GameControllerGetJoystick(controller_for_player(1));
  ASSERT_NE(joystick, nullptr);

  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SDL_JoystickUpdate();
  EXPECT_EQ(simulation_step(), 1);  // polled at the end of this step
  // The stick is reported in the same step, while the key edges for button A and stick-left appear
  // only one step later.
  EXPECT_EQ(take_calls(), "[[:left_analog_x_player_1, -32768]]");
  EXPECT_EQ(simulation_step(), 1);
  // Stick left sets the left direction slot (3) too.
  EXPECT_EQ(take_calls(), "[[:controller_key_down, 1, 3], [:controller_key_down, 1, 15], "
                          "[:left_analog_x_player_1, -32768]]");
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickUpdate();
  EXPECT_EQ(simulation_step(), 1);
  // After release, this step reports held for slots 3 and 15 and the next step reports up. No
  // analog call appears because the runtime records left_analog_x_player_1 only for nonzero
  // values.
  EXPECT_EQ(take_calls(), "[[:controller_key_held, 1, 3], [:controller_key_held, 1, 15]]");
  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(take_calls(), "[[:controller_key_up, 1, 3], [:controller_key_up, 1, 15]]");
  // The quit slot of player 1 is no button: polling never ends the game.
  EXPECT_EQ(game_context.key_slots[0][GAME_QUIT_REQUEST_SLOT], 0u);
}

}  // namespace
