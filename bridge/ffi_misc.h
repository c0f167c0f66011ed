#pragma once
// FFI::Misc: the clipboard, the window title and size, the log and the
// cvars. The window calls reach SDL through bridge/window_requests.h, so the
// simulation thread never touches the window itself.
#include <SDL.h>
#include <mruby.h>

// Define class FFI::Misc under ffi_module with getclipboard, set_window_title,
// device_size, log and the cvar methods, in that order. window may be NULL
// (no window: set_window_title does nothing); device_width and device_height
// are the window's size when it was created, [0.0, 0.0] without one. The class.
struct RClass *ffi_misc_define(mrb_state *mrb, struct RClass *ffi_module, SDL_Window *window, int device_width,
                               int device_height);

// Define FFI::Misc#close_raw_joystick(jid), #add_controller_config(mapping) and
// #convert_rawjoystick_to_controller(jid) on the class; each returns nil. Mappings are
// appended to "user_controller_mappings.txt" under base_directory (copied; NULL: not written).
void ffi_misc_define_joystick(mrb_state *mrb, struct RClass *misc, const char *base_directory);
