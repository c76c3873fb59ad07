// The scene-graph node: a named object with one parent and ordered children
// (which it owns), a 2D transform composed with its ancestors' into a world
// matrix, and a visible flag. Structural changes made while a parent walks
// its children go through two class-wide lists flushed between frames.
#pragma once

#include <utility>
#include <vector>

#include "krcore/krStr.h"
#include "krcore/krValueTypes.h"

class krCVariableTable;
class krCEntity;

class krINode {
 public:
  explicit krINode(const krStr& name = krStr());
  virtual ~krINode();
  krINode(const krINode&) = delete;
  krINode& operator=(const krINode&) = delete;

  const krStr& nameGet() const { return mName; }
  void nameSet(const krStr& name) { mName = name; }
  krINode* parentGet() const { return mParent; }
  const std::vector<krINode*>& childrenGet() const { return mChildren; }

  // Transform: setters dirty the node only when a value changes.
  krPoint posGet() const { return mPos; }
  void posSet(const krPoint& pos);
  void posXYSet(s32 x, s32 y);
  void scaleSet(float scale);
  void scaleXYSet(float scaleX, float scaleY);
  float scaleGet() const;
  float scaleXGet() const { return mScaleX; }
  float scaleYGet() const { return mScaleY; }
  void angleSet(float radians);
  float angleGet() const { return mAngle; }
  // Turns towards the target the short way at the given radians per second.
  void angleTargetSet(float target, float radiansPerSecond);
  const krAffineMtx2d& matrixGet() const { return mWorldMatrix; }
  krPoint worldPosGet() const;
  bool posWorldToLocal(const krPoint& world, krPoint& local);
  krPoint posRelativeToAncestorGet(const krINode* ancestor) const;
  bool isDirty() const { return mDirty; }

  void visibleSet(bool visible) { mVisible = visible; }
  // Its own flag, whatever its ancestors' are.
  bool visibleGet() const { return mVisible; }
  bool isVisible() const;

  void childAdd(krINode* child);
  void childRemove(krINode* child);
  void bringToFrontOfSiblings();
  void pushToBackOfSiblings();
  // Flags the node for deletion at the next flaggedNodesDestroy.
  void destroy();

  krINode* descendantFind(const krStr& name);
  krCEntity* entityFind(const krStr& name);
  void hierarchyActivate();
  void initialiseFromVariableTable(const krCVariableTable& table);

  // The frame passes and the class-wide lists, driven by the application.
  // The passes are inline so a parent's walk over its children takes a leaf,
  // by far the most common node, without a call of its own.
  void update(s32 dtMs) {
    updateWith(dtMs, [this](s32 dt) { updateDo(dt); });
  }
  void render() {
    renderWith([this] { renderDo(); });
  }
  static void flaggedNodesDestroy();
  static void newNodesParent();
  static void staticVectorsCreate();
  static void staticVectorsDestroy();
  static size_t flaggedCountGet();
  static size_t newNodesCountGet();

  // Saved state: one block per node, "hhhhhhhh{" values children "}".
  void treeSave(krStr& text);
  void treeLoad(krStr& text);
  krStr myLoadStringGet(krStr& text);
  krStr saveHeaderGet() const;
  // The text is exactly this node's block as treeSave writes it: its own
  // header first, then values and child blocks, nested and closed to the end.
  bool treeStateParses(const krStr& text) const;
  // The text parses and is this tree's state as treeSave writes it: every
  // node's block there (a node that stores nothing but visible flags may be
  // missing: it keeps what it was built with), each holding as many values
  // as the node stores. Blocks of nodes the tree does not hold are left
  // unread. Otherwise false, and why says what does not fit. The tree's own
  // state is written to compare with, so this runs on a tree as built.
  bool treeStateFits(const krStr& text, krStr& why);
  static void s32Save(krStr& text, s32 value);
  static void boolSave(krStr& text, bool value);
  static void strSave(krStr& text, const krStr& value);
  static void pointSave(krStr& text, const krPoint& value);
  static s32 s32Load(krStr& text);
  static bool boolLoad(krStr& text);
  static krStr strLoad(krStr& text);
  static krPoint pointFromStr(krStr& text);
  // The same readers for a stored number with bounds: a value outside low to
  // high (read wide, so one past 32 bits is seen) is told once, as
  //   <where>: <key>="<value>" is outside <low> to <high>; <bound> is used.
  // with " x" and " y" after the key of a point, and the nearer bound is used.
  static s32 s32LoadWithin(krStr& text, s32 low, s32 high, const krStr& where, const krStr& key);
  static krPoint pointFromStrWithin(krStr& text, const krPoint& low, const krPoint& high, const krStr& where,
                                    const krStr& key);

