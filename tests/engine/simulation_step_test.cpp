// One simulation step against a recording stand-in for the runtime object:
// the order of the calls the Ruby layer relies on, queued files loaded in
// queue order (those required while loading in the same step), the ways a
// step ends the thread, and one failing call not spoiling the rest.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/array.h>
#include <mruby/compile.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/game.h"
#include "engine/game_context.h"
#include "engine/simulation.h"
#include "render/render_context.h"
#include "services/janitor.h"
#include "services/log.h"
#include "tests/engine/sdl_log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Each call's name and arguments are stored in calls before the call may raise, so a failing call
// still shows in the order. raise_in names the one method to fail, and list, quit and screenshot
// are what get_ruby_reload_list, quit_requested? and take_screenshot return.
const char kFakeRuntime[] = R"RUBY(
class FakeRuntime
  attr_accessor :list, :quit, :screenshot, :raise_in, :calls
  def initialize; @calls = []; @list = []; @quit = false; @screenshot = nil; end
  def record(name, *args)
    @calls << [name, *args]
    raise "#{name} failed" if @raise_in == name
  end
  def get_ruby_reload_list; record(:get_ruby_reload_list); @list; end
  def quit_requested?; record(:quit_requested?); @quit; end
  def take_screenshot; record(:take_screenshot); @screenshot; end
  def pretty_print_exception_and_export!(e); record(:export, e.message); end
  # Defined one by one: this VM passes wrong arguments to a method_missing
  # reached from native code.
  %i[current_fps __sdl_tick__ reload_complete pixel_arrays passes draw_screenshots audio new_log_entry
     pause_for_error!].each { |name| define_method(name) { |*args| record(name, *args); nil } }
  (1..4).each do |player|
    %w[left_analog_x left_analog_y right_analog_x right_analog_y].each do |axis|
      name = :"#{axis}_player_#{player}"
      define_method(name) { |*args| record(name, *args); nil }
    end
  end
end
$runtime = FakeRuntime.new
$order = []
)RUBY";

// Starts SDL with no subsystems and a render context without a logical size; runtime keeps the
// $runtime object for the helpers below.
class Step : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_TRUE(log_init());
    log_output = tmpfile();
    log_set_output(log_output);
    ASSERT_TRUE(threadstream_init());
    ASSERT_TRUE(janitor_init());
    // Emptying the log here keeps new_log_entry out of the calls that tests compare with
    // expected_order.
    log_free_entries(log_get_entries());  // the banner

    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    mrb_load_string(mrb, kFakeRuntime);
    ASSERT_EQ(mrb->exc, nullptr);
    runtime = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$runtime"));
    game_context = GameContext();
    game_context.ruby = mrb;
    game_context.runtime = runtime;
    char program[] = "halvane";
    char *argv[] = {program};
    game_pre_init(&game_context, 1, argv);

    rc = (RenderContext *)SDL_calloc(1, sizeof(RenderContext));
    rc->scene_queue = threadstreamqueue_allocate();
    rc->event_queue = threadstreamqueue_allocate();
    simulation_set_render_context(rc);
    SDL_AtomicSet(&sleep_occurred_flag, 0);
  }
  void TearDown() override {
    // The render context is detached before its queues are freed.
    simulation_set_render_context(nullptr);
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

  // Calls a setter such as quit= on the runtime and fails the test if it raised.
  void set(const char *attribute, mrb_value value) {
    mrb_funcall(mrb, runtime, attribute, 1, value);
    ASSERT_EQ(mrb->exc, nullptr);
  }
  // The names of the calls the step made, in order.
  std::vector<std::string> call_names() {
    std::vector<std::string> names;
    mrb_value calls = mrb_funcall(mrb, runtime, "calls", 0);
    for (mrb_int i = 0; i < RARRAY_LEN(calls); i++) {
      mrb_value name = mrb_ary_ref(mrb, mrb_ary_ref(mrb, calls, i), 0);
      names.push_back(mrb_sym_name(mrb, mrb_symbol(name)));
    }
    return names;
  }
  std::string eval_text(const char *code) {
    // Evaluates code at top level and returns its inspect text, so Ruby values can be compared as
    // strings.
    mrb_value value = mrb_funcall(mrb, mrb_load_string(mrb, code), "inspect", 0);
    return std::string(RSTRING_PTR(value), RSTRING_LEN(value));
  }
  // Queues a batch of one event of the given type, with every other field zeroed.
  void queue_event(Uint32 type) {
    threadstream *batch = threadstream_allocate();
    SDL_Event event = {};
    event.type = type;
    threadstream_pack_size_t(batch, 1);
    threadstream_pack_bytes(batch, &event, sizeof(event));
    threadstreamqueue_putitem(rc->event_queue, batch);
  }

  mrb_state *mrb = nullptr;
  mrb_value runtime;
  RenderContext *rc = nullptr;
  FILE *log_output = nullptr;
};

