#include "math/quadtree.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

QuadtreeItem rect(float x, float y, float w, float h, uint64_t identity) {
  QuadtreeItem item{};
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.identity = identity;
  return item;
}

// Items whose identity is their position: every element distinct.
std::vector<QuadtreeItem> distinct(std::initializer_list<QuadtreeItem> list) {
  std::vector<QuadtreeItem> items(list);
  for (size_t i = 0; i < items.size(); i++) items[i].identity = i;
  return items;
}

std::vector<int32_t> answers_of(std::vector<QuadtreeItem> &items) {
  std::vector<int32_t> answers(items.size(), 12345);
  EXPECT_EQ(quadtree_find_collisions(items.data(), (int32_t)items.size(), answers.data()), 1) << SDL_GetError();
  return answers;
}

// The reference answer, written here from the rule rather than taken from
// the code under test: two rectangles overlap unless one lies entirely to
// one side of the other, so touching edges and corners overlap, and a NaN
// (which lies to no side) overlaps everything.
bool lies_before(float start, float size, float other_start) { return start + size < other_start; }
bool reference_overlap(const QuadtreeItem &a, const QuadtreeItem &b) {
  const bool apart = lies_before(a.x, a.w, b.x) || lies_before(b.x, b.w, a.x) || lies_before(a.y, a.h, b.y) ||
                     lies_before(b.y, b.h, a.y);
  return !apart;
}

// What any correct search must agree on with the all-pairs loop: an item has
// an answer exactly when some other element overlaps it, and the answer is one.
void expect_agrees_with_brute_force(std::vector<QuadtreeItem> &items, const char *what) {
  const std::vector<int32_t> answers = answers_of(items);
  for (size_t i = 0; i < items.size(); i++) {
    bool any = false;
    for (size_t j = 0; j < items.size() && !any; j++) {
      any = items[j].identity != items[i].identity && reference_overlap(items[i], items[j]);
    }
    if (!any) {
      EXPECT_EQ(answers[i], QUADTREE_NONE) << what << ": item " << i;
      continue;
    }
    ASSERT_NE(answers[i], QUADTREE_NONE) << what << ": item " << i << " overlaps another but got no answer";
    const QuadtreeItem &answer = items[(size_t)answers[i]];
    EXPECT_NE(answer.identity, items[i].identity) << what << ": item " << i << " answered with itself";
    EXPECT_TRUE(reference_overlap(items[i], answer)) << what << ": item " << i;
  }
}

TEST(Quadtree, AgreesWithBruteForceOnSeededRandomRectangles) {
  const struct {
    const char *name;
    int count;
    float extent, max_size;
    bool integral, duplicates;
  } cases[] = {
      {"sparse", 300, 1280, 20, false, false},
      {"dense", 300, 200, 40, false, false},
      {"integer grid: many touching edges", 400, 64, 8, true, false},
      {"tiny and zero-size", 300, 50, 0.5f, false, false},
      {"the same element several times", 200, 300, 30, true, true},
      {"around the origin", 300, 400, 60, false, false},
  };
  for (const auto &c : cases) {
    for (uint32_t seed = 1; seed <= 5; seed++) {
      std::mt19937 random(seed);
      std::uniform_real_distribution<float> position(c.name[1] == 'r' ? -c.extent : 0.0f, c.extent);
      std::uniform_real_distribution<float> size(0.0f, c.max_size);
      std::vector<QuadtreeItem> items;
      for (int i = 0; i < c.count; i++) {
        float values[4] = {position(random), position(random), size(random), size(random)};
        if (c.integral) {
          for (float &v : values) v = std::floor(v);
        }
        items.push_back(rect(values[0], values[1], values[2], values[3], (uint64_t)i));
        if (c.duplicates && i % 7 == 0) items.push_back(items.back());
      }
      expect_agrees_with_brute_force(items, c.name);
    }
  }
}

TEST(Quadtree, AnswersFollowTheTraversalOrder) {
  const struct {
    const char *name;
    std::vector<QuadtreeItem> items;
    std::vector<int32_t> expected;
  } cases[] = {
      {"two overlapping", distinct({rect(0, 0, 10, 10, 0), rect(5, 5, 10, 10, 0)}), {1, 0}},
      {"touching edges collide", distinct({rect(0, 0, 10, 10, 0), rect(10, 0, 10, 10, 0)}), {1, 0}},
      {"touching corners collide", distinct({rect(0, 0, 10, 10, 0), rect(10, 10, 10, 10, 0)}), {1, 0}},
      {"apart", distinct({rect(0, 0, 10, 10, 0), rect(10.5f, 0, 10, 10, 0)}), {QUADTREE_NONE, QUADTREE_NONE}},
      {"one alone", distinct({rect(0, 0, 10, 10, 0)}), {QUADTREE_NONE}},
      // Root is 0..200 (|0| + |200|); the last item straddles its middle and
      // stays at the root, so it is met before anything stored in a child.
      {"a rectangle across the middle of the root is met first",
       distinct({rect(0, 0, 60, 60, 0), rect(50, 50, 20, 20, 0), rect(180, 180, 20, 20, 0), rect(40, 40, 80, 80, 0)}),
       {3, 3, QUADTREE_NONE, 0}},
      // Root (10, 10) 280 x 280. The last item straddles the middle and
      // overlaps the first (in child 2) and the second (in child 1): child 1
      // is searched first, so the answer is not the first in Array order.
      {"children in order 0 to 3",
       distinct({rect(10, 250, 20, 20, 0), rect(250, 10, 20, 20, 0), rect(20, 20, 250, 250, 0)}), {2, 2, 1}},
  };
  for (const auto &c : cases) {
    std::vector<QuadtreeItem> items = c.items;
    EXPECT_EQ(answers_of(items), c.expected) << c.name;
  }
}

