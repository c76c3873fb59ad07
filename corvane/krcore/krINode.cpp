/*
 * Moves, draws and deletes a tree of nodes. An update goes down the tree running each node's hook
 * before its children, and world matrices are settled on the way back up, because the transform
 * setters only mark a node dirty. Children added during their parent's walk, and nodes passed to
 * destroy, wait in two class-wide lists until newNodesParent and flaggedNodesDestroy work through
 * them. staticVectorsCreate therefore has to run before either list is needed. Deleting a node
 * takes its children with it and strikes it from both lists.
 */
#include "krcore/krINode.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krIMessageListener.h"

std::vector<krINode*>* krINode::sFlagged = nullptr;
// Parent first, child second. Both lists are null until staticVectorsCreate, so their users test
// them first.
std::vector<std::pair<krINode*, krINode*>>* krINode::sNewNodes = nullptr;
u32 krINode::sDirtyMarks = 0;

namespace {
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

krINode::krINode(const krStr& name) : mName(name) {}

krINode::~krINode() {
  // Entries of the class-wide lists naming this node die with it, so a flush
  // never deletes it twice nor attaches to or from freed memory. A child
  // still waiting for this node would have been owned by it: it goes too.
  std::vector<krINode*> orphans;
  if (sFlagged) std::replace(sFlagged->begin(), sFlagged->end(), this, static_cast<krINode*>(nullptr));
  if (sNewNodes) {
    for (auto& pair : *sNewNodes) {
      if (pair.second == this) pair = {nullptr, nullptr};
      if (pair.first == this) {
        if (pair.second && !pair.second->mParent) orphans.push_back(pair.second);
        pair = {nullptr, nullptr};
      }
    }
  }
  // Cut every parent link first, so that a child's destructor finds no parent and does not call
  // childDetach on this half-destroyed node.
  for (krINode* child : mChildren)
    if (child) child->mParent = nullptr;
  while (!mChildren.empty()) {
    krINode* child = mChildren.front();
    mChildren.erase(mChildren.begin());
    if (child) deleteNode(child);
  }
  // The same child may have been queued twice under this node; sorting and dropping repeats keeps
  // it from being deleted twice.
  std::sort(orphans.begin(), orphans.end());
  orphans.erase(std::unique(orphans.begin(), orphans.end()), orphans.end());
  for (krINode* orphan : orphans) deleteNode(orphan);
  // Reached with a parent only when the node is deleted on its own, not by its parent's
  // destructor, which clears the link beforehand.
  if (mParent) mParent->childDetach(this);
}

// Deregistering has to come before the delete: messagesDeregister is virtual and needs the derived
// object still whole. By the time ~krINode runs, the listener part is gone.
void krINode::deleteNode(krINode* node) {
  if (auto* listener = dynamic_cast<krIMessageListener*>(node)) listener->messagesDeregister();
  delete node;
}

// --- transform --------------------------------------------------------------

void krINode::posSet(const krPoint& pos) {
  if (pos.x == mPos.x && pos.y == mPos.y) return;
  mPos = krPoint(pos.x, pos.y);
  dirtyMark();
  posChangedDo();
}

// Moves the node without calling posChangedDo, which posSet does call.
void krINode::posXYSet(s32 x, s32 y) {
  if (x == mPos.x && y == mPos.y) return;
  mPos = krPoint(x, y);
  dirtyMark();
}

void krINode::scaleSet(float scale) { scaleXYSet(scale, scale); }

void krINode::scaleXYSet(float scaleX, float scaleY) {
  if (scaleX == mScaleX && scaleY == mScaleY) return;
  mScaleX = scaleX;
  mScaleY = scaleY;
  dirtyMark();
}

// With unequal scales this reports and still returns the x scale.
float krINode::scaleGet() const {
  if (mScaleX != mScaleY)
    krReport("krINode::scaleGet", "Getting the scale of a matrix when mScaleX and mScaleY are different.\n");
  return mScaleX;
}

void krINode::angleSet(float radians) {
  if (radians == mAngle) return;
  mAngle = radians;
  // Moving the target along ends a turn in progress; otherwise the next update would start turning
  // the node back towards the old target.
  mAngleTarget = radians;
  dirtyMark();
}

// Chooses the direction once, for rotationStep to follow. From 6.0 to 0.5 the target is smaller,
// which suggests -1, but the gap of 5.5 exceeds π, so the direction flips to +1 and the turn
// passes through 2π. The speed is kept per millisecond, to match dtMs.
void krINode::angleTargetSet(float target, float radiansPerSecond) {
  mAngleTarget = target;
  mAngleSpeed = radiansPerSecond / 1000.0f;
  mAngleDirection = target > mAngle ? 1.0f : -1.0f;
  if (std::fabs(target - mAngle) > kPi) mAngleDirection = -mAngleDirection;
}

// Takes one step of the turn, landing exactly on the target once the rest is no longer than the
// step; that equality is what stops updateWith calling it. Both angles are taken to lie from 0 to
// 2π. Going from 6.0 to 0.5 upwards, the rest is 2π + 0.5 - 6.0, about 0.78. At 1 radian per
// second and 100 ms a step, the angle goes 6.1, 6.2, then 6.3, which wraps to about 0.017.
void krINode::rotationStep(s32 dtMs) {
  if (mAngle == mAngleTarget) return;
  const float step = mAngleSpeed * mAngleDirection * static_cast<float>(dtMs);
  float remaining;
  if (mAngleDirection > 0 && mAngle > mAngleTarget)
    remaining = std::fabs(kTwoPi + mAngleTarget - mAngle);
  else if (mAngleDirection < 0 && mAngle < mAngleTarget)
    remaining = std::fabs(mAngleTarget - mAngle - kTwoPi);
  else
    remaining = std::fabs(mAngleTarget - mAngle);
  if (remaining <= std::fabs(step)) {
    mAngle = mAngleTarget;
  } else {
    mAngle += step;
    if (mAngle < 0.0f) {
      mAngle += kTwoPi;
      // A step ending a hair below 0 would round to 2π itself.
      if (mAngle >= kTwoPi) mAngle = 0.0f;
    } else if (mAngle >= kTwoPi) {
      mAngle -= kTwoPi;
    }
  }
  dirtyMark();
}

// Rebuilds this node and its whole subtree, parents first, since each world matrix is multiplied
// from the parent's. The parent's own world matrix must already be current. The mDirty flags are
// left alone; clearing them is up to the caller.
void krINode::matrixRecompute() {
  mLocalMatrix.transformBuildFromPoint(mPos, mScaleX, mScaleY, mAngle);
  mWorldMatrix = mParent ? mParent->mWorldMatrix * mLocalMatrix : mLocalMatrix;
  matrixApplyDo();
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (mChildren[i]) mChildren[i]->matrixRecompute();
}

void krINode::matricesRefresh() {
  for (size_t i = 0; i < mChildren.size(); ++i) {
    krINode* child = mChildren[i];
    if (!child) continue;
    if (child->mDirty) {
      child->matrixRecompute();
      child->mDirty = false;
    } else {
      // A clean child may still have a dirty node below it, so the search goes on downwards. A
      // dirty child needs no further search, because matrixRecompute covers its subtree.
      child->matricesRefresh();
    }
  }
}

// Reads the world matrix as last computed, so a move made since then does not show yet. The casts
// cut towards zero: 2.7 gives 2 and -2.7 gives -2.
krPoint krINode::worldPosGet() const {
  const float origin[2] = {0.0f, 0.0f};
  float world[2];
  mWorldMatrix.pointTransform(origin, world);
  return krPoint(static_cast<s32>(world[0]), static_cast<s32>(world[1]));
}

// Brings this node's matrix up to date first if it is dirty, but leaves the flag set, so the next
// update recomputes it again. On failure local is not written.
bool krINode::posWorldToLocal(const krPoint& world, krPoint& local) {
  if (mDirty) matrixRecompute();
  const float in[2] = {static_cast<float>(world.x), static_cast<float>(world.y)};
  float out[2];
  if (!mWorldMatrix.pointInverseTransform(in, out)) return false;
  local = krPoint(static_cast<s32>(out[0]), static_cast<s32>(out[1]));
  return true;
}

// Adds up plain positions, ignoring scale and angle, and leaves out the ancestor's own position. A
// node at (3, 4) in a parent at (10, 20) directly under the ancestor gives (13, 24). If the
// ancestor is null or not found, it reports and returns the sum up to and including the root.
krPoint krINode::posRelativeToAncestorGet(const krINode* ancestor) const {
  krPoint sum = mPos;
  const krINode* at = mParent;
  for (; at && at != ancestor; at = at->mParent) sum = krPoint(sum.x + at->mPos.x, sum.y + at->mPos.y);
  if (!at)
    krReport("krINode::posRelativeToAncestorGet", "%s is not an ancestor of %s.\n",
             ancestor ? ancestor->mName.c_str() : "", mName.c_str());
  return sum;
}

bool krINode::isVisible() const {
  for (const krINode* at = this; at; at = at->mParent)
    if (!at->mVisible) return false;
  return true;
}

// --- tree -------------------------------------------------------------------

void krINode::childAdd(krINode* child) {
  if (!child) return;
  if (mInUpdate) {
    if (!sNewNodes) {
      krReport("krINode::childAdd", "Not initialised static vectors.\n");
      return;
    }
    sNewNodes->emplace_back(this, child);
    return;
  }
  // Adding a child again to the parent it already has changes nothing, not even its place among
  // its siblings.
  if (child->mParent == this) return;
  if (child->mParent) child->mParent->childRemove(child);
  mChildren.push_back(child);
  child->mParent = this;
  // typeid gives the true class only once construction has finished, so the flag is set here and
  // not in the constructor.
  child->mPlainEntity = typeid(*child) == typeid(krCEntity);
  // The world matrix now depends on a different parent.
  child->dirtyMark();
}

// Unlinks the child without deleting it, so the caller then holds it. During an update this
// reports but still goes ahead, with childDetach emptying the slot.
void krINode::childRemove(krINode* child) {
  if (mInUpdate) krReport("krINode::childRemove", "Trying to remove a child whilst in update.\n");
  if (!child || child->mParent != this ||
      std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end()) {
    krReport("krINode::childRemove", "Child not found to remove.\n");
    return;
  }
  childDetach(child);
  child->dirtyMark();
}

void krINode::childDetach(krINode* child) {
  auto at = std::find(mChildren.begin(), mChildren.end(), child);
  if (at == mChildren.end()) return;
  if (mInUpdate) {
    // The walk in progress keeps its indices; the slot is closed up after it.
    *at = nullptr;
    mHasEmptySlots = true;
  } else {
    mChildren.erase(at);
  }
  child->mParent = nullptr;
}

void krINode::childrenCompact() {
  if (!mHasEmptySlots) return;
  mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), nullptr), mChildren.end());
  mHasEmptySlots = false;
}

