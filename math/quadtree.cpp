/*
 * Finds, for each rectangle in a caller's array, one other rectangle it overlaps, using a quadtree
 * whose nodes live in one growable array. Building sizes a root over all items and pushes each
 * item down to the deepest node that wholly contains it, splitting nodes on the way down to
 * QUADTREE_MAX_DEPTH. Each item is linked into that node's list through its next field, and the
 * lists are then packed into one contiguous array. Queries walk from the root and skip subtrees
 * whose rectangle misses the item. The tree reads the caller's items array, so that array must
 * outlive the tree.
 */
#include "math/quadtree.h"

#include <SDL.h>

#include <cmath>

// Comparisons are strict, so a at (0,0,10,10) and b at (10,0,5,5) overlap: 0 + 10 < 10 is false.
int quadtree_overlaps(const QuadtreeItem *a, const QuadtreeItem *b) {
  return !(a->x + a->w < b->x || a->x > b->x + b->w || a->y + a->h < b->y || a->y > b->y + b->h);
}

static int quadtree_node_overlaps(const QuadtreeNode *node, const QuadtreeItem *item) {
  return !(node->x + node->w < item->x || node->x > item->x + item->w || node->y + node->h < item->y ||
           node->y > item->y + item->h);
}

// Containment is closed: an item flush with an edge still fits. In a 64-wide root, an item
// spanning x 30 to 32 fits child 0, whose right edge is 32.
static int quadtree_node_contains(const QuadtreeNode *node, const QuadtreeItem *item) {
  return node->x <= item->x && item->x + item->w <= node->x + node->w && node->y <= item->y &&
         item->y + item->h <= node->y + node->h;
}

static int quadtree_packed_overlaps(const QuadtreePacked *a, const QuadtreeItem *b) {
  return !(a->x + a->w < b->x || a->x > b->x + b->w || a->y + a->h < b->y || a->y > b->y + b->h);
}

// Identity and kind must both match. Index equality plays no part, so an item is excluded from its
// own query through this test.
static int quadtree_same_element(const QuadtreePacked *a, const QuadtreeItem *b) {
  return a->identity == b->identity && a->identity_kind == b->identity_kind;
}

// Room for count more nodes; 0 when memory runs out.
static int quadtree_reserve(Quadtree *tree, int32_t count) {
  // Written as node_count <= capacity - count instead of node_count + count <= capacity, so the
  // sum cannot overflow. The first growth gives 64 nodes, then capacity doubles until count fits.
  // For example, 62 used of 64 with 4 wanted fails 62 <= 60, so capacity becomes 128.
  if (tree->node_count <= tree->node_capacity - count) return 1;
  int64_t capacity = tree->node_capacity ? (int64_t)tree->node_capacity * 2 : 64;
  while (capacity - tree->node_count < count) capacity *= 2;
  // Capacity is held in 64 bits, so doubling past INT32_MAX is caught here before the narrowing
  // cast.
  if (capacity > INT32_MAX) {
    SDL_OutOfMemory();
    return 0;
  }
  QuadtreeNode *nodes = (QuadtreeNode *)SDL_realloc(tree->nodes, (size_t)capacity * sizeof(QuadtreeNode));
  if (!nodes) {
    SDL_OutOfMemory();
    return 0;
  }
  tree->nodes = nodes;
  tree->node_capacity = (int32_t)capacity;
  return 1;
}

static void quadtree_init_node(QuadtreeNode *node, float x, float y, float w, float h, int32_t depth) {
  node->x = x;
  node->y = y;
  node->w = w;
  node->h = h;
  node->first_item = node->last_item = QUADTREE_NONE;
  node->packed_start = node->packed_count = 0;
  node->children = QUADTREE_NONE;
  node->depth = depth;
}

