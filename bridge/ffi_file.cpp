#include "bridge/ffi_file.h"

#include <SDL.h>
#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/string.h>

#include <cstring>
#include <memory>

#include "engine/game_context.h"
#include "render/image.h"
#include "services/file_stamp.h"
#include "services/fileutil.h"
#include "services/log.h"

static GameContext *ffi_file_context = NULL;

namespace {
struct SdlFree {
  void operator()(void *p) const { SDL_free(p); }
};
}  // namespace

// mtime(path): the modification time in the virtual file system; -1 when missing.
static mrb_value ffi_file_mtime(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  return mrb_int_value(mrb, (mrb_int)lastmodtime(path));
}

// change_stamp(path): [seconds, nanoseconds, size, inode] of the file, a value
// that a second save within the same second still changes; nil when missing.
static mrb_value ffi_file_change_stamp(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  FileStamp stamp;
  if (!file_change_stamp(path, &stamp)) return mrb_nil_value();
  const mrb_value parts[4] = {mrb_int_value(mrb, (mrb_int)stamp.seconds), mrb_int_value(mrb, (mrb_int)stamp.nanoseconds),
                              mrb_int_value(mrb, (mrb_int)stamp.size), mrb_int_value(mrb, (mrb_int)stamp.inode)};
  return mrb_ary_new_from_values(mrb, 4, parts);
}

// path_exists(path): true when some mount holds the file or directory.
static mrb_value ffi_file_path_exists(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  return mrb_bool_value(path_exists(path) != 0);
}

// size(path): the file's length in bytes; nil when it is missing or not a file.
static mrb_value ffi_file_size(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  const int64_t length = filesize(path);
  return length < 0 ? mrb_nil_value() : mrb_int_value(mrb, (mrb_int)length);
}

// read(path): the whole file, bytes as they are; nil when it cannot be read completely.
static mrb_value ffi_file_read(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  size_t length = 0;
  // Freed on every way out, a raise from mrb_str_new included.
  std::unique_ptr<char, SdlFree> data(loadfile(path, &length));
  if (!data) return mrb_nil_value();
  return mrb_str_new(mrb, data.get(), (mrb_int)length);
}

// The four writers share everything but the directory and the append flag.
static mrb_value ffi_file_write_below(mrb_state *mrb, const char *method, const char *directory, int append) {
  const char *path;
  const char *data;
  mrb_int length;
  mrb_get_args(mrb, "zs", &path, &data, &length);
  SDL_ClearError();
  if (writefile_override(append, directory, path, data, (size_t)length)) return mrb_true_value();
  const char *reason = SDL_GetError();
  log_warn("Engine", "FFI::File#%s of '%s' failed: %s", method, path, reason[0] ? reason : "the file could not be written");
  return mrb_false_value();
}

static const char *ffi_file_game_dir(void) { return ffi_file_context ? ffi_file_context->game_directory : NULL; }
static const char *ffi_file_base_dir(void) { return ffi_file_context ? ffi_file_context->base_directory : NULL; }

// write(path, data): game directory + "/" + path, truncating; true or false.
static mrb_value ffi_file_write(mrb_state *mrb, mrb_value self) {
  (void)self;
  return ffi_file_write_below(mrb, "write", ffi_file_game_dir(), 0);
}

// append(path, data): appends below the game directory; true or false.
static mrb_value ffi_file_append(mrb_state *mrb, mrb_value self) {
  (void)self;
  return ffi_file_write_below(mrb, "append", ffi_file_game_dir(), 1);
}

// write_root(path, data): base directory + "/" + path, truncating; true or false.
static mrb_value ffi_file_write_root(mrb_state *mrb, mrb_value self) {
  (void)self;
  return ffi_file_write_below(mrb, "write_root", ffi_file_base_dir(), 0);
}

// append_root(path, data): appends below the base directory; true or false.
static mrb_value ffi_file_append_root(mrb_state *mrb, mrb_value self) {
  (void)self;
  return ffi_file_write_below(mrb, "append_root", ffi_file_base_dir(), 1);
}

// The names collected by list_root, pushed as they come.
struct FfiFileListing {
  mrb_state *mrb;
  mrb_value names;
};