void krINode::bringToFrontOfSiblings() {
  if (!mParent) {
    krReport("krINode::bringToFrontOfSiblings", "Trying to reorder a node with no parent.\n");
    return;
  }
  if (mParent->mInUpdate) krReport("krINode::bringToFrontOfSiblings", "Trying to reorder nodes during an update.\n");
  auto& siblings = mParent->mChildren;
  auto at = std::find(siblings.begin(), siblings.end(), this);
  // Children are drawn in list order, so the last one is drawn over the others. Rotating keeps the
  // rest in order: bringing B forward in A B C D gives A C D B.
  if (at != siblings.end()) std::rotate(at, at + 1, siblings.end());
}

void krINode::pushToBackOfSiblings() {
  if (!mParent) {
    krReport("krINode::pushToBackOfSiblings", "Trying to reorder a node with no parent.\n");
    return;
  }
  if (mInUpdate) krReport("krINode::pushToBackOfSiblings", "Trying to reorder nodes during an update.\n");
  if (mParent->mInUpdate) krReport("krINode::pushToBackOfSiblings", "Trying to reorder nodes during an update.\n");
  auto& siblings = mParent->mChildren;
  auto at = std::find(siblings.begin(), siblings.end(), this);
  // The mirror case: pushing C back in A B C D gives C A B D.
  if (at != siblings.end()) std::rotate(siblings.begin(), at, at + 1);
}

