// The walk of the render passes into the scene. Every value the walk holds
// across a call into Ruby is protected in the GC arena, which is saved and
// restored per pass and per element so that a long layer does not grow it.
#include "render/pass_walk.h"

#include <SDL.h>
#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/string.h>

#include "render/drawcmd.h"
#include "render/ffi_draw_pack.h"
#include "render/threadstream_ruby.h"

namespace {

enum LayerKind {
  LAYER_SOLIDS,
  LAYER_SPRITES,
  LAYER_PRIMITIVES,
  LAYER_LABELS,
  LAYER_LINES,
  LAYER_BORDERS,
  LAYER_GENERIC  // debug and reserved: anything through draw_primitive
};

struct LayerSpec {
  const char *reader;
  LayerKind kind;
  int debug;  // left out of a production build
};

// Bottom to top: each static twin right after its layer, debug and reserved on top.
const LayerSpec layer_specs[] = {
    {"solids", LAYER_SOLIDS, 0},         {"static_solids", LAYER_SOLIDS, 0},
    {"sprites", LAYER_SPRITES, 0},       {"static_sprites", LAYER_SPRITES, 0},
    {"primitives", LAYER_PRIMITIVES, 0}, {"static_primitives", LAYER_PRIMITIVES, 0},
    {"labels", LAYER_LABELS, 0},         {"static_labels", LAYER_LABELS, 0},
    {"lines", LAYER_LINES, 0},           {"static_lines", LAYER_LINES, 0},
    {"borders", LAYER_BORDERS, 0},       {"static_borders", LAYER_BORDERS, 0},
    {"debug", LAYER_GENERIC, 1},         {"static_debug", LAYER_GENERIC, 1},
    {"reserved", LAYER_GENERIC, 0},      {"static_reserved", LAYER_GENERIC, 0},
};
enum { LAYER_COUNT = sizeof(layer_specs) / sizeof(layer_specs[0]) };

// Attribute readers of sprite objects, in the order they are read after w, h, x, y.
enum SpriteAttr {
  SA_PATH, SA_ANGLE, SA_A, SA_R, SA_G, SA_B, SA_TILE_X, SA_TILE_Y, SA_TILE_W, SA_TILE_H, SA_FLIP_H, SA_FLIP_V,
  SA_ANCHOR_X, SA_ANCHOR_Y, SA_SOURCE_X, SA_SOURCE_Y, SA_SOURCE_W, SA_SOURCE_H, SA_BLEND, SA_COUNT
};
const char *const sprite_attr_names[SA_COUNT] = {
    "path", "angle", "a", "r", "g", "b",
    "tile_x", "tile_y", "tile_w", "tile_h",
    "flip_horizontally", "flip_vertically", "angle_anchor_x", "angle_anchor_y",
    "source_x", "source_y", "source_w", "source_h", "blendmode_enum",
};

// Attribute readers of triangle objects, after w, h, x, y.
enum TriangleAttr {
  TA_X2, TA_Y2, TA_X3, TA_Y3, TA_R, TA_G, TA_B, TA_A, TA_PATH, TA_SOURCE_X, TA_SOURCE_Y, TA_SOURCE_X2, TA_SOURCE_Y2,
  TA_SOURCE_X3, TA_SOURCE_Y3, TA_BLEND, TA_COUNT
};
const char *const triangle_attr_names[TA_COUNT] = {
    "x2", "y2", "x3", "y3", "r", "g", "b", "a", "path",
    "source_x", "source_y", "source_x2", "source_y2", "source_x3", "source_y3", "blendmode_enum",
};

// The method names the walk calls, interned once per walk.
struct WalkNames {
  mrb_sym pixel_arrays, passes, take_screenshot, draw_screenshots, target, render_transient, render_width,
      render_height, background_color, clear_before_render, primitives, draw_solid, draw_sprite, draw_label,
      draw_line, draw_border, draw_primitive, primitive_marker, sprite, as_hash, draw_override, to_s, w, h, x, y;
  mrb_sym layers[LAYER_COUNT];
  mrb_sym sprite_attrs[SA_COUNT];
  mrb_sym triangle_attrs[TA_COUNT];
};

void intern_names(mrb_state *mrb, WalkNames *n) {
  n->pixel_arrays = mrb_intern_lit(mrb, "pixel_arrays");
  n->passes = mrb_intern_lit(mrb, "passes");
  n->take_screenshot = mrb_intern_lit(mrb, "take_screenshot");
  n->draw_screenshots = mrb_intern_lit(mrb, "draw_screenshots");
  n->target = mrb_intern_lit(mrb, "target");
  n->render_transient = mrb_intern_lit(mrb, "render_transient");
  n->render_width = mrb_intern_lit(mrb, "render_width");
  n->render_height = mrb_intern_lit(mrb, "render_height");
  n->background_color = mrb_intern_lit(mrb, "background_color");
  n->clear_before_render = mrb_intern_lit(mrb, "clear_before_render");
  n->primitives = mrb_intern_lit(mrb, "primitives");
  n->draw_solid = mrb_intern_lit(mrb, "draw_solid");
  n->draw_sprite = mrb_intern_lit(mrb, "draw_sprite");
  n->draw_label = mrb_intern_lit(mrb, "draw_label");
  n->draw_line = mrb_intern_lit(mrb, "draw_line");
  n->draw_border = mrb_intern_lit(mrb, "draw_border");
  n->draw_primitive = mrb_intern_lit(mrb, "draw_primitive");
  n->primitive_marker = mrb_intern_lit(mrb, "primitive_marker");
  n->sprite = mrb_intern_lit(mrb, "sprite");
  n->as_hash = mrb_intern_lit(mrb, "as_hash");
  n->draw_override = mrb_intern_lit(mrb, "draw_override");
  n->to_s = mrb_intern_lit(mrb, "to_s");
  n->w = mrb_intern_lit(mrb, "w");
  n->h = mrb_intern_lit(mrb, "h");
  n->x = mrb_intern_lit(mrb, "x");
  n->y = mrb_intern_lit(mrb, "y");
  for (int i = 0; i < LAYER_COUNT; i++) n->layers[i] = mrb_intern_cstr(mrb, layer_specs[i].reader);
  for (int i = 0; i < SA_COUNT; i++) n->sprite_attrs[i] = mrb_intern_cstr(mrb, sprite_attr_names[i]);
  for (int i = 0; i < TA_COUNT; i++) n->triangle_attrs[i] = mrb_intern_cstr(mrb, triangle_attr_names[i]);
}

struct Walker {
  const PassWalk *walk;
  mrb_state *mrb;
  threadstream *scene;
  WalkNames names;
};

// Reports and clears what the last call into Ruby left pending; 1 when there was something.
int check(const Walker *w) {
  mrb_state *mrb = w->mrb;
  if (!mrb->exc) return 0;
  if (w->walk->exception_check) {
    w->walk->exception_check(mrb);
  } else {
    SDL_Log("Drawing failed: %s", mrb_obj_classname(mrb, mrb_obj_value(mrb->exc)));
  }
  mrb->exc = nullptr;  // whatever the check did: a pending exception would spoil every later call
  return 1;
}

// A call into Ruby with the exception check after it; nil when it raised.
mrb_value call(const Walker *w, mrb_value receiver, mrb_sym method, mrb_int argc, const mrb_value *argv) {
  mrb_value result = mrb_funcall_argv(w->mrb, receiver, method, argc, argv);
  return check(w) ? mrb_nil_value() : result;
}

mrb_value call1(const Walker *w, mrb_value receiver, mrb_sym method, mrb_value arg) {
  return call(w, receiver, method, 1, &arg);
}

// Attribute readers of one object: a reader that raises reads nil (so its field takes the
// default) and its exception is kept, the first one only, to be reported once.
struct AttrReads {
  mrb_value first_exception;
};

mrb_value read_attr(const Walker *w, mrb_value object, mrb_sym reader, AttrReads *reads) {
  mrb_state *mrb = w->mrb;
  mrb_value result = mrb_funcall_argv(mrb, object, reader, 0, nullptr);
  if (!mrb->exc) return result;
  mrb_value exception = mrb_obj_value(mrb->exc);
  mrb->exc = nullptr;
  if (mrb_nil_p(reads->first_exception)) {
    reads->first_exception = exception;
    mrb_gc_protect(mrb, exception);
  }
  return mrb_nil_value();
}

void report_attr_exception(const Walker *w, const AttrReads *reads) {
  if (mrb_nil_p(reads->first_exception)) return;
  w->mrb->exc = mrb_obj_ptr(reads->first_exception);
  check(w);
}

void draw_attribute_object(const Walker *w, mrb_value object) {
  mrb_state *mrb = w->mrb;
  const WalkNames &n = w->names;
  AttrReads reads = {mrb_nil_value()};
  const mrb_value width = read_attr(w, object, n.w, &reads);
  const mrb_value height = read_attr(w, object, n.h, &reads);
  const mrb_value x = read_attr(w, object, n.x, &reads);
  const mrb_value y = read_attr(w, object, n.y, &reads);
  if (!mrb_nil_p(width) || !mrb_nil_p(height)) {
    mrb_value v[SA_COUNT];
    for (int i = 0; i < SA_COUNT; i++) v[i] = read_attr(w, object, n.sprite_attrs[i], &reads);
    const uint32_t flips = (mrb_test(v[SA_FLIP_H]) ? DRAW_FLIP_HORIZONTALLY : 0u) |
                           (mrb_test(v[SA_FLIP_V]) ? DRAW_FLIP_VERTICALLY : 0u);
    threadstream_pack_sprite(w->scene, mrb, x, y, width, height, v[SA_PATH], v[SA_ANGLE], v[SA_A], v[SA_R], v[SA_G],
                             v[SA_B], v[SA_TILE_X], v[SA_TILE_Y], v[SA_TILE_W], v[SA_TILE_H], flips, v[SA_ANCHOR_X],
                             v[SA_ANCHOR_Y], v[SA_SOURCE_X], v[SA_SOURCE_Y], v[SA_SOURCE_W], v[SA_SOURCE_H],
                             v[SA_BLEND]);
  } else {
    mrb_value v[TA_COUNT];
    for (int i = 0; i < TA_COUNT; i++) v[i] = read_attr(w, object, n.triangle_attrs[i], &reads);
    threadstream_pack_triangle(w->scene, mrb, x, y, v[TA_X2], v[TA_Y2], v[TA_X3], v[TA_Y3], v[TA_R], v[TA_G],
                               v[TA_B], v[TA_A], v[TA_PATH], v[TA_SOURCE_X], v[TA_SOURCE_Y], v[TA_SOURCE_X2],
                               v[TA_SOURCE_Y2], v[TA_SOURCE_X3], v[TA_SOURCE_Y3], v[TA_BLEND]);
  }
  report_attr_exception(w, &reads);
}

void output_element(const Walker *w, mrb_value value) {
  mrb_state *mrb = w->mrb;
  const PassWalk *walk = w->walk;
  if (mrb_nil_p(value)) return;
  if (mrb_hash_p(value)) {
    draw_hash_primitive(mrb, value);
  } else if (walk->open_entity && mrb_obj_is_kind_of(mrb, value, walk->open_entity)) {
    mrb_value hash = call(w, value, w->names.as_hash, 0, nullptr);
    draw_hash_primitive(mrb, hash);
  } else if (mrb_array_p(value)) {
    call1(w, walk->runtime, w->names.draw_sprite, value);
  } else if (mrb_respond_to(mrb, value, w->names.draw_override)) {
    call1(w, value, w->names.draw_override, walk->ffi_draw);
  } else {
    draw_attribute_object(w, value);
  }
}

void draw_layer_element(const Walker *w, LayerKind kind, mrb_value element) {
  const WalkNames &n = w->names;
  const mrb_value runtime = w->walk->runtime;
  if (kind == LAYER_SPRITES) {
    output_element(w, element);
    return;
  }
  if (mrb_nil_p(element)) return;
  switch (kind) {
    case LAYER_SOLIDS:
      call1(w, runtime, n.draw_solid, element);
      break;
    case LAYER_PRIMITIVES:
      if (mrb_hash_p(element)) {
        mrb_value marker = call(w, element, n.primitive_marker, 0, nullptr);
        if (mrb_symbol_p(marker) && mrb_symbol(marker) == n.sprite) {
          output_element(w, element);
          break;
        }
      }
      call1(w, runtime, n.draw_primitive, element);
      break;
    case LAYER_LABELS:
      call1(w, runtime, n.draw_label, element);
      break;
    case LAYER_LINES:
      call1(w, runtime, n.draw_line, element);
      break;
    case LAYER_BORDERS:
      call1(w, runtime, n.draw_border, element);
      break;
    default:
      call1(w, runtime, n.draw_primitive, element);
      break;
  }
}

void walk_layer(const Walker *w, mrb_value pass, int layer_index) {
  mrb_state *mrb = w->mrb;
  mrb_value layer = call(w, pass, w->names.layers[layer_index], 0, nullptr);
  if (!mrb_array_p(layer)) return;
  const LayerKind kind = layer_specs[layer_index].kind;
  const mrb_int count = RARRAY_LEN(layer);
  for (mrb_int i = 0; i < count; i++) {
    const int arena = mrb_gc_arena_save(mrb);
    // Read afresh each time: drawing may have shortened the layer (beyond its end: nil).
    const mrb_value element = mrb_ary_entry(layer, i);
    mrb_gc_protect(mrb, element);
    draw_layer_element(w, kind, element);
    mrb_gc_arena_restore(mrb, arena);
  }
}

int32_t colour_channel(mrb_value colour, mrb_int index) {
  return mrb_array_p(colour) ? threadstream_ruby_to_i32(mrb_ary_entry(colour, index), 0) : 0;
}

void pack_pass(const Walker *w, mrb_value pass) {
  mrb_state *mrb = w->mrb;
  const WalkNames &n = w->names;
  const mrb_value runtime = w->walk->runtime;

  mrb_value target = call1(w, runtime, n.target, pass);
  const mrb_value transient = call1(w, runtime, n.render_transient, pass);
  const mrb_value width = call1(w, runtime, n.render_width, pass);
  const mrb_value height = call1(w, runtime, n.render_height, pass);
  // A pass that went missing (the list shrank, or holds nil) has no colour, layers or hook
  // to ask; it is still packed, empty, so the pass count holds.
  const int present = !mrb_nil_p(pass);
  const mrb_value colour = present ? call(w, pass, n.background_color, 0, nullptr) : mrb_nil_value();
  const mrb_value clear = present ? call(w, pass, n.clear_before_render, 0, nullptr) : mrb_nil_value();

  // A render target is named by a String; anything else but nil is named by its to_s,
  // so that it never lands on the screen by accident.
  if (!mrb_nil_p(target) && !mrb_string_p(target) && !mrb_symbol_p(target)) {
    target = call(w, target, n.to_s, 0, nullptr);
  }
  DrawPassHeader header;
  header.r = colour_channel(colour, 0);
  header.g = colour_channel(colour, 1);
  header.b = colour_channel(colour, 2);
  header.a = colour_channel(colour, 3);
  header.target = draw_ruby_path_text(mrb, target, DrawText{nullptr, 0});
  header.width = threadstream_ruby_to_i32(width, 0);
  header.height = threadstream_ruby_to_i32(height, 0);
  header.transient = mrb_test(transient) ? 1u : 0u;
  header.clear = mrb_test(clear) ? 1u : 0u;
  drawcmd_pack_pass_header(w->scene, &header);

  if (present) {
    if (mrb_respond_to(mrb, runtime, n.primitives)) {
      // A game's own hook draws the pass through FFI::Draw instead of its layers.
      call1(w, runtime, n.primitives, pass);
    } else {
      for (int i = 0; i < LAYER_COUNT; i++) {
        if (layer_specs[i].debug && w->walk->production) continue;
        const int arena = mrb_gc_arena_save(mrb);
        walk_layer(w, pass, i);
        mrb_gc_arena_restore(mrb, arena);
      }
    }
  }
  drawcmd_pack_end_of_pass(w->scene);
}

}  // namespace

