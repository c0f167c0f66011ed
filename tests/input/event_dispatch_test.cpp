// The native half of event dispatch, fed with events built in memory.
#include "input/event_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/touch.h"
#include "render/render_context.h"
#include "tests/input/input_recorder.h"

using Calls = std::vector<std::string>;

namespace {

// Each test gets a fresh fixture. recorder_ is declared first, so it is built before and destroyed
// after the others, and its constructor routes every runtime call into a list that take() drains.
// rc_ stands for the game window and quit_slot_ receives quit requests.
class EventDispatchTest : public ::testing::Test {
 protected:
  // rc_ is zeroed first, so only these fields matter: window id 7 is the one window events must
  // match, the 1280 x 720 logical size scales finger positions, and both focus flags start at 1 so
  // that a lost-focus event has something to clear.
  void SetUp() override {
    SDL_zero(rc_);
    rc_.window_id = 7;
    rc_.logical_width = 1280;
    rc_.logical_height = 720;
    SDL_AtomicSet(&rc_.keyboard_focus, 1);
    SDL_AtomicSet(&rc_.mouse_focus, 1);
  }
  // input_quit frees fingers still down and resets the touch id counter (the last test checks
  // both), so finger ids and the mouse-driving finger never carry over into the next test.
  void TearDown() override { input_quit(); }

  // Every fixture dispatch goes through the same render context and quit slot; tests that need a
  // null for either call input_dispatch_event directly.
  void dispatch(const SDL_Event &event) { input_dispatch_event(&rc_, &quit_slot_, &event); }

  // Positions are normalized floats as SDL gives them, scaled later to logical pixels. touch_id
  // defaults to 3; a touch id of -1 marks the touches SDL makes from the mouse, which are ignored.
  static SDL_Event finger(Uint32 type, SDL_FingerID finger_id, float x, float y, SDL_TouchID touch_id = 3) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.tfinger.touchId = touch_id;
    e.tfinger.fingerId = finger_id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  // Only the window id and the sub-event are set, because focus handling reads nothing else.
  static SDL_Event window(Uint32 window_id, Uint8 sub) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_id;
    e.window.event = sub;
    return e;
  }

  InputRecorder recorder_;
  RenderContext rc_;
  // Stays 0 until an SDL_QUIT event is dispatched, which sets it to 1.
  uint32_t quit_slot_ = 0;
};