// Gives the node its four children when it has none yet; 0 when memory runs out.
static int quadtree_split(Quadtree *tree, int32_t index) {
  if (tree->nodes[index].children != QUADTREE_NONE) return 1;
  if (!quadtree_reserve(tree, 4)) return 0;
  const QuadtreeNode parent = tree->nodes[index];
  const float hw = parent.w * 0.5f;
  const float hh = parent.h * 0.5f;
  const int32_t first = tree->node_count;
  QuadtreeNode *children = tree->nodes + first;
  // Quadrants in the order the header lists: a parent at (0,0,64,64) gets 32x32 children at (0,0),
  // (32,0), (0,32) and (32,32).
  quadtree_init_node(&children[0], parent.x, parent.y, hw, hh, parent.depth + 1);
  quadtree_init_node(&children[1], parent.x + hw, parent.y, hw, hh, parent.depth + 1);
  quadtree_init_node(&children[2], parent.x, parent.y + hh, hw, hh, parent.depth + 1);
  quadtree_init_node(&children[3], parent.x + hw, parent.y + hh, hw, hh, parent.depth + 1);
  tree->node_count += 4;
  // The parent points at its first child only after all four exist and node_count covers them.
  tree->nodes[index].children = first;
  return 1;
}

static void quadtree_append(Quadtree *tree, int32_t node_index, int32_t item_index) {
  QuadtreeNode *node = &tree->nodes[node_index];
  tree->items[item_index].next = QUADTREE_NONE;
  if (node->last_item == QUADTREE_NONE) {
    node->first_item = item_index;
  } else {
    tree->items[node->last_item].next = item_index;
  }
  node->last_item = item_index;
}

static int quadtree_insert(Quadtree *tree, int32_t item_index) {
  const QuadtreeItem *item = &tree->items[item_index];
  int32_t node = 0;
  // Every node visited below the depth bound is split, even when the item then fits no child. The
  // tree therefore grows only along the paths that items take.
  while (tree->nodes[node].depth < QUADTREE_MAX_DEPTH) {
    if (!quadtree_split(tree, node)) return 0;
    // Re-read through tree->nodes, because the split may have reallocated the array. The item
    // pointer refers to the caller's array and stays valid.
    const int32_t first = tree->nodes[node].children;
    int32_t inside = QUADTREE_NONE;
    // The first containing child wins. A zero-width item on a split line, such as x 32 w 0 in a
    // 64-wide node, fits children 0 and 1 and goes to 0.
    for (int32_t c = first; c < first + 4; c++) {
      if (quadtree_node_contains(&tree->nodes[c], item)) {
        inside = c;
        break;
      }
    }
    // The item straddles a split line, so it stays in this node's own list.
    if (inside == QUADTREE_NONE) break;
    node = inside;
  }
  quadtree_append(tree, node, item_index);
  return 1;
}

// Copies every node's list, in order, into one array grouped by node: a
// query then reads a node's items from consecutive memory instead of
// chasing the list through the caller's items.
static int quadtree_pack(Quadtree *tree) {
  // count is positive here, because quadtree_build returns before any allocation when count <= 0.
  tree->packed = (QuadtreePacked *)SDL_malloc((size_t)tree->item_count * sizeof(QuadtreePacked));
  if (!tree->packed) {
    SDL_OutOfMemory();
    // Frees the nodes as well, so a failed build leaves nothing allocated.
    quadtree_free(tree);
    return 0;
  }
  int32_t at = 0;
  // Each item sits in exactly one list, so at ends at item_count and the nodes' packed ranges tile
  // the array in node index order.
  for (int32_t n = 0; n < tree->node_count; n++) {
    QuadtreeNode *node = &tree->nodes[n];
    node->packed_start = at;
    for (int32_t i = node->first_item; i != QUADTREE_NONE; i = tree->items[i].next) {
      const QuadtreeItem *item = &tree->items[i];
      tree->packed[at++] = QuadtreePacked{item->x, item->y, item->w, item->h, item->identity, item->identity_kind, i};
    }
    node->packed_count = at - node->packed_start;
  }
  return 1;
}

