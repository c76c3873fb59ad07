/*
 * Reduces a stream of colours to a limited palette with an eight-way tree whose leaves keep
 * channel sums and a count. Adding a colour walks down to a leaf, then folds the deepest inner
 * nodes into leaves while there are too many. Writing the palette also numbers the leaves, so
 * index lookups are meaningful only after it, and any later add or reduction calls for writing it
 * again.
 */
#include "kv_colour_octree.h"

#include "kv_image_memory.h"

namespace {
// Takes one bit of each channel, the highest at level 0. For (200, 100, 50) level 0 gives child 4
// and level 1 gives child 6.
u32 ChildIndex(u32 r, u32 g, u32 b, u32 level) {
  const u32 bit = 7 - level;
  return ((r >> bit) & 1) * 4 + ((g >> bit) & 1) * 2 + ((b >> bit) & 1);
}
}  // namespace

// A channel has eight bits, so a depth above 8 would leave ChildIndex without a bit to read.
CKvColourOctree::CKvColourOctree(u32 maxColours, u32 depth) : mMaxColours(maxColours), mDepth(u8(depth > 8 ? 8 : depth)) {}

CKvColourOctree::~CKvColourOctree() { FreeNode(mRoot); }

void CKvColourOctree::FreeNode(Node* node) {
  if (node == nullptr) return;
  for (Node* child : node->children) FreeNode(child);
  KvImageFree(node);
}

CKvColourOctree::Node* CKvColourOctree::NewNode(u32 level) {
  Node* node = static_cast<Node*>(KvImageCalloc(1, sizeof(Node)));
  if (node == nullptr) {
    mFailed = true;
    return nullptr;
  }
  // Only inner nodes join their level's list; ReduceOnce picks its candidates there.
  if (level == mDepth) {
    node->leaf = 1;
    ++mLeafCount;
  } else {
    node->nextReducible = mReducible[level];
    mReducible[level] = node;
  }
  return node;
}

void CKvColourOctree::AddColour(u32 r, u32 g, u32 b) {
  Node** slot = &mRoot;
  for (u32 level = 0;; ++level) {
    // On a failed allocation the colour is dropped and the slot stays null.
    if (*slot == nullptr && (*slot = NewNode(level)) == nullptr) return;
    Node* node = *slot;
    // A folded node is a leaf above mDepth and takes in every later colour of its branch.
    if (node->leaf) {
      node->red += r;
      node->green += g;
      node->blue += b;
      ++node->count;
      break;
    }
    slot = &node->children[ChildIndex(r, g, b, level)];
  }
  while (mLeafCount > mMaxColours && mRoot != nullptr && !mRoot->leaf) ReduceOnce();
}

// Lowering the limit folds at once, but raising it never splits a leaf again. Folding stops when
// the root is a leaf, so a limit of 0 still keeps one colour.
void CKvColourOctree::SetMaxColours(u32 maxColours) {
  mMaxColours = maxColours;
  while (mLeafCount > mMaxColours && mRoot != nullptr && !mRoot->leaf) ReduceOnce();
}

void CKvColourOctree::ReduceOnce() {
  u32 level = 0;
  // Searches from the deepest level up, so the children of the chosen node are all leaves and
  // their sums hold everything below it.
  for (u32 l = mDepth > 0 ? mDepth - 1u : 0u; l >= 1; --l)
    if (mReducible[l] != nullptr) {
      level = l;
      break;
    }
  Node* node = mReducible[level];
  if (node == nullptr) return;
  mReducible[level] = node->nextReducible;
  u32 merged = 0;
  for (Node*& child : node->children) {
    if (child == nullptr) continue;
    node->red += child->red;
    node->green += child->green;
    node->blue += child->blue;
    node->count += child->count;
    FreeNode(child);
    child = nullptr;
    ++merged;
  }
  node->leaf = 1;
  // Three children folded into one turn 17 leaves into 15. A single child leaves the count
  // unchanged, which is why callers loop.
  mLeafCount = mLeafCount + 1 - merged;
}

void CKvColourOctree::Write(Node* node, u8*& out, u32& index) {
  if (node == nullptr) return;
  if (node->leaf) {
    node->paletteIndex = index++;
    const u32 count = node->count ? node->count : 1;
    *out++ = u8(node->red / count);
    *out++ = u8(node->blue / count);
    *out++ = u8(node->green / count);
    *out++ = 255;
    return;
  }
  for (Node* child : node->children) Write(child, out, index);
}

// The buffer must hold 4 * LeafCount() bytes.
void CKvColourOctree::WritePalette(u8* buffer) {
  u32 index = 0;
  Write(mRoot, buffer, index);
}

const CKvColourOctree::Node* CKvColourOctree::Leaf(u32 r, u32 g, u32 b) const {
  const Node* node = mRoot;
  for (u32 level = 0; node != nullptr; ++level) {
    if (node->leaf) return node;
    node = node->children[ChildIndex(r, g, b, level)];
  }
  return nullptr;
}

// A colour whose branch does not exist is left unchanged.
void CKvColourOctree::FindColour(u32& r, u32& g, u32& b) const {
  const Node* leaf = Leaf(r, g, b);
  if (leaf == nullptr || leaf->count == 0) return;
  r = leaf->red / leaf->count;
  g = leaf->green / leaf->count;
  b = leaf->blue / leaf->count;
}

// A missing leaf also gives 0, the same as the first palette entry.
u32 CKvColourOctree::FindIndex(u32 r, u32 g, u32 b) const {
  const Node* leaf = Leaf(r, g, b);
  return leaf ? leaf->paletteIndex : 0;
}
