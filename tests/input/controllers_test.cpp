// Game controllers on SDL's virtual joysticks: hot-plug, polling into key
// slots and axes, the edge pass and the raw joysticks of the mapping screen.
#include "input/controllers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "input/event_dispatch.h"
#include "tests/input/input_recorder.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

using Calls = std::vector<std::string>;

namespace {

// Each test starts SDL's game-controller subsystem afresh, and TearDown calls input_quit before
// SDL_Quit, so the input layer shuts down while the subsystem it used still exists.
class ControllersTest : public ::testing::Test {
 protected:
  // A failed SDL_Init ends the test here with SDL's own message rather than letting every later
  // call fail.
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
  void TearDown() override {
    input_quit();
    SDL_Quit();
  }

  // A virtual device; its device index. Game-controller type devices get SDL's own mapping,
  // with buttons and axes numbered as the SDL_CONTROLLER_* values.
  static int attach(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER, Uint16 vendor = 0x1234,
                    Uint16 product = 0x5678, const char *name = "Test pad") {
    // SDL_zero clears every field of the description, so only the version, type, counts, ids and
    // name set below differ from zero.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = (Uint16)type;
    // The axis and button counts equal SDL's controller maxima, so every SDL_CONTROLLER_* value
    // used as an index names an axis or button the device has.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    // SDL returns the new device index or a negative value; EXPECT rather than ASSERT lets the
    // test go on, and later calls then see that negative index.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    return index;
  }
  // Every event SDL queued, through the dispatch.
  void pump() {
    // SDL_PumpEvents gathers the device added and removed events first; each queued event then
    // goes through input_dispatch_event with quit_slot_ as its quit slot, as the engine's event
    // loop would deliver it.
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) input_dispatch_event(nullptr, &quit_slot_, &e);
  }
  // Gives nullptr when no controller is bound to the player; the set helpers then hand SDL that
  // null and their ASSERT fails.
  static SDL_Joystick *joystick_of(int player) {
    SDL_GameController *controller = controller_for_player(player);
    return controller ? SDL_GameControllerGetJoystick(controller) : nullptr;
  }
  // SDL_JoystickUpdate after the change brings the virtual button's new state into the joystick,
  // so the next controller_poll reads it; an ASSERT here returns only from this helper.
  static void set_button(int player, SDL_GameControllerButton button, int down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_of(player), button, (Uint8)down), 0) << SDL_GetError();
    SDL_JoystickUpdate();
  }
  static void set_axis(int player, SDL_GameControllerAxis axis, Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_of(player), axis, value), 0) << SDL_GetError();
    SDL_JoystickUpdate();
  }
  // The joystick reading that the controller layer reports as exactly `reading` on a trigger
  // (triggers are rescaled from the joystick's full range); -40000 when there is none.
  static int trigger_input_for(int player, SDL_GameControllerAxis axis, int reading) {
    // Tries every Sint16 from -32768 upward and returns the first whose rescaled reading matches;
    // the worst case is 65536 axis updates, and the axis is left at the last value tried.
    for (int v = -32768; v <= 32767; v++) {
      set_axis(player, axis, (Sint16)v);
      if (SDL_GameControllerGetAxis(controller_for_player(player), axis) == reading) return v;
    }
    // -40000 lies outside the Sint16 range, so it can never be mistaken for a value that was
    // found.
    return -40000;
  }
  // The slots in state 1 after one poll from all idle.
  static std::set<int> pressed_after_poll(int player, int32_t *axes = nullptr) {
    // All slots start at 0, so a slot at 1 afterwards is one this single poll saw go down from
    // idle; local_axes takes the readings when the caller does not want them.
    uint32_t slots[CONTROLLER_SLOTS] = {0};
    int32_t local_axes[CONTROLLER_AXES];
    controller_poll(slots, axes ? axes : local_axes, player);
    std::set<int> pressed;
    for (int s = 0; s < CONTROLLER_SLOTS; s++) {
      if (slots[s] == 1) pressed.insert(s);
    }
    return pressed;
  }
  // The calls since the last take, without the axis readings SDL reports as devices open.
  Calls take() {
    // rfind with position 0 is a prefix test: only calls beginning with rawjoystick_axis( are
    // dropped, every other call is kept in order.
    Calls calls;
    for (const std::string &call : recorder_.take()) {
      if (call.rfind("rawjoystick_axis(", 0) != 0) calls.push_back(call);
    }
    return calls;
  }
  static bool contains(const std::vector<std::string> &lines, const std::string &text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  // The recorder collects the runtime calls and log lines the input layer makes; quit_slot_ is the
  // quit slot passed to the dispatch.
  InputRecorder recorder_;
  uint32_t quit_slot_ = 0;
};