int pack_render_passes(const PassWalk *walk) {
  threadstream *scene = drawcmd_current_scene();
  if (!walk || !walk->mrb || !scene) return 0;
  Walker w;
  w.walk = walk;
  w.mrb = walk->mrb;
  w.scene = scene;
  mrb_state *mrb = walk->mrb;
  intern_names(mrb, &w.names);
  const WalkNames &n = w.names;
  const int arena = mrb_gc_arena_save(mrb);

  call(&w, walk->runtime, n.pixel_arrays, 0, nullptr);

  // Both answers before the passes command, so that nothing these calls pack lands inside it.
  const mrb_value passes = call(&w, walk->runtime, n.passes, 0, nullptr);
  const mrb_int count = mrb_array_p(passes) ? RARRAY_LEN(passes) : 0;
  const int screenshot = mrb_test(call(&w, walk->runtime, n.take_screenshot, 0, nullptr));
  drawcmd_pack_passes(scene, (uint32_t)count, screenshot ? 1u : 0u);
  for (mrb_int i = 0; i < count; i++) {
    const int pass_arena = mrb_gc_arena_save(mrb);
    const mrb_value pass = mrb_ary_entry(passes, i);
    mrb_gc_protect(mrb, pass);
    pack_pass(&w, pass);
    mrb_gc_arena_restore(mrb, pass_arena);
  }

  if (screenshot) call(&w, walk->runtime, n.draw_screenshots, 0, nullptr);
  mrb_gc_arena_restore(mrb, arena);
  return 1;
}

void draw_output_element(const PassWalk *walk, mrb_value value) {
  threadstream *scene = drawcmd_current_scene();
  if (!walk || !walk->mrb || !scene) return;
  Walker w;
  w.walk = walk;
  w.mrb = walk->mrb;
  w.scene = scene;
  intern_names(walk->mrb, &w.names);
  const int arena = mrb_gc_arena_save(walk->mrb);
  output_element(&w, value);
  mrb_gc_arena_restore(walk->mrb, arena);
}