// Each case is dispatched alone and take() empties the list between cases, so each event must
// produce exactly one runtime call with these exact arguments.
TEST_F(EventDispatchTest, PlainEventsBecomeTheirRuntimeCalls) {
  struct Case {
    const char *what;
    SDL_Event event;
    const char *call;
  };
  std::vector<Case> cases;
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_F5;
  e.key.keysym.mod = KMOD_LSHIFT | KMOD_NUM;
  e.key.repeat = 1;  // repeats pass too
  // Key and modifier go through unchanged as SDL numbers them: the keycode of SDLK_F5, and the
  // modifier as KMOD_LSHIFT (1) | KMOD_NUM (4096) = 4097.
  cases.push_back({"key down", e, "key_down_raw(1073741886, 4097)"});
  e.type = SDL_KEYUP;
  e.key.keysym.sym = 'a';
  e.key.keysym.mod = 0;
  cases.push_back({"key up", e, "key_up_raw(97, 0)"});
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  // which 0 is a real mouse rather than SDL_TOUCH_MOUSEID, so the move is reported, and
  // coordinates outside the logical size (y = -4) are passed on without clamping.
  e.motion.which = 0;
  e.motion.x = 1279;
  e.motion.y = -4;
  cases.push_back({"mouse move", e, "mouse_move(1279, -4)"});
  SDL_zero(e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  // Button numbers are SDL's own: SDL_BUTTON_RIGHT is 3 here and SDL_BUTTON_X2 is 5 below.
  cases.push_back({"button down", e, "mouse_button_pressed(3)"});
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_X2;
  cases.push_back({"button up", e, "mouse_button_up(5)"});
  SDL_zero(e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.x = -1;
  e.wheel.y = 3;
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // Only the direction flag becomes a bool; the x and y deltas are never negated for a flipped
  // wheel.
  cases.push_back({"wheel flipped", e, "mouse_wheel(-1, 3, true)"});
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  cases.push_back({"wheel normal", e, "mouse_wheel(-1, 3, false)"});
  SDL_zero(e);
  e.type = SDL_JOYAXISMOTION;
  e.jaxis.which = 9;
  e.jaxis.axis = 2;
  // The extreme axis value -32768 passes through unscaled.
  e.jaxis.value = -32768;
  cases.push_back({"raw axis", e, "rawjoystick_axis(9, 2, -32768)"});
  SDL_zero(e);
  e.type = SDL_JOYHATMOTION;
  e.jhat.which = 9;
  e.jhat.hat = 1;
  e.jhat.value = SDL_HAT_LEFTUP;
  // The hat value is SDL's bitmask: SDL_HAT_LEFT (8) | SDL_HAT_UP (1) = 9.
  cases.push_back({"raw hat", e, "rawjoystick_hat(9, 1, 9)"});
  SDL_zero(e);
  e.type = SDL_JOYBUTTONDOWN;
  e.jbutton.which = 9;
  e.jbutton.button = 4;
  e.jbutton.state = SDL_PRESSED;
  // The button state byte is reported as a bool, true for SDL_PRESSED.
  cases.push_back({"raw button down", e, "rawjoystick_button(9, 4, true)"});
  e.type = SDL_JOYBUTTONUP;
  e.jbutton.state = SDL_RELEASED;
  cases.push_back({"raw button up", e, "rawjoystick_button(9, 4, false)"});
  SDL_zero(e);
  e.type = SDL_JOYDEVICEREMOVED;
  e.jdevice.which = 12;
  cases.push_back({"raw joystick removed", e, "rawjoystick_disconnected(12)"});

  for (const Case &c : cases) {
    dispatch(c.event);
    EXPECT_EQ(recorder_.take(), Calls{c.call}) << c.what;
  }
  // A removed joystick also queues a log line; log_lines reads the entries queued so far, and the
  // last one must name the device id.
  EXPECT_EQ(recorder_.log_lines().back(), "Joystick jid 12 disconnected.");
  // None of these events may touch the quit slot.
  EXPECT_EQ(quit_slot_, 0u);
}

TEST_F(EventDispatchTest, TextIsBoundedByTheEventsOwnBuffer) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, "\xC3\xA9t\xC3\xA9", sizeof(e.text.text));
  dispatch(e);
  EXPECT_EQ(recorder_.take(), Calls{"textinput(\"\xC3\xA9t\xC3\xA9\")"});
  // A batch holds whatever bytes it was given: an unterminated text stops at the buffer's end.
  SDL_memset(e.text.text, 'x', sizeof(e.text.text));
  // After the memset the buffer holds no terminating NUL, so the expected text is exactly
  // sizeof(e.text.text) bytes: dispatch must read no further than the event's own buffer.
  dispatch(e);
  EXPECT_EQ(recorder_.take(), Calls{"textinput(\"" + std::string(sizeof(e.text.text), 'x') + "\")"});
}

// SDL copies touches into mouse events marked SDL_TOUCH_MOUSEID. Motion, buttons and wheel with
// that id are all dropped, because fingers are reported by their own path.
TEST_F(EventDispatchTest, MouseInputThatSdlMadeFromTouchesIsIgnored) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  e.motion.which = SDL_TOUCH_MOUSEID;
  dispatch(e);
  SDL_zero(e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.which = SDL_TOUCH_MOUSEID;
  e.button.button = 1;
  dispatch(e);
  e.type = SDL_MOUSEBUTTONUP;
  dispatch(e);
  SDL_zero(e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.which = SDL_TOUCH_MOUSEID;
  e.wheel.y = 1;
  dispatch(e);
  // And the touches SDL made from the mouse.
  dispatch(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, -1));
  dispatch(finger(SDL_FINGERUP, 1, 0.5f, 0.5f, -1));
  // Nothing is reported, and the mouse-made touches leave no finger in the list.
  EXPECT_EQ(recorder_.take(), Calls{});
  EXPECT_EQ(touch_count(), 0);
}

