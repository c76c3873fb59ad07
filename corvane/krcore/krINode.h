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
    if (mAngle != mAngleTarget) rotationStep(dtMs);
    updateDo(dtMs);
    if (!mChildren.empty()) {
      childrenUpdate(dtMs);
    } else if (mDirty) {
      matrixRecompute();
      mDirty = false;
    }
  }
  void render() {
    if (!mVisible) return;
    renderDo();
    if (!mChildren.empty()) childrenRender();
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
  static void s32Save(krStr& text, s32 value);
  static void boolSave(krStr& text, bool value);
  static void strSave(krStr& text, const krStr& value);
  static void pointSave(krStr& text, const krPoint& value);
  static s32 s32Load(krStr& text);
  static bool boolLoad(krStr& text);
  static krStr strLoad(krStr& text);
  static krPoint pointFromStr(krStr& text);

 protected:
  virtual void initialiseFromVariableTableDo(const krCVariableTable&) {}
  virtual void activateDo() {}
  virtual void updateDo(s32) {}
  virtual void renderDo() {}
  virtual void posChangedDo() {}
  virtual void matrixApplyDo() {}
  virtual void stateSaveDo(krStr&) {}
  virtual void stateLoadDo(krStr&) {}
  virtual void stateLoadCompleteDo() {}

  bool mVisible = true;

 private:
  void dirtyMark() {
    mDirty = true;
    ++sDirtyMarks;
  }
  void matrixRecompute();
  void matricesRefresh();
  void rotationStep(s32 dtMs);
  // A pass over many children waits on memory more than on work: a child a
  // few places ahead is fetched while the current one runs, both where the
  // pass reads it: its first fields and the first fields of its own class
  // beyond the node (an entity keeps its component walk there).
  // (Written out in each loop: GCC drops the prefetches of a small helper
  // that returns early.)
  static constexpr size_t kPrefetchAhead = 4;
  // The rest of a pass, for a node that has children.
  void childrenUpdate(s32 dtMs);
  void childrenRender();
  // Takes the child out of mChildren; while this node walks its children the
  // slot is only emptied, and the vector is closed up after the walk.
  void childDetach(krINode* child);
  void childrenCompact();
  static void deleteNode(krINode* node);

  // What every frame pass reads comes first, beside the vtable pointer and
  // mVisible, so a pass over a node that has nothing to do touches one cache
  // line of it.
  bool mInUpdate = false;
  bool mHasEmptySlots = false;
  bool mDirty = false;
  float mAngle = 0.0f;
  float mAngleTarget = 0.0f;
  std::vector<krINode*> mChildren;
  krINode* mParent = nullptr;
  float mAngleDirection = 1.0f;
  float mAngleSpeed = 0.0f;
  float mScaleX = 1.0f;
  float mScaleY = 1.0f;
  krPoint mPos{0, 0};
  krStr mName;
  krAffineMtx2d mLocalMatrix;
  krAffineMtx2d mWorldMatrix;

  // Counts every change that dirties a node, so a pass can tell that none
  // happened while its children updated.
  static u32 sDirtyMarks;
  static std::vector<krINode*>* sFlagged;
  static std::vector<std::pair<krINode*, krINode*>>* sNewNodes;
};