 protected:
  // Deregisters a node that listens to messages, then deletes it.
  static void deleteNode(krINode* node);
  virtual void initialiseFromVariableTableDo(const krCVariableTable&) {}
  virtual void activateDo() {}
  virtual void updateDo(s32) {}
  virtual void renderDo() {}
  virtual void posChangedDo() {}
  virtual void matrixApplyDo() {}
  virtual void stateSaveDo(krStr&) {}
  virtual void stateLoadDo(krStr&) {}
  virtual void stateLoadCompleteDo() {}

 private:
  void dirtyMark() {
    mDirty = true;
    ++sDirtyMarks;
  }
  void matrixRecompute();
  void matricesRefresh();
  void rotationStep(s32 dtMs);
  // The passes around the node's own hook, which a parent may call directly
  // when it knows the node's class (see mPlainEntity).
  template <typename Hook>
  void updateWith(s32 dtMs, Hook hook) {
    if (mAngle != mAngleTarget) rotationStep(dtMs);
    hook(dtMs);
    if (!mChildren.empty()) {
      childrenUpdate(dtMs);
    } else if (mDirty) {
      matrixRecompute();
      mDirty = false;
    }
  }
  template <typename Hook>
  void renderWith(Hook hook) {
    if (!mVisible) return;
    hook();
    if (!mChildren.empty()) childrenRender();
  }
  // A pass over many children waits on memory more than on work: a child a
  // few places ahead is fetched while the current one runs, where the pass
  // reads it: the end of the node and the start of its own class beyond it
  // (an entity keeps its component walk there), and what follows it.
  static constexpr size_t kPrefetchAhead = 8;
  [[gnu::always_inline]] inline void childrenPrefetch(size_t i) const;
  // The rest of a pass, for a node that has children.
  void childrenUpdate(s32 dtMs);
  void childrenRender();
  // Takes the child out of mChildren; while this node walks its children the
  // slot is only emptied, and the vector is closed up after the walk.
  void childDetach(krINode* child);
  void childrenCompact();
  bool blockFits(const krStr& built, size_t builtStart, size_t builtEnd, const krStr& stored, size_t storedStart,
                 size_t storedEnd, krStr& why) const;

  krINode* mParent = nullptr;
  float mAngleDirection = 1.0f;
  float mAngleSpeed = 0.0f;
  float mScaleX = 1.0f;
  float mScaleY = 1.0f;
  krPoint mPos{0, 0};
  krStr mName;
  krAffineMtx2d mLocalMatrix;
  krAffineMtx2d mWorldMatrix;

  // What every frame pass reads comes last, beside mVisible, where a derived
  // class puts what its own passes read first: a pass over a node touches
  // one stretch of it.
  std::vector<krINode*> mChildren;
  float mAngle = 0.0f;
  float mAngleTarget = 0.0f;
  bool mInUpdate = false;
  bool mHasEmptySlots = false;
  bool mDirty = false;
  // An entity of the class krCEntity itself, not of one derived from it: its
  // hooks are known, so a parent's pass calls them directly instead of through
  // the vtable. Set when the node joins a parent, once it is fully made.
  bool mPlainEntity = false;

 protected:
  bool mVisible = true;

 public:
  // Bytes at the end of a node that its frame passes read.
  static constexpr size_t kPassStateBytes = sizeof(std::vector<krINode*>) + 2 * sizeof(float) + 8;

 private:
  // Counts every change that dirties a node, so a pass can tell that none
  // happened while its children updated.
  static u32 sDirtyMarks;
  static std::vector<krINode*>* sFlagged;
  static std::vector<std::pair<krINode*, krINode*>>* sNewNodes;
};