// Only queues the node, which stays in the tree and keeps being updated and drawn until
// flaggedNodesDestroy.
void krINode::destroy() {
  if (!sFlagged) {
    krReport("krINode::destroy", "Not initialised static vectors.\n");
    return;
  }
  if (std::find(sFlagged->begin(), sFlagged->end(), this) != sFlagged->end()) {
    krReport("krINode::destroy", "Already flagged for destruction.\n");
    return;
  }
  sFlagged->push_back(this);
}

// Tests this node itself, then children still waiting to be added to it, then its children depth
// first; the first match wins. A waiting child is matched by its own name only, without a search
// below it.
krINode* krINode::descendantFind(const krStr& name) {
  if (mName == name) return this;
  if (sNewNodes)
    for (const auto& pair : *sNewNodes)
      if (pair.first == this && pair.second && pair.second->mName == name) return pair.second;
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (mChildren[i])
      if (krINode* found = mChildren[i]->descendantFind(name)) return found;
  return nullptr;
}

// Children are activated and registered before their parent. As krIMessageDispatcher offers a
// message to the latest registered first within a rank, a parent registering there comes before
// its children, and a later sibling before an earlier one.
void krINode::hierarchyActivate() {
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (mChildren[i]) mChildren[i]->hierarchyActivate();
  activateDo();
  if (auto* listener = dynamic_cast<krIMessageListener*>(this)) listener->messagesRegister();
}