// With neither flag the list has 24 names: two, then 16 stick calls (four players by four axes),
// the tick, and five more. With both flags it has 26. reload_complete follows the tick only after
// files were reloaded, and draw_screenshots follows take_screenshot when a screenshot was set.
std::vector<std::string> expected_order(bool with_reload, bool with_screenshot) {
  std::vector<std::string> order = {"get_ruby_reload_list", "current_fps"};
  for (int player = 1; player <= 4; player++) {
    for (const char *axis : {"left_analog_x", "left_analog_y", "right_analog_x", "right_analog_y"}) {
      order.push_back(std::string(axis) + "_player_" + std::to_string(player));
    }
  }
  order.push_back("__sdl_tick__");
  if (with_reload) order.push_back("reload_complete");
  order.push_back("pixel_arrays");
  order.push_back("passes");
  order.push_back("take_screenshot");
  if (with_screenshot) order.push_back("draw_screenshots");
  order.push_back("audio");
  order.push_back("quit_requested?");
  return order;
}

// raw_axes[1][2] is player 2's right_analog_x (players and the four axes counted from zero),
// seeded with -123. The step's poll finds no controller and resets it to 0 before the stick calls,
// so those calls pass 0.
TEST_F(Step, CallsTheRuntimeInItsFixedOrderAndQueuesOneScene) {
  game_context.raw_axes[1][2] = -123;
  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(call_names(), expected_order(false, false));
  EXPECT_EQ(engine_current_scene(), nullptr);
  ASSERT_EQ(threadstreamqueue_getcount(rc->scene_queue), 1);
  threadstream *scene = threadstreamqueue_getitem(rc->scene_queue);
  // The first int of the scene is skipped; the second is its kind.
  threadstream_unpack_int(scene);
  EXPECT_EQ(threadstream_unpack_int(scene), (uint32_t)THREADSTREAM_KIND_SCENE);
  threadstream_free(scene);
  // __sdl_tick__ receives an Integer as its first argument.
  EXPECT_EQ(eval_text("$runtime.calls.find { |call| call[0] == :__sdl_tick__ }[1].class"), "Integer");
  // Polling comes first: a player without a controller reads zero axes.
  EXPECT_EQ(eval_text("$runtime.calls.find { |call| call[0] == :right_analog_x_player_2 }"),
            "[:right_analog_x_player_2, 0]");
  EXPECT_EQ(game_context.raw_axes[1][2], 0);
  // The recorded current_fps call is its symbol followed by two Integer arguments.
  EXPECT_EQ(eval_text("$runtime.calls.find { |call| call[0] == :current_fps }.map(&:class)"),
            "[Symbol, Integer, Integer]");
}

// A truthy screenshot makes the step add draw_screenshots right after take_screenshot.
TEST_F(Step, AScreenshotRequestIsFollowedByDrawScreenshots) {
  set("screenshot=", mrb_true_value());
  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(call_names(), expected_order(false, true));
}

// The pass walk fills the step's scene: one passes command after the header, with the
// pixel arrays and the screenshots asked once each (the walk asks them, the step does not).
TEST_F(Step, TheSceneCarriesOnePassesCommandAndEachDrawingCallOnce) {
  set("screenshot=", mrb_true_value());
  EXPECT_EQ(simulation_step(), 1);
  threadstream *scene = threadstreamqueue_getitem(rc->scene_queue);
  ASSERT_NE(scene, nullptr);
  // Twelve bytes after the header are exactly the three ints read below, so nothing else was
  // written into the scene.
  ASSERT_EQ(scene->used, THREADSTREAM_SCENE_HEADER_SIZE + 12u);
  scene->read_pos = THREADSTREAM_SCENE_HEADER_SIZE;
  EXPECT_EQ(threadstream_unpack_int(scene), 8u);  // passes
  EXPECT_EQ(threadstream_unpack_int(scene), 0u);  // the stand-in's passes are no Array
  EXPECT_EQ(threadstream_unpack_int(scene), 1u);  // screenshots follow
  threadstream_free(scene);
  const std::vector<std::string> names = call_names();
  for (const char *once : {"pixel_arrays", "passes", "take_screenshot", "draw_screenshots"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), once), 1) << once;
  }
}

// main.rb appends second.rb to the runtime's list while it loads. Both files load in this step,
// the list ends empty and reload_complete is called once.
TEST_F(Step, QueuedFilesLoadInOrderWithFilesRequiredWhileLoadingInTheSameStep) {
  dir.write("app/main.rb", "$order << :main\n$runtime.list << 'app/second.rb'\n");
  dir.write("app/second.rb", "$order << :second\n");
  mrb_value list = mrb_ary_new(mrb);
  mrb_ary_push(mrb, list, mrb_str_new_cstr(mrb, "app/main.rb"));
  set("list=", list);

  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(eval_text("$order"), "[:main, :second]");
  EXPECT_EQ(eval_text("$runtime.list"), "[]");
  EXPECT_EQ(call_names(), expected_order(true, false));

  // Nothing queued: no reload_complete in the next step.
  mrb_funcall(mrb, runtime, "calls=", 1, mrb_ary_new(mrb));
  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(call_names(), expected_order(false, false));
}