int quadtree_build(Quadtree *tree, QuadtreeItem *items, int32_t count) {
  // Zeroed first so quadtree_free is valid on every exit. When count <= 0 nothing is allocated and
  // node_count stays 0, so queries return QUADTREE_NONE at once.
  SDL_zerop(tree);
  tree->items = items;
  tree->item_count = count;
  if (count <= 0) return 1;

  float min_x = items[0].x, min_y = items[0].y;
  float max_right = items[0].x + items[0].w, max_bottom = items[0].y + items[0].h;
  for (int32_t i = 1; i < count; i++) {
    const QuadtreeItem *item = &items[i];
    if (item->x < min_x) min_x = item->x;
    if (item->y < min_y) min_y = item->y;
    if (item->x + item->w > max_right) max_right = item->x + item->w;
    if (item->y + item->h > max_bottom) max_bottom = item->y + item->h;
  }
  // |min| + |max| rather than max - min: larger than the hull for bounds
  // in the positive quadrant, but it always holds it.
  const float w = (float)((double)std::fabs(min_x) + (double)std::fabs(max_right));
  const float h = (float)((double)std::fabs(min_y) + (double)std::fabs(max_bottom));
  if (!quadtree_reserve(tree, 1)) return 0;
  quadtree_init_node(&tree->nodes[0], min_x, min_y, w, h, 0);
  tree->node_count = 1;

  // Items are inserted in list order, which fixes the order within each node's list and packed
  // range, and so which hit a query reports first.
  for (int32_t i = 0; i < count; i++) {
    if (!quadtree_insert(tree, i)) {
      quadtree_free(tree);
      return 0;
    }
  }
  return quadtree_pack(tree);
}

int32_t quadtree_query(const Quadtree *tree, int32_t node_index, int32_t item_index) {
  if (node_index == QUADTREE_NONE || node_index >= tree->node_count || item_index == QUADTREE_NONE) {
    return QUADTREE_NONE;
  }
  const QuadtreeNode *node = &tree->nodes[node_index];
  const QuadtreeItem *item = &tree->items[item_index];
  // Every item stored below this node lies inside its rectangle, so an item that misses the node
  // misses all of them.
  if (!quadtree_node_overlaps(node, item)) return QUADTREE_NONE;
  const QuadtreePacked *stored = tree->packed + node->packed_start;
  for (int32_t k = 0; k < node->packed_count; k++) {
    // Returns the caller's index of the first hit, in packed order. The queried item itself is
    // stored in the tree but is skipped by the identity test.
    if (quadtree_packed_overlaps(&stored[k], item) && !quadtree_same_element(&stored[k], item)) return stored[k].index;
  }
  if (node->children == QUADTREE_NONE) return QUADTREE_NONE;
  // Recursion depth is bounded by QUADTREE_MAX_DEPTH + 1 frames.
  for (int32_t c = node->children; c < node->children + 4; c++) {
    const int32_t found = quadtree_query(tree, c, item_index);
    if (found != QUADTREE_NONE) return found;
  }
  return QUADTREE_NONE;
}

void quadtree_free(Quadtree *tree) {
  SDL_free(tree->nodes);
  SDL_free(tree->packed);
  // Set to NULL so a later free or build starts from an empty tree. SDL_free ignores NULL.
  tree->nodes = NULL;
  tree->packed = NULL;
  tree->node_count = tree->node_capacity = 0;
}

int quadtree_find_collisions(QuadtreeItem *items, int32_t count, int32_t *answers) {
  Quadtree tree;
  if (!quadtree_build(&tree, items, count)) return 0;
  // Each item is queried from the root. An item listed twice with the same identity never reports
  // its twin, and an item that overlaps nothing gets QUADTREE_NONE.
  for (int32_t i = 0; i < count; i++) answers[i] = quadtree_query(&tree, 0, i);
  quadtree_free(&tree);
  return 1;
}
