#pragma once
// A Ruby VM with FFI::Draw defined (its instance in `$ffi`) and an open
// scene, plus two ways to look at what was packed: the raw words (to pin a
// command's layout) and a one-line description of every command (to read
// what a walk produced in order).
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/drawcmd.h"
#include "render/ffi_draw.h"
#include "render/primitive_keys.h"
#include "render/threadstream.h"
#include "tests/support/mruby_eval.h"

namespace draw_test {

// Heap allocations made through SDL's allocator and through the VM's, counted while a
// counter is installed (one at a time).
struct AllocationCounts {
  long sdl = 0;
  long vm = 0;
};
inline AllocationCounts allocation_counts;

inline void *vm_allocf(mrb_state *, void *p, size_t size, void *) {
  if (size == 0) {
    free(p);
    return nullptr;
  }
  allocation_counts.vm++;
  return realloc(p, size);
}

class SdlAllocationCounter {
 public:
  SdlAllocationCounter() {
    SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
    original() = {malloc_, calloc_, realloc_, free_};
    SDL_SetMemoryFunctions(count_malloc, count_calloc, count_realloc, count_free);
  }
  ~SdlAllocationCounter() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
  SdlAllocationCounter(const SdlAllocationCounter &) = delete;
  SdlAllocationCounter &operator=(const SdlAllocationCounter &) = delete;

 private:
  struct Functions {
    SDL_malloc_func m;
    SDL_calloc_func c;
    SDL_realloc_func r;
    SDL_free_func f;
  };
  static Functions &original() {
    static Functions functions;
    return functions;
  }
  static void *SDLCALL count_malloc(size_t n) {
    allocation_counts.sdl++;
    return original().m(n);
  }
  static void *SDLCALL count_calloc(size_t n, size_t size) {
    allocation_counts.sdl++;
    return original().c(n, size);
  }
  static void *SDLCALL count_realloc(void *p, size_t n) {
    allocation_counts.sdl++;
    return original().r(p, n);
  }
  static void SDLCALL count_free(void *p) { original().f(p); }

  SDL_malloc_func malloc_;
  SDL_calloc_func calloc_;
  SDL_realloc_func realloc_;
  SDL_free_func free_;
};

// The words a command must consist of, written field by field.
class Words {
 public:
  Words &u(uint32_t v) {
    w_.push_back(v);
    return *this;
  }
  Words &i(int32_t v) { return u((uint32_t)v); }
  Words &f(float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    return u(bits);
  }
  Words &none() { return u(THREADSTREAM_NONE); }
  // A buffer element: length, bytes, NUL, zero padding to 4.
  Words &t(const std::string &s) {
    u((uint32_t)s.size());
    std::string padded = s;
    padded.push_back('\0');
    while (padded.size() % 4) padded.push_back('\0');
    for (size_t k = 0; k < padded.size(); k += 4) {
      uint32_t v;
      memcpy(&v, padded.data() + k, 4);
      u(v);
    }
    return *this;
  }
  const std::vector<uint32_t> &get() const { return w_; }