// A raised error goes to pretty_print_exception_and_export!, and pause_for_error! gets the file's
// path as its last argument. The missing file adds nothing to $order, the syntax error is logged
// through SDL as a failed reload, and fine.rb still loads although it is given as a Symbol.
TEST_F(Step, AFileThatFailsToLoadDoesNotStopTheOthers) {
  dir.write("app/raises.rb", "raise 'load failure'\n");
  dir.write("app/broken.rb", "def (\n");
  dir.write("app/fine.rb", "$order << :fine\n");
  mrb_load_string(mrb, "$runtime.list = ['app/raises.rb', 'app/missing.rb', 'app/broken.rb', :'app/fine.rb']");
  // The capture is created before the step so that it collects the reload failure logged during
  // the step.
  SdlLogCapture log;
  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(eval_text("$order"), "[:fine]");
  EXPECT_EQ(eval_text("$runtime.calls.find { |call| call[0] == :export }"), "[:export, \"load failure\"]");
  EXPECT_EQ(eval_text("$runtime.calls.find { |call| call[0] == :pause_for_error! }.last"), "\"app/raises.rb\"");
  EXPECT_NE(log.all().find("* Failed to reload app/broken.rb\n"), std::string::npos) << log.all();
}

// Each named call fails in turn; record stores it before raising, so the order is unchanged, and
// its message reaches SDL's log.
TEST_F(Step, AFailingCallIsReportedAndClearedSoTheStepGoesOn) {
  for (const char *failing : {"current_fps", "__sdl_tick__", "pixel_arrays", "audio", "quit_requested?"}) {
    mrb_funcall(mrb, runtime, "calls=", 1, mrb_ary_new(mrb));
    set("raise_in=", mrb_symbol_value(mrb_intern_cstr(mrb, failing)));
    SdlLogCapture log;
    // A pending exception would make quit_requested? look truthy and end the engine.
    EXPECT_EQ(simulation_step(), 1) << failing;
    EXPECT_EQ(mrb->exc, nullptr) << failing;
    EXPECT_EQ(call_names(), expected_order(false, false)) << failing;
    EXPECT_NE(log.all().find(std::string(failing) + " failed"), std::string::npos) << log.all();
  }
}

// With quit set, the step returns 0 yet still queues its scene and delivers the pending log entry;
// elements 3 and 4 of that call hold the tag and the message.
TEST_F(Step, QuitRequestedEndsTheThreadAfterTheStepsWork) {
  set("quit=", mrb_true_value());
  log_info("Engine", "last words");
  EXPECT_EQ(simulation_step(), 0);
  EXPECT_EQ(threadstreamqueue_getcount(rc->scene_queue), 1);
  // The log still reaches the runtime in the step that ends.
  EXPECT_EQ(eval_text("$runtime.calls.select { |call| call[0] == :new_log_entry }.map { |call| call[3..4] }"),
            "[[\"Engine\", \"last words\"]]");
}

// A warning reaches new_log_entry as level 3, followed by an Integer time, the tag and the
// message.
TEST_F(Step, LogEntriesReachTheRuntimeWithLevelAndTime) {
  log_warn("Game", "careful");
  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(eval_text("entry = $runtime.calls.find { |call| call[0] == :new_log_entry }; [entry[1], entry[2].class, entry[3], entry[4]]"),
            "[3, Integer, \"Game\", \"careful\"]");
}

// SDL_QUIT sets player 1's quit slot to 1 and the event queue is drained. Every runtime call still
// happens, and the step returns 0.
TEST_F(Step, AWindowQuitEventEndsTheThread) {
  queue_event(SDL_QUIT);
  EXPECT_EQ(simulation_step(), 0);
  EXPECT_EQ(game_context.key_slots[0][GAME_QUIT_REQUEST_SLOT], 1u);
  EXPECT_EQ(threadstreamqueue_getcount(rc->event_queue), 0);
  EXPECT_EQ(call_names(), expected_order(false, false));
}

// Key and mouse events are consumed without ending the thread.
TEST_F(Step, OtherEventsDoNotEndIt) {
  queue_event(SDL_KEYDOWN);
  queue_event(SDL_MOUSEMOTION);
  EXPECT_EQ(simulation_step(), 1);
  EXPECT_EQ(threadstreamqueue_getcount(rc->event_queue), 0);
}

// While sleep_occurred_flag is set, the step returns 1 but makes no runtime call, not even for the
// pending log entry, and queues no scene.
TEST_F(Step, InTheBackgroundAStepDoesNothing) {
  SDL_AtomicSet(&sleep_occurred_flag, 1);
  log_info("Engine", "waits");
  EXPECT_EQ(simulation_step(), 1);
  SDL_AtomicSet(&sleep_occurred_flag, 0);
  EXPECT_TRUE(call_names().empty());
  EXPECT_EQ(threadstreamqueue_getcount(rc->scene_queue), 0);
}

}  // namespace