void krINode::initialiseFromVariableTable(const krCVariableTable& table) {
  const krStr name = table.strGetOrDefault(krStr("name"), krStr());
  if (!name.empty()) {
    if (!mName.empty())
      krReport("krINode::initialiseFromVariableTable",
               "Changing the name of a node that has already been set (%s -> %s)\n", mName.c_str(), name.c_str());
    mName = name;
  }
  const s32 x = table.s32GetOrDefault(krStr("posX"), 0);
  const s32 y = table.s32GetOrDefault(krStr("posY"), 0);
  // A position of (0, 0) counts the same as none given: the node stays where it is and
  // posChangedDo is not called.
  if (x != 0 || y != 0) posSet(krPoint(x, y));
  initialiseFromVariableTableDo(table);
}

// --- frame passes -----------------------------------------------------------

void krINode::childrenPrefetch(size_t i) const {
  if (i + kPrefetchAhead < mChildren.size()) {
    // The test above keeps the index inside the vector: with 10 children only the first two
    // prefetch. An emptied slot gives a null pointer here, which is harmless, as a prefetch does
    // not fault on an invalid address.
    const char* ahead = reinterpret_cast<const char*>(mChildren[i + kPrefetchAhead]);
    // What the passes read of a node and, after it, of a plain entity; and
    // where an entity's first component, made just after it, usually lies.
    __builtin_prefetch(ahead + sizeof(krINode) - kPassStateBytes);
    __builtin_prefetch(ahead + sizeof(krINode) + krCEntity::kWalkStateBytes - 1);
    __builtin_prefetch(ahead + sizeof(krCEntity) + 32);
  }
}

