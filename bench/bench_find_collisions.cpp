// Collision search: the quadtree behind TARVIK::Geometry.find_collisions
// against the all-pairs loop it replaces, on 1k, 10k and 100k rectangles,
// natively and through the Ruby binding as a game calls it.
//
// Rectangles are 4 to 24 units wide, scattered at a constant density (one
// per 40 x 40 area on average), so most find a neighbour or two. Where the
// all-pairs loop would take minutes it is timed on a sample of queries and
// scaled up; those lines say so.
#include <SDL.h>
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/variable.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "math/geometry_bindings.h"
#include "math/quadtree.h"

namespace {

double seconds_since(Uint64 start) {
  return (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency();
}

std::vector<QuadtreeItem> scatter(int count, uint32_t seed) {
  std::mt19937 random(seed);
  const float side = 40.0f * std::sqrt((float)count);
  std::uniform_real_distribution<float> position(0.0f, side);
  std::uniform_real_distribution<float> size(4.0f, 24.0f);
  std::vector<QuadtreeItem> items((size_t)count);
  for (int i = 0; i < count; i++) {
    QuadtreeItem &item = items[(size_t)i];
    item.x = position(random);
    item.y = position(random);
    item.w = size(random);
    item.h = size(random);
    item.identity = (uint64_t)i;
    item.identity_kind = 0;
  }
  return items;
}

// What a game would write without the tree: the first other element in Array order.
int32_t brute_force_answer(const std::vector<QuadtreeItem> &items, size_t i) {
  for (size_t j = 0; j < items.size(); j++) {
    if (j != i && quadtree_overlaps(&items[i], &items[j])) return (int32_t)j;
  }
  return QUADTREE_NONE;
}

void bench_native(int count) {
  std::vector<QuadtreeItem> items = scatter(count, 7);
  std::vector<int32_t> answers(items.size());

  const int rounds = count <= 10000 ? 20 : 3;
  quadtree_find_collisions(items.data(), count, answers.data());  // first-touch of the allocator's pages
  Uint64 start = SDL_GetPerformanceCounter();
  for (int r = 0; r < rounds; r++) quadtree_find_collisions(items.data(), count, answers.data());
  const double tree_ms = seconds_since(start) * 1000.0 / rounds;
  size_t hits = 0;
  for (int32_t a : answers) hits += a != QUADTREE_NONE;

  // The all-pairs loop in full up to 10k; on an even sample of queries beyond.
  const size_t sample = count <= 10000 ? items.size() : 2000;
  const size_t step = items.size() / sample;
  volatile int32_t sink = 0;
  start = SDL_GetPerformanceCounter();
  for (size_t q = 0; q < sample; q++) sink = sink + brute_force_answer(items, q * step);
  const double brute_ms = seconds_since(start) * 1000.0 * (double)items.size() / (double)sample;

  std::printf("native  %6d rects: quadtree %9.3f ms   all-pairs %11.3f ms%s   %5.0fx   (%zu with a collision)\n",
              count, tree_ms, brute_ms, sample < items.size() ? " (est.)" : "       ", brute_ms / tree_ms, hits);
}

// Runs src at top level; the value, or nil after printing what it raised.
mrb_value run(mrb_state *mrb, const char *src) {
  mrb_value value = mrb_load_string(mrb, src);
  if (mrb->exc) {
    mrb_print_error(mrb);
    mrb->exc = nullptr;
    return mrb_nil_value();
  }
  return value;
}

double ruby_seconds(mrb_state *mrb, const char *src) {
  const mrb_value value = run(mrb, src);
  return mrb_float_p(value) ? mrb_float(value) : -1.0;
}

void bench_ruby(mrb_state *mrb, int count) {
  char src[1024];
  std::snprintf(src, sizeof(src),
                "$boxes = BenchBox.scatter(%d)\n"
                "rounds = %d\n"
                "t = Time.now; rounds.times { $result = TARVIK::Geometry.find_collisions($boxes) }\n"
                "(Time.now - t) / rounds",
                count, count <= 10000 ? 5 : 1);
  const double tree = ruby_seconds(mrb, src);
  // The loop a game writes in Ruby, timed on a sample of its queries.
  const int sample = count <= 1000 ? count : 100;
  std::snprintf(src, sizeof(src),
                "step = $boxes.length.div(%d)\n"
                "t = Time.now; %d.times { |q| BenchBox.first_overlap($boxes, q * step) }\n"
                "(Time.now - t) * $boxes.length / %d",
                sample, sample, sample);
  const double brute = ruby_seconds(mrb, src);
  std::printf("ruby    %6d rects: find_collisions %9.3f ms   Ruby all-pairs loop %11.1f ms%s   %5.0fx\n", count,
              tree * 1000.0, brute * 1000.0, sample < count ? " (est.)" : "       ", brute / tree);
}

const char *const kBenchBox =
    "class BenchBox\n"
    "  attr_reader :x, :y, :w, :h\n"
    "  def initialize(x, y, w, h); @x = x; @y = y; @w = w; @h = h; end\n"
    "  def self.scatter(count)\n"
    "    r = Random.new(7); side = 40 * Math.sqrt(count)\n"
    "    Array.new(count) { new(r.rand * side, r.rand * side, 4 + r.rand * 20, 4 + r.rand * 20) }\n"
    "  end\n"
    "  def self.first_overlap(boxes, i)\n"
    "    a = boxes[i]\n"
    "    boxes.each_with_index do |b, j|\n"
    "      next if j == i\n"
    "      return b unless a.x + a.w < b.x || a.x > b.x + b.w || a.y + a.h < b.y || a.y > b.y + b.h\n"
    "    end\n"
    "    nil\n"
    "  end\n"
    "end\n";

}  // namespace

int main() {
  SDL_Init(0);
  for (int count : {1000, 10000, 100000}) bench_native(count);

  mrb_state *mrb = mrb_open();
  if (!mrb) return 1;
  ffi_init_geometry(mrb);
  run(mrb, kBenchBox);
  for (int count : {1000, 10000, 100000}) bench_ruby(mrb, count);
  mrb_close(mrb);
  SDL_Quit();
  return 0;
}
