// A scene-graph node made of components, one per type, looked up by the
// type's identifier. Components created or removed while the entity walks
// them take effect when the walk ends.
#pragma once

#include <cstddef>
#include <map>
#include <typeinfo>
#include <utility>
#include <vector>

#include "krcore/krCUniqueId.h"
#include "krcore/krIComponent.h"
#include "krcore/krINode.h"

class krCEntity : public krINode {
 public:
  explicit krCEntity(const krStr& name = krStr());
  ~krCEntity() override;

  // Made by the component factory; null when it knows no such type.
  krIComponent* componentAdd(const krCUniqueId& type);
  krIComponent* componentGet(const krCUniqueId& type) const;
  void componentRemove(const krCUniqueId& type);
  size_t componentCountGet() const { return mComponentsVector.size() + mComponentsPending.size(); }
  const std::vector<krIComponent*>& componentsGet() const { return mComponentsVector; }
  // The same components in ascending order of type identifier.
  const std::map<u32, krIComponent*>& componentsByTypeGet() const { return mComponentsMap; }
  // Whether a component of the entity is a GUI (krIGuiComponent); defined with
  // the GUI base, so only code linked with it may ask.
  bool guiComponentExists() const;

  // Searches below and including this entity by the exact class of a
  // component (a derived class does not match); plain nodes end a branch.
  krCEntity* entityWithComponentTypeFind(const std::type_info& type);
  std::vector<krCEntity*> entitiesWithComponentTypesGet(const std::vector<const std::type_info*>& types);
  std::vector<krCEntity*> entitiesWithComponentTypeGet(const std::type_info& type);

 protected:
  // A parent's frame pass calls the hooks of a plain entity directly.
  friend class krINode;
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;
  void updateDo(s32 dtMs) override;
  void renderDo() override;
  void posChangedDo() override;
  void matrixApplyDo() override;
  void stateSaveDo(krStr& text) override;
  void stateLoadDo(krStr& text) override;
  void stateLoadCompleteDo() override;

 private:
  template <typename Visit>
  void componentsWalk(Visit visit) {
    const u32 depth = sWalkDepth;
    if (depth < kWalkNesting) sWalks[depth] = this;
    sWalkDepth = depth + 1;
    // The vector holds still until the outermost walk ends: additions wait in
    // the pending list and removals in the deferred one.
    // Nothing changes the count or the copy while a walk is in progress.
    const u16 count = mWalkCount;
    if (count <= kWalkInline) {
      for (u16 i = 0; i < count; ++i) visit(mWalkInline[i]);
    } else {
      for (krIComponent* component : mComponentsVector) visit(component);
    }
    sWalkDepth = depth;
    if (mRemovalsWaiting) [[unlikely]] removalsApply();
  }
  // The hooks of the frame passes, inline so that a parent's pass over plain
  // entities makes no call but the components' own.
  void componentsUpdate(s32 dtMs) {
    componentsWalk([dtMs](krIComponent* c) { c->update(dtMs); });
    // An update run from inside a walk of this entity leaves them waiting, as
    // the outer walk still reads the vector.
    if (mPendingWaiting) [[unlikely]] pendingAdopt();
  }
  void componentsRender() {
    componentsWalk([](krIComponent* c) { c->render(); });
  }
  // Both wait while a walk of this entity is still in progress; kept out of
  // line so the walks themselves stay small.
  [[gnu::noinline]] void removalsApply();
  // Takes the component of that type out of the map and the vector and destroys it.
  void componentRemoveNow(u32 type);
  // Components created during the last update join once it has ended.
  [[gnu::noinline]] void pendingAdopt();
  // Copies the first components into the entity itself after every change of
  // the vector, so a walk over a few components reads no storage of its own.
  void walkListRefresh();
  bool holdsAnyOf(const std::vector<const std::type_info*>& types) const;
  void entitiesCollect(const std::vector<const std::type_info*>& types, std::vector<krCEntity*>& found);

  // The entities whose components are being walked, outermost first: a frame
  // pass writes nothing into the entities it walks, so their cache lines stay
  // clean and are only read.
  static constexpr u32 kWalkNesting = 64;
  static const krCEntity* sWalks[kWalkNesting];
  static u32 sWalkDepth;
  // Whether a walk of this entity's components is in progress, nested ones included.
  bool isWalking() const;

  // The walk's state first, right after what the node's passes read, so a
  // frame pass reads one stretch of the entity: nearly every entity has a few
  // components, walked from here; the vector (the join order, which the copy
  // follows) is read only when there are more.
  static constexpr u16 kWalkInline = 3;
  u16 mWalkCount = 0;  // the vector's size as of the last change, kWalkInline + 1 for more
  bool mRemovalsWaiting = false;  // mRemovalsDeferred holds some
  bool mPendingWaiting = false;   // mComponentsPending holds some
  krIComponent* mWalkInline[kWalkInline] = {};
  std::vector<krIComponent*> mComponentsVector;
  std::vector<u32> mRemovalsDeferred;
  std::vector<std::pair<krIComponent*, u32>> mComponentsPending;
  std::map<u32, krIComponent*> mComponentsMap;

 public:
  // Bytes of the walk's state, at the start of the entity's own members.
  static constexpr size_t kWalkStateBytes = sizeof(krIComponent*) * (kWalkInline + 1);
};