// Five devices but four player places: the first four get players one to four in attach order and
// the fifth is logged and not bound.
TEST_F(ControllersTest, HotPlugBindsPlayersInOrderAndAFifthIsClosed) {
  int indexes[5];
  // The device indexes are kept so that indexes[1], player two's device, can be detached later.
  for (int &index : indexes) index = attach();
  pump();
  EXPECT_EQ(take(), (Calls{"controller_one_connected()", "controller_two_connected()",
                                     "controller_three_connected()", "controller_four_connected()"}));
  std::vector<std::string> log = recorder_.log_lines();
  EXPECT_TRUE(contains(log, "New controller info:"));
  EXPECT_TRUE(contains(log, "  Device name: Test pad"));
  EXPECT_TRUE(contains(log, "  USB Vendor: 0x1234"));
  EXPECT_TRUE(contains(log, "  USB Product: 0x5678"));
  EXPECT_TRUE(contains(log, "  Assigned to: player 4"));
  EXPECT_TRUE(contains(log, "No available controller slots, ignoring."));
  for (int player = 1; player <= 4; player++) EXPECT_NE(controller_for_player(player), nullptr);

  // Player two leaves; the fifth device is not bound in its place.
  const SDL_JoystickID second = SDL_JoystickInstanceID(joystick_of(2));
  // Detaching the virtual device queues its removal event; nothing reaches the input layer until
  // pump dispatches it.
  ASSERT_EQ(SDL_JoystickDetachVirtual(indexes[1]), 0) << SDL_GetError();
  pump();
  const Calls calls = take();
  EXPECT_TRUE(contains(calls, "rawjoystick_disconnected(" + std::to_string(second) + ")"));
  EXPECT_TRUE(contains(calls, "controller_two_disconnected()"));
  // Exactly the raw disconnect and player two's disconnect: the fifth device, closed at plug-in,
  // does not take the freed place.
  EXPECT_EQ(calls.size(), 2u);
  log = recorder_.log_lines();
  EXPECT_TRUE(contains(log, "Game controller disconnect: instance=" + std::to_string(second) + " (Test pad)"));
  EXPECT_TRUE(contains(log, "This was player two's controller."));
  EXPECT_EQ(controller_for_player(2), nullptr);

  // A device plugged in now takes the free place.
  attach();
  pump();
  // The newly attached device fills player two, the lowest free place, and no other player is
  // announced.
  EXPECT_EQ(take(), Calls{"controller_two_connected()"});
}

// The bound is strict: 20000 in either direction sets no slot, 20001 does; positive Y is slot 2
// and negative Y slot 1, X gives 4 and 3, and both sticks share these four slots.
TEST_F(ControllersTest, SticksSetDirectionsOnlyBeyondTwentyThousand) {
  attach();
  pump();
  struct Case {
    SDL_GameControllerAxis axis;
    Sint16 value;
    std::set<int> pressed;
  } cases[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, 20000, {}},   {SDL_CONTROLLER_AXIS_LEFTX, 20001, {4}},
      {SDL_CONTROLLER_AXIS_LEFTX, -20000, {}},  {SDL_CONTROLLER_AXIS_LEFTX, -20001, {3}},
      {SDL_CONTROLLER_AXIS_LEFTY, 20001, {2}},  {SDL_CONTROLLER_AXIS_LEFTY, -20001, {1}},
      {SDL_CONTROLLER_AXIS_LEFTY, 20000, {}},   {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {4}},
      {SDL_CONTROLLER_AXIS_RIGHTX, -32768, {3}}, {SDL_CONTROLLER_AXIS_RIGHTY, 20001, {2}},
      {SDL_CONTROLLER_AXIS_RIGHTY, -20001, {1}}, {SDL_CONTROLLER_AXIS_RIGHTY, -20000, {}},
  };
  for (const Case &c : cases) {
    // Axes 0 to 3 are LEFTX, LEFTY, RIGHTX and RIGHTY in SDL's numbering; zeroing all four first
    // leaves only the case's axis away from the centre.
    for (int axis = 0; axis < 4; axis++) set_axis(1, (SDL_GameControllerAxis)axis, 0);
    set_axis(1, c.axis, c.value);
    // The 9s show whether the poll wrote every axis, as each must end at its reading or at 0.
    int32_t axes[CONTROLLER_AXES] = {9, 9, 9, 9};
    EXPECT_EQ(pressed_after_poll(1, axes), c.pressed) << "axis " << c.axis << " at " << c.value;
    // The axes carry the raw readings even where no slot is set: LEFTX at 20000 is reported as
    // 20000.
    for (int axis = 0; axis < 4; axis++) EXPECT_EQ(axes[axis], axis == (int)c.axis ? c.value : 0);
  }
}