void krINode::childrenUpdate(s32 dtMs) {
  mInUpdate = true;
  const u32 marksBefore = sDirtyMarks;
  // While this node walks its children the vector neither grows nor shrinks:
  // a child added waits in the class-wide list, one removed leaves its slot empty.
  krINode* const* const slots = mChildren.data();
  const size_t count = mChildren.size();
  for (size_t i = 0; i < count; ++i) {
    childrenPrefetch(i);
    krINode* child = slots[i];
    if (!child) continue;
    if (child->mPlainEntity) {
      // The cast holds because mPlainEntity is set only for objects whose class is exactly
      // krCEntity.
      auto* entity = static_cast<krCEntity*>(child);
      child->updateWith(dtMs, [entity](s32 dt) { entity->componentsUpdate(dt); });
    } else {
      child->update(dtMs);
    }
  }
  mInUpdate = false;
  // Has to follow the clearing of mInUpdate and the end of the loop, since it may shrink the
  // vector that slots and count describe.
  childrenCompact();
  // Done after the children so that one recompute also covers them: those that rebuilt their
  // matrices during the walk used this node's old one.
  if (mDirty) {
    matrixRecompute();
    mDirty = false;
  } else if (sDirtyMarks != marksBefore) {
    // Each child left its own subtree clean at the end of its update; only a
    // change made after that (by a later sibling, say) needs this refresh.
    matricesRefresh();
  }
}

// Rendering does not set mInUpdate, so a child added or removed meanwhile changes the vector at
// once; the loop reads its size and slots afresh each time.
void krINode::childrenRender() {
  for (size_t i = 0; i < mChildren.size(); ++i) {
    childrenPrefetch(i);
    krINode* child = mChildren[i];
    if (!child) continue;
    if (child->mPlainEntity) {
      auto* entity = static_cast<krCEntity*>(child);
      child->renderWith([entity] { entity->componentsRender(); });
    } else {
      child->render();
    }
  }
}

void krINode::flaggedNodesDestroy() {
  if (!sFlagged) {
    krReport("krINode::flaggedNodesDestroy", "Not initialised static vectors.\n");
    return;
  }
  // By index: a deleted ancestor empties its flagged descendants' entries,
  // and destructors may flag further nodes.
  for (size_t i = 0; i < sFlagged->size(); ++i) {
    krINode* node = (*sFlagged)[i];
    if (!node) continue;
    (*sFlagged)[i] = nullptr;
    deleteNode(node);
  }
  sFlagged->clear();
}

void krINode::newNodesParent() {
  if (!sNewNodes) {
    krReport("krINode::newNodesParent", "Not initialised static vectors.\n");
    return;
  }
  std::vector<std::pair<krINode*, krINode*>> waiting;
  for (size_t i = 0; i < sNewNodes->size(); ++i) {
    const auto pair = (*sNewNodes)[i];
    if (!pair.first || !pair.second) continue;  // one of them died in the flush
    if (pair.first->mInUpdate) {
      // Adding now would queue the pair on the list being worked through.
      krReport("krINode::newNodesParent", "Parent node should not be in an update.\n");
      waiting.push_back(pair);
      continue;
    }
    pair.first->childAdd(pair.second);
  }
  // Pairs held back for a parent still in its update stay queued for the next call; the handled
  // ones are dropped with the old list.
  sNewNodes->swap(waiting);
}

void krINode::staticVectorsCreate() {
  if (sFlagged || sNewNodes) {
    krReport("krINode::staticVectorsCreate", "Already created static vectors.\n");
    delete sFlagged;
    delete sNewNodes;
  }
  sFlagged = new std::vector<krINode*>();
  sNewNodes = new std::vector<std::pair<krINode*, krINode*>>();
}

// Frees the lists but not the nodes named in them, so flagged or waiting nodes have to be flushed
// beforehand. Nodes may still be deleted afterwards, as the destructor checks for null lists.
void krINode::staticVectorsDestroy() {
  if (!sFlagged || !sNewNodes) krReport("krINode::staticVectorsDestroy", "Not created static vectors.\n");
  delete sFlagged;
  delete sNewNodes;
  sFlagged = nullptr;
  sNewNodes = nullptr;
}

// Counts live entries only, because a node deleted while flagged leaves a null in its place.
size_t krINode::flaggedCountGet() {
  return sFlagged ? static_cast<size_t>(std::count_if(sFlagged->begin(), sFlagged->end(), [](krINode* n) { return n; }))
                  : 0;
}

size_t krINode::newNodesCountGet() {
  return sNewNodes ? static_cast<size_t>(std::count_if(sNewNodes->begin(), sNewNodes->end(),
                                                       [](const auto& p) { return p.first && p.second; }))
                   : 0;
}
