#pragma once
// FFI::Misc#tarvik_dlopen(name): loads the game's native extension
// "native/linux/NAME.so" through the virtual file system (services/
// shared_object.h) and hands it the VM and the engine's functions
// (services/extension_api.h). Defined at start-up; called on the thread that
// runs the VM during a tick or a load.
#include <mruby.h>

// Define tarvik_dlopen on FFI::Misc and hand the renderer's image and
// pixel-array functions to the extension table.
void ffi_dlopen_define(mrb_state *mrb, struct RClass *misc);
