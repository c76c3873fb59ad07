// The colour octree: colours sorted by the top bits of red, green and blue,
// merged bottom-up whenever the tree holds more colours than allowed.
#pragma once

#include "vkt/vkt_types.h"

class CKvColourOctree {
 public:
  CKvColourOctree(u32 maxColours, u32 depth);
  virtual ~CKvColourOctree();
  CKvColourOctree(const CKvColourOctree&) = delete;
  CKvColourOctree& operator=(const CKvColourOctree&) = delete;

  void AddColour(u32 r, u32 g, u32 b);
  void SetMaxColours(u32 maxColours);
  u32 LeafCount() const { return mLeafCount; }
  // Four bytes a leaf, depth first: red, blue, green averages, then 255.
  void WritePalette(u8* buffer);
  void FindColour(u32& r, u32& g, u32& b) const;
  u32 FindIndex(u32 r, u32 g, u32 b) const;
  // False once a node could not be allocated; the tree then holds fewer colours.
  bool Ok() const { return !mFailed; }

 private:
  struct Node {
    u8 leaf;
    u32 red, green, blue, count, paletteIndex;
    Node* children[8];
    Node* nextReducible;
  };
  Node* NewNode(u32 level);
  void ReduceOnce();
  const Node* Leaf(u32 r, u32 g, u32 b) const;
  static void FreeNode(Node* node);
  void Write(Node* node, u8*& out, u32& index);

  Node* mRoot = nullptr;
  Node* mReducible[9] = {};
  u32 mLeafCount = 0;
  u32 mMaxColours;
  u8 mDepth;
  bool mFailed = false;
};