TEST(Quadtree, TheSameElementTwiceNeverCollidesWithItself) {
  std::vector<QuadtreeItem> items = {rect(0, 0, 10, 10, 7), rect(0, 0, 10, 10, 7)};
  EXPECT_EQ(answers_of(items), (std::vector<int32_t>{QUADTREE_NONE, QUADTREE_NONE}));
  // A different kind of value with the same bits is another element.
  items[1].identity_kind = 1;
  EXPECT_EQ(answers_of(items), (std::vector<int32_t>{1, 0}));
}

TEST(Quadtree, RootBoundsAndChildren) {
  std::vector<QuadtreeItem> items = distinct({rect(-10, -5, 4, 4, 0), rect(2, 3, 4, 4, 0)});
  Quadtree tree;
  ASSERT_EQ(quadtree_build(&tree, items.data(), (int32_t)items.size()), 1);
  const QuadtreeNode root = tree.nodes[0];
  EXPECT_EQ(root.x, -10.0f);
  EXPECT_EQ(root.y, -5.0f);
  EXPECT_EQ(root.w, 16.0f) << "|min x| + |max right|";
  EXPECT_EQ(root.h, 12.0f) << "|min y| + |max bottom|";
  ASSERT_NE(root.children, QUADTREE_NONE);
  const float corners[4][2] = {{-10, -5}, {-2, -5}, {-10, 1}, {-2, 1}};
  for (int c = 0; c < 4; c++) {
    const QuadtreeNode child = tree.nodes[root.children + c];
    EXPECT_EQ(child.x, corners[c][0]) << "child " << c;
    EXPECT_EQ(child.y, corners[c][1]) << "child " << c;
    EXPECT_EQ(child.w, 8.0f);
    EXPECT_EQ(child.h, 6.0f);
  }
  quadtree_free(&tree);
  EXPECT_EQ(tree.nodes, nullptr);

  items = distinct({rect(10, 10, 5, 5, 0)});
  ASSERT_EQ(quadtree_build(&tree, items.data(), 1), 1);
  EXPECT_EQ(tree.nodes[0].w, 25.0f) << "wider than the hull in the positive quadrant";
  quadtree_free(&tree);

  ASSERT_EQ(quadtree_build(&tree, items.data(), 0), 1);
  EXPECT_EQ(quadtree_query(&tree, 0, 0), QUADTREE_NONE) << "an empty tree answers nothing";
  quadtree_free(&tree);
}

// A zero-size item at a child's corner fits a child at every level; without
// the depth bound it would descend (and allocate) forever.
TEST(Quadtree, ZeroSizeItemsAtCornersStopAtTheDepthBound) {
  const struct {
    const char *name;
    std::vector<QuadtreeItem> items;
    std::vector<int32_t> expected;
  } cases[] = {
      {"a point at the corner of a child", distinct({rect(0, 0, 100, 100, 0), rect(50, 50, 0, 0, 0)}), {1, 0}},
      {"two points at the origin (a zero-size root)", distinct({rect(0, 0, 0, 0, 0), rect(0, 0, 0, 0, 0)}), {1, 0}},
      {"the root's own corner", distinct({rect(0, 0, 100, 100, 0), rect(0, 0, 0, 0, 0), rect(200, 200, 0, 0, 0)}),
       {1, 0, QUADTREE_NONE}},
  };
  for (const auto &c : cases) {
    std::vector<QuadtreeItem> items = c.items;
    Quadtree tree;
    ASSERT_EQ(quadtree_build(&tree, items.data(), (int32_t)items.size()), 1) << c.name;
    int32_t deepest = 0;
    for (int32_t i = 0; i < tree.node_count; i++) deepest = std::max(deepest, tree.nodes[i].depth);
    EXPECT_LE(deepest, (int32_t)QUADTREE_MAX_DEPTH) << c.name;
    EXPECT_LE(tree.node_count, 1 + 4 * QUADTREE_MAX_DEPTH * (int32_t)items.size()) << c.name;
    quadtree_free(&tree);
    EXPECT_EQ(answers_of(items), c.expected) << c.name;
  }
}

TEST(Quadtree, NonFiniteRectanglesAreSearchedWithoutHarm) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  std::vector<QuadtreeItem> items = distinct({rect(nan, 0, 10, 10, 0), rect(0, 0, 10, 10, 0), rect(20, 20, 5, 5, 0),
                                              rect(-inf, 0, inf, 10, 0), rect(0, 0, inf, inf, 0)});
  expect_agrees_with_brute_force(items, "NaN and infinite coordinates");
  items = distinct({rect(0, 0, 10, 10, 0), rect(nan, nan, nan, nan, 0), rect(30, 30, 1, 1, 0)});
  expect_agrees_with_brute_force(items, "a NaN first element");
}

}  // namespace