// Only window 7, rc_'s window id, changes focus; each change sets the atomic flag and reports one
// runtime call.
TEST_F(EventDispatchTest, FocusFollowsTheGameWindowOnly) {
  // FOCUS_LOST clears keyboard_focus; LEAVE and ENTER drive mouse_focus in the same way.
  dispatch(window(7, SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_EQ(SDL_AtomicGet(&rc_.keyboard_focus), 0);
  dispatch(window(8, SDL_WINDOWEVENT_FOCUS_GAINED));  // another window
  EXPECT_EQ(SDL_AtomicGet(&rc_.keyboard_focus), 0);
  dispatch(window(7, SDL_WINDOWEVENT_LEAVE));
  EXPECT_EQ(SDL_AtomicGet(&rc_.mouse_focus), 0);
  dispatch(window(8, SDL_WINDOWEVENT_ENTER));
  EXPECT_EQ(SDL_AtomicGet(&rc_.mouse_focus), 0);
  dispatch(window(7, SDL_WINDOWEVENT_ENTER));
  dispatch(window(7, SDL_WINDOWEVENT_FOCUS_GAINED));
  dispatch(window(7, SDL_WINDOWEVENT_RESIZED));  // no focus meaning
  EXPECT_EQ(SDL_AtomicGet(&rc_.mouse_focus), 1);
  EXPECT_EQ(SDL_AtomicGet(&rc_.keyboard_focus), 1);
  // Just four calls appear, in dispatch order: the events for window 8 and the RESIZED event
  // produce none.
  EXPECT_EQ(recorder_.take(), (Calls{"window_keyboard_focus_changed(false)", "window_mouse_focus_changed(false)",
                                     "window_mouse_focus_changed(true)", "window_keyboard_focus_changed(true)"}));
  // Without a render context there is no game window to match.
  const SDL_Event lost = window(7, SDL_WINDOWEVENT_FOCUS_LOST);
  // A null render context gives no window id to compare with, so even window 7's event is dropped.
  input_dispatch_event(nullptr, &quit_slot_, &lost);
  EXPECT_EQ(recorder_.take(), Calls{});
}

// SDL_QUIT only sets the slot to 1; the runtime is not called.
TEST_F(EventDispatchTest, QuitSetsTheQuitSlot) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_QUIT;
  dispatch(e);
  EXPECT_EQ(quit_slot_, 1u);
  EXPECT_EQ(recorder_.take(), Calls{});
  input_dispatch_event(&rc_, nullptr, &e);  // no slot given: nothing to set, no crash
}

// The result is normalized × size truncated, then clamped to 0..size-1. For example 0.99999 × 1280
// = 1279.98 gives 1279, 1.0 × 1280 = 1280 clamps to 1279, and 0.0007 × 1280 = 0.896 truncates to 0
// rather than rounding to 1. NaN gives 0, and a size of 0 gives 0 rather than -1.
TEST(TouchCoordinate, IsTruncatedAndClampedToTheLogicalSize) {
  struct Case {
    float normalized;
    int size, expected;
  } cases[] = {
      {1.0f, 1280, 1279}, {0.99999f, 1280, 1279}, {0.5f, 1280, 640}, {0.0f, 720, 0},   {-0.25f, 720, 0},
      {0.0007f, 1280, 0}, {0.9993f, 720, 719},    {2.5f, 720, 719},  {1e30f, 720, 719}, {NAN, 1280, 0},
      {0.5f, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(input_touch_coordinate(c.normalized, c.size), c.expected) << c.normalized << " of " << c.size;
  }
}

TEST_F(EventDispatchTest, FingersUseLogicalPixelsAndTheFirstDrivesTheMouse) {
  rc_.logical_width = 640;
  rc_.logical_height = 360;
  // The first finger gets id 1 from the counter. 1.0 × 640 clamps to 639 and -0.5 clamps to 0.
  // Because no finger was driving the mouse, this finger takes it: the finger_down comes first,
  // then a move and a press of button 1.
  dispatch(finger(SDL_FINGERDOWN, 100, 1.0f, -0.5f));
  EXPECT_EQ(recorder_.take(), (Calls{"finger_down(1, 639, 0)", "mouse_move(639, 0)", "mouse_button_pressed(1)"}));
  // A second finger while the first is down does not move the mouse.
  dispatch(finger(SDL_FINGERDOWN, 200, 0.25f, 0.5f));
  dispatch(finger(SDL_FINGERMOTION, 200, 0.5f, 0.5f));
  // Finger ids count on: 200 becomes 2. 0.25 × 640 = 160 and 0.5 × 360 = 180.
  EXPECT_EQ(recorder_.take(), (Calls{"finger_down(2, 160, 180)", "finger_move(2, 320, 180)"}));
  dispatch(finger(SDL_FINGERMOTION, 100, 0.1f, 0.1f));
  // For the driving finger, the mouse move is reported before the finger move, the reverse of the
  // order on finger down. 0.1 × 640 = 64 and 0.1 × 360 = 36.
  EXPECT_EQ(recorder_.take(), (Calls{"mouse_move(64, 36)", "finger_move(1, 64, 36)"}));
  // Lifting the driving finger releases the mouse; the remaining one does not take over.
  dispatch(finger(SDL_FINGERUP, 100, 0.1f, 0.1f));
  dispatch(finger(SDL_FINGERMOTION, 200, 0.75f, 0.5f));
  // The mouse button is released before the finger_up is reported.
  EXPECT_EQ(recorder_.take(), (Calls{"mouse_button_up(1)", "finger_up(1)", "finger_move(2, 480, 180)"}));
  // A new finger takes the mouse even while another is still down.
  dispatch(finger(SDL_FINGERDOWN, 300, 0.5f, 0.25f));
  EXPECT_EQ(recorder_.take(), (Calls{"finger_down(3, 320, 90)", "mouse_move(320, 90)", "mouse_button_pressed(1)"}));
  EXPECT_EQ(touch_count(), 2);
  dispatch(finger(SDL_FINGERUP, 200, 0.5f, 0.5f));
  dispatch(finger(SDL_FINGERUP, 300, 0.5f, 0.5f));
  // Lifting finger 2, which does not drive the mouse, reports only finger_up. Lifting finger 3
  // releases the mouse first.
  EXPECT_EQ(recorder_.take(), (Calls{"finger_up(2)", "mouse_button_up(1)", "finger_up(3)"}));
  EXPECT_EQ(touch_count(), 0);
  // Once every finger is up, no finger is left holding the mouse.
  EXPECT_EQ(touch_mouse_finger(), nullptr);
}

// A finger is matched on the pair (touchId, fingerId), never on fingerId alone.
TEST_F(EventDispatchTest, FingersAreKnownByTouchAndFingerIdTogether) {
  dispatch(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, 3));
  // Drops the down, move and press calls of the first finger.
  recorder_.take();
  // Same finger id on another touch device, and an unknown finger: neither is in the list.
  dispatch(finger(SDL_FINGERMOTION, 1, 0.1f, 0.1f, 4));
  dispatch(finger(SDL_FINGERUP, 1, 0.1f, 0.1f, 4));
  dispatch(finger(SDL_FINGERUP, 77, 0.1f, 0.1f, 3));
  EXPECT_EQ(recorder_.take(), Calls{});
  EXPECT_EQ(touch_count(), 1);
  dispatch(finger(SDL_FINGERDOWN, 1, 0.0f, 0.0f, 4));
  // The same finger id on touch 4 is a new finger with id 2. It does not move the mouse, because
  // finger 1 on touch 3 still drives it.
  EXPECT_EQ(recorder_.take(), Calls{"finger_down(2, 0, 0)"});
}

TEST_F(EventDispatchTest, TouchIdsWrapBeforeTurningNegative) {
  // The counter holds the last id given out, so the next finger gets 2147483647. The following one
  // wraps to 1 instead of going negative.
  touch_set_counter(2147483646u);
  dispatch(finger(SDL_FINGERDOWN, 1, 0.0f, 0.0f));
  dispatch(finger(SDL_FINGERDOWN, 2, 0.0f, 0.0f));
  dispatch(finger(SDL_FINGERDOWN, 3, 0.0f, 0.0f));
  const Calls calls = recorder_.take();
  // The first finger also drives the mouse (a move and a press), so there are five calls: three
  // finger_down calls and those two.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "finger_down(2147483647, 0, 0)");
  EXPECT_EQ(calls[3], "finger_down(1, 0, 0)");
  EXPECT_EQ(calls[4], "finger_down(2, 0, 0)");
}

TEST_F(EventDispatchTest, FingersStillDownAreFreedAtQuit) {
  // Under the sanitizer build a leak here fails the case.
  dispatch(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  dispatch(finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f));
  EXPECT_EQ(touch_count(), 2);
  input_quit();
  EXPECT_EQ(touch_count(), 0);
  EXPECT_EQ(touch_mouse_finger(), nullptr);
  // The counter is back to 0, so the next first finger gets id 1 again.
  EXPECT_EQ(touch_counter(), 0u);
}

}  // namespace