static void ffi_file_push_name(void *userdata, const char *name) {
  FfiFileListing *listing = (FfiFileListing *)userdata;
  const int arena = mrb_gc_arena_save(listing->mrb);
  mrb_ary_push(listing->mrb, listing->names, mrb_str_new_cstr(listing->mrb, name));
  mrb_gc_arena_restore(listing->mrb, arena);
}

// list_root(path): the names in the directory base directory + "/" + path, in
// no particular order; nil when it cannot be read.
static mrb_value ffi_file_list_root(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  FfiFileListing listing = {mrb, mrb_ary_new(mrb)};
  if (!listdir_override(ffi_file_base_dir(), path, ffi_file_push_name, &listing)) return mrb_nil_value();
  return listing.names;
}

// delete_root(path): deletes the file base directory + "/" + path; true or false.
static mrb_value ffi_file_delete_root(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  SDL_ClearError();
  if (removefile_override(ffi_file_base_dir(), path)) return mrb_true_value();
  log_warn("Engine", "FFI::File#delete_root of '%s' failed: %s", path, SDL_GetError());
  return mrb_false_value();
}

static mrb_value ffi_file_directory(mrb_state *mrb, const char *directory) {
  return directory ? mrb_str_new_cstr(mrb, directory) : mrb_nil_value();
}

// get_base_dir: the base directory (nil when there is none); arguments are ignored.
static mrb_value ffi_file_get_base_dir(mrb_state *mrb, mrb_value self) {
  (void)self;
  return ffi_file_directory(mrb, ffi_file_base_dir());
}

// get_game_dir: the game directory (nil when there is none); arguments are ignored.
static mrb_value ffi_file_get_game_dir(mrb_state *mrb, mrb_value self) {
  (void)self;
  return ffi_file_directory(mrb, ffi_file_game_dir());
}

// load_image(path): [pixels, width, height], or nil when the image cannot be loaded.
static mrb_value ffi_file_load_image(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  int width = 0, height = 0;
  std::unique_ptr<uint8_t, SdlFree> pixels(load_image(path, &width, &height));
  if (!pixels) return mrb_nil_value();
  return ffi_file_image_to_ruby(mrb, pixels.get(), width, height);
}

mrb_value ffi_file_image_to_ruby(mrb_state *mrb, const uint8_t *pixels, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  const mrb_int count = (mrb_int)width * (mrb_int)height;
  mrb_value list = mrb_ary_new_capa(mrb, count);
  for (mrb_int i = 0; i < count; i++) {
    uint32_t pixel;
    std::memcpy(&pixel, pixels + i * 4, sizeof(pixel));
    // Integers are immediate values here: the loop allocates nothing but the Array.
    mrb_ary_push(mrb, list, mrb_int_value(mrb, (mrb_int)pixel));
  }
  mrb_value result[3] = {list, mrb_int_value(mrb, width), mrb_int_value(mrb, height)};
  return mrb_ary_new_from_values(mrb, 3, result);
}

struct RClass *ffi_file_define(mrb_state *mrb, struct RClass *ffi_module, GameContext *ctx) {
  ffi_file_context = ctx;
  struct RClass *file = mrb_define_class_under(mrb, ffi_module, "File", mrb->object_class);
  mrb_define_method(mrb, file, "mtime", ffi_file_mtime, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, file, "change_stamp", ffi_file_change_stamp, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, file, "path_exists", ffi_file_path_exists, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, file, "size", ffi_file_size, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, file, "read", ffi_file_read, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, file, "write", ffi_file_write, MRB_ARGS_REQ(2));
  mrb_define_method(mrb, file, "append", ffi_file_append, MRB_ARGS_REQ(2));
  mrb_define_method(mrb, file, "write_root", ffi_file_write_root, MRB_ARGS_REQ(2));
  mrb_define_method(mrb, file, "append_root", ffi_file_append_root, MRB_ARGS_REQ(2));
  mrb_define_method(mrb, file, "list_root", ffi_file_list_root, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, file, "delete_root", ffi_file_delete_root, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, file, "get_base_dir", ffi_file_get_base_dir, MRB_ARGS_ANY());
  mrb_define_method(mrb, file, "get_game_dir", ffi_file_get_game_dir, MRB_ARGS_ANY());
  mrb_define_method(mrb, file, "load_image", ffi_file_load_image, MRB_ARGS_REQ(1));
  return file;
}