// Each D-pad direction sets both a direction slot (1 to 4) and a slot of its own (24 to 27); every
// other button sets one slot.
TEST_F(ControllersTest, ButtonsAndTriggersFillTheirSlots) {
  attach();
  pump();
  struct Case {
    SDL_GameControllerButton button;
    std::set<int> pressed;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {1, 24}},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {2, 25}},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {3, 26}},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {4, 27}},
      {SDL_CONTROLLER_BUTTON_START, {13}},          {SDL_CONTROLLER_BUTTON_B, {14}},
      {SDL_CONTROLLER_BUTTON_A, {15}},              {SDL_CONTROLLER_BUTTON_X, {16}},
      {SDL_CONTROLLER_BUTTON_Y, {17}},              {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {18}},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {19}},  {SDL_CONTROLLER_BUTTON_LEFTSTICK, {20}},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, {21}},     {SDL_CONTROLLER_BUTTON_BACK, {28}},
      {SDL_CONTROLLER_BUTTON_GUIDE, {29}},
  };
  for (const Case &c : cases) {
    set_button(1, c.button, 1);
    EXPECT_EQ(pressed_after_poll(1), c.pressed) << SDL_GameControllerGetStringForButton(c.button);
    // Releasing the button after each case lets the next case start from all idle, and the final
    // poll checks that no slot stays down.
    set_button(1, c.button, 0);
  }
  EXPECT_EQ(pressed_after_poll(1), std::set<int>{});

  struct TriggerCase {
    SDL_GameControllerAxis axis;
    int slot;
  } triggers[] = {{SDL_CONTROLLER_AXIS_TRIGGERLEFT, 22}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 23}};
  // Triggers are rescaled by SDL's controller layer, so the joystick values giving readings 20000
  // and 20001 are searched for instead of written directly.
  for (const TriggerCase &t : triggers) {
    const int at_bound = trigger_input_for(1, t.axis, 20000);
    const int above = trigger_input_for(1, t.axis, 20001);
    ASSERT_NE(at_bound, -40000);
    ASSERT_NE(above, -40000);
    set_axis(1, t.axis, (Sint16)at_bound);
    EXPECT_EQ(pressed_after_poll(1), std::set<int>{}) << "trigger at 20000";
    set_axis(1, t.axis, (Sint16)above);
    EXPECT_EQ(pressed_after_poll(1), std::set<int>{t.slot}) << "trigger at 20001";
    // Back to the bottom of the joystick range, so the other trigger's case starts with this one
    // released.
    set_axis(1, t.axis, -32768);
  }
}

