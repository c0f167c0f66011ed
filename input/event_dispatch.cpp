/*
 * Turns each SDL event the caller passes in into runtime calls for keys, text, mouse, window
 * focus, raw joystick input and touches. Controller and joystick hot-plug events go to the
 * controller module. Touch positions are scaled into the render context's logical size, or 1280 by
 * 720 when there is no context, and the first finger down also drives the mouse. A quit event does
 * nothing more than set the caller's quit slot. input_quit tears down touches first and then
 * controllers.
 */
#include "input/event_dispatch.h"

#include "input/controllers.h"
#include "input/input_runtime.h"
#include "input/touch.h"
#include "render/render_context.h"
#include "services/cvar.h"
#include "services/log.h"

enum { INPUT_DEFAULT_LOGICAL_WIDTH = 1280, INPUT_DEFAULT_LOGICAL_HEIGHT = 720 };

void input_quit(void) {
  touch_quit();
  controller_quit();
}

// Maps a 0..1 position to a pixel in [0, size-1]: 0.5 on 1280 gives 640, 1.0 gives 1280 and is
// clamped to 1279, and -0.1 gives 0.
int input_touch_coordinate(float normalized, int size) {
  if (size <= 0) return 0;
  const float scaled = normalized * (float)size;
  // Compared as floats first: a NaN or huge value from a bad event never reaches the cast.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= (float)(size - 1)) return size - 1;
  return (int)scaled;
}

// Falls back to 0 when the cvar is missing or not an int, which matches the default it is
// registered with.
int input_controller_config_ui(void) {
  CvarType type;
  void *value = cvar_get("controller.config_ui", &type, NULL);
  if (!value || type != CVAR_TYPE_INT) return 0;
  return (int)*(int32_t *)value;
}

static void input_call_xy(const char *method, int64_t x, int64_t y) {
  const int64_t args[2] = {x, y};
  input_call_ints(method, 2, args);
}

static void input_call_int(const char *method, int64_t value) { input_call_ints(method, 1, &value); }

// Events for other windows are dropped. The shared atomic flag is set first, and then the runtime
// gets the same value as a boolean.
static void input_window_event(RenderContext *rc, const SDL_WindowEvent &window) {
  if (!rc || window.windowID != rc->window_id) return;
  SDL_atomic_t *flag;
  const char *method;
  int gained;
  switch (window.event) {
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
      flag = &rc->mouse_focus;
      method = "window_mouse_focus_changed";
      gained = window.event == SDL_WINDOWEVENT_ENTER;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      flag = &rc->keyboard_focus;
      method = "window_keyboard_focus_changed";
      gained = window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    default:
      return;
  }
  SDL_AtomicSet(flag, gained);
  const InputValue value = input_bool(gained);
  input_call_runtime(method, 1, &value);
}

static void input_text_event(const SDL_TextInputEvent &text) {
  // A batch is only bytes: never read past the event's own buffer.
  char copy[SDL_TEXTINPUTEVENT_TEXT_SIZE + 1];
  // The whole fixed buffer is copied and terminated one byte past its end, so text that fills the
  // buffer with no terminator still ends.
  SDL_memcpy(copy, text.text, sizeof(text.text));
  copy[sizeof(text.text)] = '\0';
  const InputValue value = input_text(copy);
  input_call_runtime("textinput", 1, &value);
}

