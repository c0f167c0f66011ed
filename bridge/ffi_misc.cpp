#include "bridge/ffi_misc.h"

#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/string.h>

#include <memory>

#include "bridge/window_requests.h"
#include "input/controllers.h"
#include "services/cvar_bindings.h"
#include "services/log_bindings.h"

static SDL_Window *ffi_misc_window = NULL;
static int ffi_misc_device_width = 0;
static int ffi_misc_device_height = 0;
static char ffi_misc_base_directory[4096];  // "" when mappings are not to be written

namespace {
struct SdlFree {
  void operator()(void *p) const { SDL_free(p); }
};
}  // namespace

// getclipboard: the clipboard text, "" when there is none; takes no arguments.
static mrb_value ffi_misc_getclipboard(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_get_args(mrb, "");
  std::unique_ptr<char, SdlFree> text(window_requests_get_clipboard());
  return mrb_str_new_cstr(mrb, text ? text.get() : "");
}

// set_window_title(title): nil.
static mrb_value ffi_misc_set_window_title(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *title;
  mrb_get_args(mrb, "z", &title);
  window_requests_set_title(ffi_misc_window, title);
  return mrb_nil_value();
}

// device_size: [width, height] of the window when it was created, as Floats; takes no arguments.
static mrb_value ffi_misc_device_size(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_get_args(mrb, "");
  mrb_value size[2] = {mrb_float_value(mrb, (mrb_float)ffi_misc_device_width),
                       mrb_float_value(mrb, (mrb_float)ffi_misc_device_height)};
  return mrb_ary_new_from_values(mrb, 2, size);
}

struct RClass *ffi_misc_define(mrb_state *mrb, struct RClass *ffi_module, SDL_Window *window, int device_width,
                               int device_height) {
  ffi_misc_window = window;
  ffi_misc_device_width = window ? device_width : 0;
  ffi_misc_device_height = window ? device_height : 0;

  struct RClass *misc = mrb_define_class_under(mrb, ffi_module, "Misc", mrb->object_class);
  mrb_define_method(mrb, misc, "getclipboard", ffi_misc_getclipboard, MRB_ARGS_NONE());
  mrb_define_method(mrb, misc, "set_window_title", ffi_misc_set_window_title, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, misc, "device_size", ffi_misc_device_size, MRB_ARGS_NONE());
  log_bindings_define(mrb, misc);
  cvar_bindings_define(mrb, misc);
  return misc;
}

// close_raw_joystick(jid): nil; nothing happens when no such joystick is open.
static mrb_value ffi_misc_close_raw_joystick(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_int jid;
  mrb_get_args(mrb, "i", &jid);
  close_raw_joystick((SDL_JoystickID)jid);
  return mrb_nil_value();
}

// add_controller_config(mapping): nil; a failed write is logged, not raised.
static mrb_value ffi_misc_add_controller_config(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *mapping;
  mrb_get_args(mrb, "z", &mapping);
  add_controller_config(mapping, ffi_misc_base_directory[0] ? ffi_misc_base_directory : NULL);
  return mrb_nil_value();
}

// convert_rawjoystick_to_controller(jid): nil.
static mrb_value ffi_misc_convert_rawjoystick_to_controller(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_int jid;
  mrb_get_args(mrb, "i", &jid);
  convert_rawjoystick_to_controller((SDL_JoystickID)jid);
  return mrb_nil_value();
}

void ffi_misc_define_joystick(mrb_state *mrb, struct RClass *misc, const char *base_directory) {
  ffi_misc_base_directory[0] = '\0';
  // A base that does not fit would name another directory: then nothing is written.
  if (base_directory && SDL_strlen(base_directory) < sizeof(ffi_misc_base_directory)) {
    SDL_strlcpy(ffi_misc_base_directory, base_directory, sizeof(ffi_misc_base_directory));
  }
  mrb_define_method(mrb, misc, "close_raw_joystick", ffi_misc_close_raw_joystick, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, misc, "add_controller_config", ffi_misc_add_controller_config, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, misc, "convert_rawjoystick_to_controller", ffi_misc_convert_rawjoystick_to_controller,
                    MRB_ARGS_REQ(1));
}