// The traced states are 1 for a polled press, 2 after the down is announced, 3 for a polled
// release and 0 once the up is announced; each announcement comes one step after the poll that saw
// the change.
TEST_F(ControllersTest, PressHoldAndReleaseReachTheRuntimeOnTheirSteps) {
  attach();
  pump();
  take();
  uint32_t slots[CONTROLLER_SLOTS] = {0};
  int32_t axes[CONTROLLER_AXES];
  // One simulation step: edges, then (events), then polling.
  auto step = [&] {
    controller_key_edges(slots, 1);
    controller_poll(slots, axes, 1);
    return take();
  };
  set_button(1, SDL_CONTROLLER_BUTTON_A, 1);
  EXPECT_EQ(step(), Calls{});  // step n polls the press
  EXPECT_EQ(slots[15], 1u);
  // The edge pass turns slot 15 from 1 into a key_down, after which the later steps report it as
  // held.
  EXPECT_EQ(step(), Calls{"controller_key_down(1, 15)"});
  EXPECT_EQ(step(), Calls{"controller_key_held(1, 15)"});
  EXPECT_EQ(step(), Calls{"controller_key_held(1, 15)"});
  set_button(1, SDL_CONTROLLER_BUTTON_A, 0);
  EXPECT_EQ(step(), Calls{"controller_key_held(1, 15)"});
  // The poll of the step that still reported held saw the release and set 3; the next step's edge
  // pass announces the up.
  EXPECT_EQ(slots[15], 3u);
  EXPECT_EQ(step(), Calls{"controller_key_up(1, 15)"});
  EXPECT_EQ(step(), Calls{});
  EXPECT_EQ(slots[15], 0u);

  // Released and pressed again before the release was announced: it starts over as a press.
  set_button(1, SDL_CONTROLLER_BUTTON_A, 1);
  // Two steps bring slot 15 to the announced, held state before the quick release and press.
  step();
  step();
  set_button(1, SDL_CONTROLLER_BUTTON_A, 0);
  controller_poll(slots, axes, 1);
  set_button(1, SDL_CONTROLLER_BUTTON_A, 1);
  controller_poll(slots, axes, 1);
  // The second poll sees a press on a slot still at 3 and sets 1, not 2, so the runtime gets a
  // fresh key_down instead of a continued hold.
  EXPECT_EQ(slots[15], 1u);
  take();
  EXPECT_EQ(step(), Calls{"controller_key_down(1, 15)"});
}

// Player two holds A and pushes the left stick; after one poll and edge pass slot 15 is at 2 and
// axis 0 holds the raw 12345.
TEST_F(ControllersTest, UnpluggingWhileHeldReleasesTheButtons) {
  attach();
  const int second = attach();
  pump();
  set_button(2, SDL_CONTROLLER_BUTTON_A, 1);
  set_axis(2, SDL_CONTROLLER_AXIS_LEFTX, 12345);
  uint32_t slots[CONTROLLER_SLOTS] = {0};
  int32_t axes[CONTROLLER_AXES];
  controller_poll(slots, axes, 2);
  controller_key_edges(slots, 2);
  EXPECT_EQ(axes[0], 12345);
  take();

  ASSERT_EQ(SDL_JoystickDetachVirtual(second), 0);
  pump();
  EXPECT_TRUE(contains(take(), "controller_two_disconnected()"));
  EXPECT_EQ(slots[15], 2u);  // the removal itself leaves the slots alone
  // With no controller left for player two, the poll treats every slot as released, turning 2 into
  // 3, and zeroes the axes.
  controller_poll(slots, axes, 2);
  EXPECT_EQ(slots[15], 3u);
  EXPECT_EQ(axes[0], 0);
  controller_key_edges(slots, 2);
  EXPECT_EQ(take(), Calls{"controller_key_up(2, 15)"});
}

// With no controller bound, a held slot becomes released while slot 5 keeps its pending 1 and
// every axis reads 0.
TEST_F(ControllersTest, PollingWithoutAControllerKeepsTheQuitRequest) {
  uint32_t slots[CONTROLLER_SLOTS] = {0};
  slots[5] = 1;  // player 1's quit slot
  slots[7] = 2;
  int32_t axes[CONTROLLER_AXES] = {5, 5, 5, 5};
  controller_poll(slots, axes, 1);
  EXPECT_EQ(slots[5], 1u);
  EXPECT_EQ(slots[7], 3u);
  for (int32_t axis : axes) EXPECT_EQ(axis, 0);
  // Player numbers outside 1 to 4 touch nothing.
  controller_poll(slots, axes, 5);
  controller_poll(slots, axes, 0);
  // Slot 7 is still 3 after the polls for players 5 and 0, which a poll for a valid player without
  // a controller would also leave as it is.
  EXPECT_EQ(slots[7], 3u);
}

