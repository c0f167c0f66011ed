// The math bindings as ffi_init defines them, in a VM without the engine
// library: what they need from Ruby is made here, as the library would.
#include <SDL.h>

#include <string>

#include "tests/bridge/ffi_fixture.h"

namespace {

using MathBindingsTest = FfiTest;

const char *const kBox =
    "class HvBox; attr_reader :x, :y, :w, :h; def initialize(*a); @x, @y, @w, @h = a; end; end;"
    " class HvBadBox < HvBox; def h; raise IndexError, 'no h'; end; end; :defined";

TEST_F(MathBindingsTest, ARaisingElementLeaksNothing) {
  ASSERT_EQ(ruby(kBox), ":defined");
  // Warm up whatever allocates once, then count the engine allocator's blocks around failing searches.
  ASSERT_EQ(ruby("TARVIK::Geometry.find_collisions([HvBox.new(0, 0, 1, 1), HvBox.new(0, 0, 1, 1)]).size"), "2");
  const int before = SDL_GetNumAllocations();
  const char *const cases[] = {
      "TARVIK::Geometry.find_collisions([HvBadBox.new(0, 0, 1, 1)])",
      "TARVIK::Geometry.find_collisions(Array.new(500) { |i| HvBox.new(i, i, 2, 2) } << HvBadBox.new(0, 0, 1, 1))",
      "TARVIK::Geometry.find_collisions([HvBox.new(0, 0, 1, 1), Object.new])",
  };
  for (const char *source : cases) EXPECT_EQ(ruby(source).rfind("raised ", 0), 0u) << source;
  EXPECT_EQ(ruby("begin; TARVIK::Geometry.find_collisions([HvBadBox.new(0, 0, 1, 1)]); rescue IndexError => e; e.message; end"),
            "\"no h\"");
  EXPECT_EQ(SDL_GetNumAllocations(), before);
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_EQ(ruby("TARVIK::Geometry.find_collisions([HvBox.new(0, 0, 1, 1), HvBox.new(1, 1, 1, 1)]).size"), "2");
  EXPECT_EQ(SDL_GetNumAllocations(), before) << "a search that succeeds frees what it took too";
}

TEST_F(MathBindingsTest, TheValueClassesAreFoundWhenTheyAppear) {
  EXPECT_EQ(ruby("MatrixFunctions.mul(2, 3)"), "6.0");
  EXPECT_EQ(ruby("MatrixFunctions.vec2(1, 2)"), "raised NameError: uninitialized constant Vec2");
  EXPECT_EQ(ruby("MatrixFunctions.dot({x: 1, y: 2}, {x: 1, y: 2})"), "nil") << "plain Hashes are no vectors";
  ASSERT_EQ(ruby("class Vec2 < Hash; end; class Mat2 < Hash; end; :defined"), ":defined");
  EXPECT_EQ(ruby("MatrixFunctions.vec2(1, 2)"), "{:x=>1, :y=>2}");
  EXPECT_EQ(ruby("MatrixFunctions.mul(MatrixFunctions.vec2(1, 2), MatrixFunctions.mat2(1, 2, 3, 4))"),
            "{:x=>5.0, :y=>11.0}");
  EXPECT_EQ(ruby("MatrixFunctions.vec3(1, 2, 3)"), "raised NameError: uninitialized constant Vec3");
}

// A game that removes a class constant must not leave the bindings holding a freed class.
TEST_F(MathBindingsTest, ARemovedClassConstantStaysUsable) {
  ASSERT_EQ(ruby("class Vec2 < Hash; end; MatrixFunctions.vec2(0, 0).class"), "Vec2");
  ASSERT_EQ(ruby("Object.send(:remove_const, :Vec2); GC.start; :removed"), ":removed");
  EXPECT_EQ(ruby("v = MatrixFunctions.vec2(3, 4); [v, MatrixFunctions.normalize(v)]"),
            "[{:x=>3, :y=>4}, {:x=>0.600000023841858, :y=>0.800000011920929}]");
}

}  // namespace
