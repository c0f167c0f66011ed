#pragma once
// The collision search behind find_collisions: a quadtree over a list of
// rectangles, built, queried once per rectangle and freed in one call.
// Rectangles are single precision; two of them overlap unless one lies
// entirely to one side of the other, so touching edges and corners count.
// Memory comes from SDL's allocator and is all released before the call returns.
#include <cstdint>

// How deep an item may descend. Without a bound a zero-size item at a
// child's corner fits that child forever; items that reach this depth stay
// in the node's own list. 16 levels still split a 100000-unit world into
// cells under 2 units, so only tiny or degenerate items are held back.
enum { QUADTREE_MAX_DEPTH = 16 };

enum { QUADTREE_NONE = -1 };

// One element: its rectangle and its identity. Two items with the same
// identity are the same element (it stood twice in the list) and never
// collide with each other.
struct QuadtreeItem {
  float x, y, w, h;
  uint64_t identity;
  uint32_t identity_kind;
  int32_t next;  // the next item in the same node's list; QUADTREE_NONE at its end
};

// A node's rectangle, its own items and its children: four nodes side by
// side from index children (corners (x, y), (x + w/2, y), (x, y + h/2),
// (x + w/2, y + h/2)), or QUADTREE_NONE. While the tree is built the items
// form a list through QuadtreeItem::next (first_item .. last_item, in
// insertion order); once it is built they are also copied, in the same
// order, to packed[packed_start .. packed_start + packed_count), so that a
// query scans them from contiguous memory.
struct QuadtreeNode {
  float x, y, w, h;
  int32_t first_item, last_item;
  int32_t packed_start, packed_count;
  int32_t children;
  int32_t depth;
};

// A stored item as queries read it: its rectangle, identity and index.
struct QuadtreePacked {
  float x, y, w, h;
  uint64_t identity;
  uint32_t identity_kind;
  int32_t index;
};

struct Quadtree {
  QuadtreeNode *nodes;  // node 0 is the root
  int32_t node_count, node_capacity;
  QuadtreeItem *items;  // the caller's items, linked into the nodes' lists
  int32_t item_count;
  QuadtreePacked *packed;  // item_count entries, grouped by node
};

// Searching.
// For every item, the index of the first other item it overlaps in the tree's traversal order
// (a node's own items in insertion order, then children 0 to 3), or QUADTREE_NONE, into
// answers (count entries). 1; 0 with SDL's error set when memory runs out.
int quadtree_find_collisions(QuadtreeItem *items, int32_t count, int32_t *answers);
// Whether two rectangles overlap (edges and corners touching included).
int quadtree_overlaps(const QuadtreeItem *a, const QuadtreeItem *b);

// The tree itself, for the search above and its tests.
// Build the tree over items in list order into tree (root bounds from the items). 1; 0 with
// SDL's error set when memory runs out (nothing is left allocated).
int quadtree_build(Quadtree *tree, QuadtreeItem *items, int32_t count);
// The first stored item below node that overlaps item and is not the same element; QUADTREE_NONE.
int32_t quadtree_query(const Quadtree *tree, int32_t node, int32_t item);
// Release the tree's nodes and packed copies (not the items); tree is empty afterwards.
void quadtree_free(Quadtree *tree);