// config_ui -1 binds only game controllers and ignores other joysticks, 0 binds game controllers
// and hands others to the mapping screen raw, 1 hands every device over raw.
TEST_F(ControllersTest, ConfigUiDecidesWhichJoysticksReachTheMappingScreen) {
  struct Case {
    const char *config_ui;
    SDL_JoystickType type;
    bool raw, controller;
  } cases[] = {
      {"-1", SDL_JOYSTICK_TYPE_GAMECONTROLLER, false, true},
      {"-1", SDL_JOYSTICK_TYPE_WHEEL, false, false},
      {"0", SDL_JOYSTICK_TYPE_GAMECONTROLLER, false, true},
      {"0", SDL_JOYSTICK_TYPE_WHEEL, true, false},
      {"1", SDL_JOYSTICK_TYPE_GAMECONTROLLER, true, false},
      {"1", SDL_JOYSTICK_TYPE_WHEEL, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("config_ui ") + c.config_ui + (c.type == SDL_JOYSTICK_TYPE_WHEEL ? " wheel" : " pad"));
    // The setting is set before the device is attached, as it decides at plug-in which path the
    // device takes.
    InputRecorder::set_config_ui(c.config_ui);
    const int index = attach(c.type, 0x1234, 0x5678, "Wheel or pad");
    pump();
    const Calls calls = take();
    const std::vector<std::string> log = recorder_.log_lines();
    bool raw = false;
    // Any call starting with rawjoystick_connected( counts as the device reaching the mapping
    // screen.
    for (const std::string &call : calls) raw = raw || call.rfind("rawjoystick_connected(", 0) == 0;
    EXPECT_EQ(raw, c.raw);
    EXPECT_EQ(contains(calls, "controller_one_connected()"), c.controller);
    if (std::string(c.config_ui) == "-1") {
      EXPECT_TRUE(contains(log,
                           "New non-controller joystick connected, but cvar_controller_config_ui is set to not "
                           "configure them. Ignoring."));
    }
    if (raw) {
      const SDL_JoystickID jid = SDL_JoystickGetDeviceInstanceID(index);
      // 33 bytes hold the 32 hex digits of the GUID string and its terminating NUL.
      char guid[33];
      SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof(guid));
      EXPECT_TRUE(contains(calls, "rawjoystick_connected(" + std::to_string(jid) + ", \"Wheel or pad\", \"" + guid +
                                      "\")"));
      EXPECT_TRUE(contains(log, "New non-controller joystick connected! idx=" + std::to_string(index) +
                                    " name='Wheel or pad' vendor=0x1234, product=0x5678, ignore=false"));
      EXPECT_TRUE(contains(log, "Opened joystick 'Wheel or pad': idx=" + std::to_string(index) +
                                    " jid=" + std::to_string(jid) + " guid='" + guid + "'"));
      // Closing returns 1 for a raw joystick that was open and 0 when there is none under that id.
      EXPECT_EQ(close_raw_joystick(jid), 1);
      EXPECT_EQ(close_raw_joystick(jid), 0);  // already closed: nothing
    }
    // Each case detaches its device and drains both the calls and the log, so the next case's
    // checks see only its own output.
    SDL_JoystickDetachVirtual(index);
    pump();
    take();
    recorder_.log_lines();
  }
}

// With config_ui 1 this vendor and product pair still gets no rawjoystick_connected call; the log
// line shows ignore=true and prints the vendor without its leading zero.
TEST_F(ControllersTest, TheReceiverThatIsNoGamePadIsIgnored) {
  InputRecorder::set_config_ui("1");
  const int index = attach(SDL_JOYSTICK_TYPE_UNKNOWN, 0x046D, 0xC626, "Receiver");
  pump();
  for (const std::string &call : take()) EXPECT_EQ(call.rfind("rawjoystick_connected(", 0), std::string::npos);
  EXPECT_TRUE(contains(recorder_.log_lines(), "New non-controller joystick connected! idx=" + std::to_string(index) +
                                                  " name='Receiver' vendor=0x46D, product=0xC626, ignore=true"));
}