 private:
  std::vector<uint32_t> w_;
};

inline std::vector<uint32_t> scene_words(const threadstream *ts, uint64_t from = 0) {
  std::vector<uint32_t> out;
  for (uint64_t at = from; at + 4 <= ts->used; at += 4) {
    uint32_t v;
    memcpy(&v, ts->data + at, 4);
    out.push_back(v);
  }
  return out;
}

inline std::string num(float v) {
  char text[32];
  snprintf(text, sizeof(text), "%g", (double)v);
  return text;
}

inline std::string text(DrawText t) {
  return t.bytes ? "'" + std::string(t.bytes, t.length) + "'" : std::string("none");
}

// Every command from `from` on, " | "-separated: "solid x y w h", "sprite 'path' x y w h",
// "label 'text' x y", "line x y x2 y2", "border x y w h", "triangle 'path' x y x2 y2 x3 y3",
// "screenshot 'path'", "pixels 'name' w h", "passes n flag", "pass r g b a 'target' w h
// transient clear", "end", and the one-shots by name. Reads a copy of the read position.
inline std::string describe(threadstream *ts, uint64_t from = 0) {
  const uint64_t saved = ts->read_pos;
  const int32_t saved_failed = ts->failed;
  ts->read_pos = from;
  std::string out;
  int pass_headers_due = 0;
  uint32_t passes_left = 0;
  auto add = [&out](const std::string &part) { out += (out.empty() ? "" : " | ") + part; };
  while (!threadstream_eos(ts)) {
    if (pass_headers_due > 0) {
      DrawPassHeader h;
      drawcmd_unpack_pass_header(ts, &h);
      add("pass " + std::to_string(h.r) + " " + std::to_string(h.g) + " " + std::to_string(h.b) + " " +
          std::to_string(h.a) + " " + (h.target.bytes ? text(h.target) : "screen") + " " + std::to_string(h.width) +
          " " + std::to_string(h.height) + " " + std::to_string(h.transient) + " " + std::to_string(h.clear));
      pass_headers_due--;
      continue;
    }
    const uint32_t id = threadstream_unpack_int(ts);
    switch (id) {
      case DRAWCMD_SOLID:
      case DRAWCMD_BORDER: {
        DrawRect r;
        drawcmd_unpack_rect(ts, &r);
        add(std::string(id == DRAWCMD_SOLID ? "solid " : "border ") + num(r.x) + " " + num(r.y) + " " + num(r.w) +
            " " + num(r.h));
        break;
      }
      case DRAWCMD_SPRITE: {
        DrawSprite s;
        drawcmd_unpack_sprite(ts, &s);
        add("sprite " + text(s.path) + " " + num(s.x) + " " + num(s.y) + " " + num(s.w) + " " + num(s.h));
        break;
      }
      case DRAWCMD_LABEL: {
        DrawLabel l;
        drawcmd_unpack_label(ts, &l);
        add("label " + text(l.text) + " " + num(l.x) + " " + num(l.y));
        break;
      }
      case DRAWCMD_LINE: {
        DrawLine l;
        drawcmd_unpack_line(ts, &l);
        add("line " + num(l.x) + " " + num(l.y) + " " + num(l.x2) + " " + num(l.y2));
        break;
      }
      case DRAWCMD_TRIANGLE: {
        DrawTriangle t;
        drawcmd_unpack_triangle(ts, &t);
        add("triangle " + text(t.path) + " " + num(t.x) + " " + num(t.y) + " " + num(t.x2) + " " + num(t.y2) + " " +
            num(t.x3) + " " + num(t.y3));
        break;
      }
      case DRAWCMD_SCREENSHOT: {
        DrawScreenshot s;
        drawcmd_unpack_screenshot(ts, &s);
        add("screenshot " + text(s.path));
        break;
      }
      case DRAWCMD_PIXEL_ARRAY: {
        DrawPixelArray a;
        drawcmd_unpack_pixel_array(ts, &a);
        add("pixels " + text(a.name) + " " + std::to_string(a.width) + " " + std::to_string(a.height));
        break;
      }
      case DRAWCMD_PASSES: {
        const uint32_t count = threadstream_unpack_int(ts);
        const uint32_t flag = threadstream_unpack_int(ts);
        add("passes " + std::to_string(count) + " " + std::to_string(flag));
        passes_left = count;
        pass_headers_due = count > 0;
        break;
      }
      case DRAWCMD_END_OF_PASS:
        add("end");
        // Each pass header follows the passes command or the previous pass's end.
        if (passes_left > 0 && --passes_left > 0) pass_headers_due = 1;
        break;
      default:
        drawcmd_skip(ts, id);
        add("command " + std::to_string(id));
        break;
    }
  }
  if (ts->failed && !saved_failed) out += " | (stream failed)";
  ts->read_pos = saved;
  ts->failed = saved_failed;
  return out;
}

// A VM (its allocations counted) with FFI::Draw, `$ffi` and the primitive keys, and an
// open scene (no scene header: commands start at offset 0).
class DrawVm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(threadstream_init(), 1);
    mrb = mrb_open_allocf(vm_allocf, nullptr);
    ASSERT_NE(mrb, nullptr);
    ffi_draw_define(mrb, mrb_define_module(mrb, "FFI"));
    primitive_keys_intern(mrb);
    run("$ffi = FFI::Draw.new");
    scene = threadstream_allocate();
    ASSERT_NE(scene, nullptr);
    drawcmd_set_current_scene(scene);
  }
  void TearDown() override {
    drawcmd_set_current_scene(nullptr);
    threadstream_free(scene);
    mrb_close(mrb);
    threadstream_quit();
  }

  // Runs code that must not raise; its value.
  mrb_value run(const std::string &code) {
    mrb_value value = mrb_load_string(mrb, code.c_str());
    if (mrb->exc) {
      mrb_value exception = mrb_obj_value(mrb->exc);
      mrb->exc = nullptr;
      mrb_value message = mrb_inspect(mrb, exception);
      ADD_FAILURE() << code << "\nraised " << std::string(RSTRING_PTR(message), RSTRING_LEN(message));
      return mrb_nil_value();
    }
    return value;
  }
  // The inspect text of code's value, or "raised Class: message".
  std::string eval(const std::string &code) { return ruby_eval(mrb, code); }
  std::vector<uint32_t> words() { return scene_words(scene); }
  void restart_scene() {
    threadstream_free(scene);
    scene = threadstream_allocate();
    drawcmd_set_current_scene(scene);
  }

  mrb_state *mrb = nullptr;
  threadstream *scene = nullptr;
};

}  // namespace draw_test