static void input_finger_event(RenderContext *rc, const SDL_TouchFingerEvent &finger, Uint32 type) {
  // SDL also reports mouse input as touches; the mouse events carry that already.
  if (finger.touchId == -1) return;
  const int width = rc ? rc->logical_width : INPUT_DEFAULT_LOGICAL_WIDTH;
  const int height = rc ? rc->logical_height : INPUT_DEFAULT_LOGICAL_HEIGHT;
  const int x = input_touch_coordinate(finger.x, width);
  const int y = input_touch_coordinate(finger.y, height);

  if (type == SDL_FINGERDOWN) {
    // A NULL from touch_add drops the press without reporting it.
    ActiveTouch *touch = touch_add(finger.touchId, finger.fingerId);
    if (!touch) return;
    const int64_t args[3] = {touch->engine_id, x, y};
    input_call_ints("finger_down", 3, args);
    // When no finger is driving the mouse, this one takes it over and also reports a move and a
    // button-1 press at its position; further fingers report only finger events.
    if (!touch_mouse_finger()) {
      touch_set_mouse_finger(touch);
      input_call_xy("mouse_move", x, y);
      input_call_int("mouse_button_pressed", 1);
    }
    return;
  }

  ActiveTouch *touch = touch_find(finger.touchId, finger.fingerId);
  if (!touch) return;
  // Copied before touch_remove so finger_up still has the id after the touch is gone.
  const int64_t engine_id = touch->engine_id;
  const int drives_mouse = touch == touch_mouse_finger();
  if (type == SDL_FINGERMOTION) {
    if (drives_mouse) input_call_xy("mouse_move", x, y);
    const int64_t args[3] = {engine_id, x, y};
    input_call_ints("finger_move", 3, args);
    return;
  }
  // Unlinked before the calls: the runtime never sees a finger that is half gone.
  touch_remove(touch);
  // Lifting the finger that drives the mouse ends the button-1 press it began.
  if (drives_mouse) input_call_int("mouse_button_up", 1);
  input_call_int("finger_up", engine_id);
}

static void input_controller_added(int device_index) {
  const char *name = SDL_GameControllerNameForIndex(device_index);
  log_info("Engine", "Game controller connect: idx=%d (%s)", device_index, name ? name : "(null)");
  // With the mapping screen taking every joystick, the device reaches it as a raw joystick instead.
  if (input_controller_config_ui() > 0) return;
  open_game_controller(device_index);
}

void input_dispatch_event(RenderContext *rc, uint32_t *quit_slot, const SDL_Event *event) {
  if (!event) return;
  switch (event->type) {
    case SDL_QUIT:
      // Only marks the slot; whoever reads it decides when to stop.
      if (quit_slot) *quit_slot = 1;
      break;
    case SDL_WINDOWEVENT:
      input_window_event(rc, event->window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      input_call_xy(event->type == SDL_KEYDOWN ? "key_down_raw" : "key_up_raw", event->key.keysym.sym,
                    event->key.keysym.mod);
      break;
    case SDL_TEXTINPUT:
      input_text_event(event->text);
      break;
    case SDL_MOUSEMOTION:
      // Mouse events that SDL makes from touches are skipped here, because input_finger_event
      // already reports those.
      if (event->motion.which != SDL_TOUCH_MOUSEID) input_call_xy("mouse_move", event->motion.x, event->motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event->button.which == SDL_TOUCH_MOUSEID) break;
      input_call_int(event->type == SDL_MOUSEBUTTONDOWN ? "mouse_button_pressed" : "mouse_button_up",
                     event->button.button);
      break;
    case SDL_MOUSEWHEEL: {
      if (event->wheel.which == SDL_TOUCH_MOUSEID) break;
      const InputValue args[3] = {input_int(event->wheel.x), input_int(event->wheel.y),
                                  input_bool(event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED)};
      input_call_runtime("mouse_wheel", 3, args);
      break;
    }
    case SDL_JOYAXISMOTION: {
      const int64_t args[3] = {event->jaxis.which, event->jaxis.axis, event->jaxis.value};
      input_call_ints("rawjoystick_axis", 3, args);
      break;
    }
    case SDL_JOYHATMOTION: {
      const int64_t args[3] = {event->jhat.which, event->jhat.hat, event->jhat.value};
      input_call_ints("rawjoystick_hat", 3, args);
      break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      const InputValue args[3] = {input_int(event->jbutton.which), input_int(event->jbutton.button),
                                  input_bool(event->jbutton.state == SDL_PRESSED)};
      input_call_runtime("rawjoystick_button", 3, args);
      break;
    }
    // For this event, which is a device index; for the removal events below it is an instance id.
    case SDL_JOYDEVICEADDED:
      controller_joystick_added(event->jdevice.which, input_controller_config_ui());
      break;
    case SDL_JOYDEVICEREMOVED:
      log_info("Engine", "Joystick jid %u disconnected.", (unsigned)event->jdevice.which);
      // which is the same instance id the runtime received in rawjoystick_connected.
      input_call_int("rawjoystick_disconnected", event->jdevice.which);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      input_controller_added(event->cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // which is an instance id here; the player number returned is not used.
      controller_device_removed(event->cdevice.which);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      input_finger_event(rc, event->tfinger, event->type);
      break;
    default:
      break;
  }
}