// Under config_ui 1 even a game controller starts raw; converting it returns 1, binds player one
// and removes the raw joystick.
TEST_F(ControllersTest, ARawGameControllerConvertsIntoAPlayersController) {
  InputRecorder::set_config_ui("1");
  const int index = attach();
  pump();
  const SDL_JoystickID jid = SDL_JoystickGetDeviceInstanceID(index);
  take();
  EXPECT_EQ(controller_for_player(1), nullptr);
  EXPECT_EQ(convert_rawjoystick_to_controller(jid), 1);
  EXPECT_EQ(take(), Calls{"controller_one_connected()"});
  EXPECT_NE(controller_for_player(1), nullptr);
  // The raw joystick is gone: neither closing nor converting it again does anything.
  EXPECT_EQ(close_raw_joystick(jid), 0);
  EXPECT_EQ(convert_rawjoystick_to_controller(jid), 0);
  EXPECT_EQ(take(), Calls{});
}

TEST_F(ControllersTest, ADeviceAnnouncedTwiceStaysWithOnePlayer) {
  // A converted raw joystick can also arrive as a controller-added event.
  const int index = attach();
  pump();
  EXPECT_EQ(take(), Calls{"controller_one_connected()"});
  // Opening the same device index again returns 0, announces nothing and binds no second player.
  EXPECT_EQ(open_game_controller(index), 0);
  EXPECT_EQ(take(), Calls{});
  EXPECT_TRUE(contains(recorder_.log_lines(), "  Already assigned to player 1, ignoring."));
  EXPECT_EQ(controller_for_player(2), nullptr);
  // The extra reference was given back: unplugging still releases player 1's controller.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump();
  EXPECT_TRUE(contains(take(), "controller_one_disconnected()"));
  EXPECT_EQ(controller_for_player(1), nullptr);
}

TEST_F(ControllersTest, RemovalOfUnknownOrUnboundControllersIsLogged) {
  // An instance id that no controller has returns 0 and is logged with a placeholder for its name.
  EXPECT_EQ(controller_device_removed(4242), 0);
  EXPECT_TRUE(contains(recorder_.log_lines(), "Game controller disconnect: instance=4242 ([don't know name?])"));
  // Opened by somebody else, never bound to a player.
  const int index = attach();
  // Opened straight through SDL, so the input layer never bound it to a player.
  SDL_GameController *other = SDL_GameControllerOpen(index);
  ASSERT_NE(other, nullptr);
  const SDL_JoystickID jid = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(other));
  EXPECT_EQ(controller_device_removed(jid), 0);
  const std::vector<std::string> log = recorder_.log_lines();
  EXPECT_TRUE(contains(log, "This controller was not assigned to a player."));
  // The removal closes even a controller no player held: SDL no longer finds one under that
  // instance id.
  EXPECT_EQ(SDL_GameControllerFromInstanceID(jid), nullptr);  // closed
  EXPECT_EQ(take(), Calls{});
}

TEST_F(ControllersTest, AddedMappingsApplyAtOnceAndAreAppendedToTheUserFile) {
  TempDir dir;
  const char *first = "03000000aaaa0000bbbb000000000000,First pad,a:b0,b:b1,";
  const char *second = "03000000cccc0000dddd000000000000,Second pad,a:b1,b:b0,";
  // Each saved mapping returns 1 and is appended as its own line in add order, each ending in a
  // newline.
  EXPECT_EQ(add_controller_config(first, dir.path().c_str()), 1);
  EXPECT_EQ(add_controller_config(second, dir.path().c_str()), 1);
  EXPECT_EQ(dir.read("user_controller_mappings.txt"), std::string(first) + "\n" + second + "\n");
  // The mapping is in SDL's table at once, with no restart or reload between saving and lookup.
  char *mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString("03000000aaaa0000bbbb000000000000"));
  ASSERT_NE(mapping, nullptr);
  EXPECT_NE(std::string(mapping).find("First pad"), std::string::npos);
  SDL_free(mapping);
  // Without a base directory the mapping still applies but nothing is written.
  EXPECT_EQ(add_controller_config(first, nullptr), 0);
  // A null mapping returns 0 as well, and the file read above is unchanged by either call.
  EXPECT_EQ(add_controller_config(nullptr, dir.path().c_str()), 0);
}

