#pragma once
// FFI::File: files through the virtual file system (read, mtime,
// path_exists, size), writes below the game or base directory on the real file
// system, listing and deleting below the base directory (list_root,
// delete_root), the two directories, and load_image.
#include <mruby.h>

#include <cstdint>

struct GameContext;

// Define class FFI::File and its methods under ffi_module; the methods read the
// game and base directories from ctx (kept, not copied). The class.
struct RClass *ffi_file_define(mrb_state *mrb, struct RClass *ffi_module, GameContext *ctx);

// [pixels, width, height] for width x height RGBA pixels, each pixel's four bytes
// read as one unsigned 32-bit number in the machine's byte order.
mrb_value ffi_file_image_to_ruby(mrb_state *mrb, const uint8_t *pixels, int width, int height);