// A full disk: the line is not half written into the file, the earlier
// lines stay, and the log says why.
TEST_F(ControllersTest, AMappingThatCannotBeSavedLeavesTheFileWholeAndIsLogged) {
  TempDir dir;
  const std::string first = "03000000aaaa0000bbbb000000000000,First pad,a:b0,b:b1,";
  const std::string second = "03000000cccc0000dddd000000000000,Second pad,a:b1,b:b0,x:b2,y:b3,";
  ASSERT_EQ(add_controller_config(first.c_str(), dir.path().c_str()), 1);
  {
    // The cap is 53 + 1 + 32 = 86 bytes: room for the first line and its newline but only 32 of
    // the 65 bytes the second line needs; the scope ends before the file is read back.
    FileSizeLimit limit(first.size() + 1 + second.size() / 2);
    EXPECT_EQ(add_controller_config(second.c_str(), dir.path().c_str()), 0);
  }
  EXPECT_EQ(dir.read("user_controller_mappings.txt"), first + "\n");
  const std::vector<std::string> log = recorder_.log_lines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &line) {
    return line.find("could not be saved to user_controller_mappings.txt") != std::string::npos;
  }));
}

TEST_F(ControllersTest, AnUnknownJoystickBecomesAControllerOnceItsMappingIsSaved) {
  TempDir dir;
  InputRecorder::set_config_ui("0");
  const struct {
    Uint16 vendor, product;
    const char *name;
  } devices[] = {{0x2222, 0x3333, "Vendor pad"}, {0, 0, "No ids pad"}};
  // One device with vendor and product ids and one with both at zero, each through the same
  // conversion.
  for (const auto &device : devices) {
    SCOPED_TRACE(device.name);
    const int index = attach(SDL_JOYSTICK_TYPE_UNKNOWN, device.vendor, device.product, device.name);
    pump();
    const SDL_JoystickID jid = SDL_JoystickGetDeviceInstanceID(index);
    // SDL has no mapping for an unknown-type device yet, so it can only start as a raw joystick.
    ASSERT_FALSE(SDL_IsGameController(index));
    take();
    recorder_.log_lines();
    // Not known yet: it stays a raw joystick the mapping screen can still reach.
    EXPECT_EQ(convert_rawjoystick_to_controller(jid), 0);
    EXPECT_TRUE(contains(recorder_.log_lines(), "Joystick jid=" + std::to_string(jid) +
                                                    " is still not recognised as a game controller; keeping it as a "
                                                    "raw joystick"));
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof(guid));
    // As the mapping screen writes the line: the GUID's name checksum (hex digits 4 to 7) zeroed.
    std::string line_guid = guid;
    line_guid.replace(4, 4, "0000");
    const std::string mapping = line_guid + "," + device.name + ",platform:Linux,a:b0,b:b1,leftx:a0,";
    // Saving the mapping applies it to SDL as well, so the same instance id now converts.
    EXPECT_EQ(add_controller_config(mapping.c_str(), dir.path().c_str()), 1);
    EXPECT_EQ(convert_rawjoystick_to_controller(jid), 1);
    EXPECT_TRUE(contains(take(), "controller_one_connected()"));
    ASSERT_NE(controller_for_player(1), nullptr);
    EXPECT_EQ(close_raw_joystick(jid), 0);  // no raw joystick left behind
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    pump();
    take();
  }
}

// A name holding either a line feed or a carriage return makes add_controller_config return 0.
TEST_F(ControllersTest, AMappingWithALineBreakIsRefused) {
  TempDir dir;
  const std::string guid = "03000000eeee0000ffff000000000000";
  for (const char *name : {"Two\nlines", "Carriage\rreturn"}) {
    const std::string mapping = guid + "," + name + ",a:b0,";
    EXPECT_EQ(add_controller_config(mapping.c_str(), dir.path().c_str()), 0) << name;
  }
  // Refused before any write: the user file is never created.
  EXPECT_FALSE(dir.exists("user_controller_mappings.txt"));
  // Refused before SDL sees it: no mapping is registered under the GUID.
  EXPECT_EQ(SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid.c_str())), nullptr);
  EXPECT_TRUE(contains(recorder_.log_lines(), "Refusing a controller mapping that holds a line break"));
}

}  // namespace
