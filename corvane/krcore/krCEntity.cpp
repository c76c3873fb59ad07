/*
 * Gives a scene node its components and passes the node's updates, drawing, saving and loading on
 * to them. The vector holds the components in the order they were added, and the map finds them by
 * type. While an entity's components are being walked neither may change, so additions wait in
 * mComponentsPending and removals in mRemovalsDeferred until pendingAdopt and removalsApply carry
 * them out. Searches by component type go down through child entities.
 */
#include "krcore/krCEntity.h"

#include <algorithm>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCComponentFactory.h"

krCEntity::krCEntity(const krStr& name) : krINode(name) {}

krCEntity::~krCEntity() {
  // Goes through the vector and not the map, because a second component of the same type is in the
  // vector only.
  for (krIComponent* component : mComponentsVector) krCComponentFactory::componentDestroy(component);
  for (auto& pending : mComponentsPending) krCComponentFactory::componentDestroy(pending.first);
  mComponentsVector.clear();
  mComponentsPending.clear();
  mComponentsMap.clear();
}

// Null when nothing has the name and also when the node found is not an entity.
krCEntity* krINode::entityFind(const krStr& name) { return dynamic_cast<krCEntity*>(descendantFind(name)); }

// Shared by all entities, since a walk over one may start a walk over another.
const krCEntity* krCEntity::sWalks[kWalkNesting];
u32 krCEntity::sWalkDepth = 0;

bool krCEntity::isWalking() const {
  // Past the deepest nesting kept, any entity may be walking: what waits for
  // the end of its walk waits a little longer, which is safe.
  if (sWalkDepth > kWalkNesting) return true;
  // The test above keeps this loop inside the array: at a depth of exactly kWalkNesting every walk
  // is still on record.
  for (u32 i = 0; i < sWalkDepth; ++i)
    if (sWalks[i] == this) return true;
  return false;
}

// A duplicate type is reported but still added: the vector holds both, while the map, and so
// componentGet, keeps the first.
krIComponent* krCEntity::componentAdd(const krCUniqueId& type) {
  if (componentGet(type)) krReport("krCEntity::componentAdd", "Component type already exists in this entity.\n");
  krCComponentFactory* factory = krCComponentFactory::instanceGet();
  krIComponent* component = factory ? factory->componentCreate(this, type) : nullptr;
  if (!component) return nullptr;
  // Growing the vector now could move its storage under the running walk.
  if (isWalking()) {
    mComponentsPending.emplace_back(component, type.valueGet());
    mPendingWaiting = true;
  } else {
    mComponentsMap.emplace(type.valueGet(), component);
    mComponentsVector.push_back(component);
    walkListRefresh();
  }
  return component;
}

// Copies the components into the inline array; a count of kWalkInline + 1 marks that there are
// more than it holds. Needed after every change to the vector, or the array would keep pointers to
// deleted components.
void krCEntity::walkListRefresh() {
  const size_t count = mComponentsVector.size();
  mWalkCount = static_cast<u16>(count <= kWalkInline ? count : kWalkInline + 1);
  for (u16 i = 0; i < kWalkInline; ++i) mWalkInline[i] = i < count ? mComponentsVector[i] : nullptr;
}

krIComponent* krCEntity::componentGet(const krCUniqueId& type) const {
  auto found = mComponentsMap.find(type.valueGet());
  if (found != mComponentsMap.end()) return found->second;
  // Makes a component added during a walk available at once, before it is adopted.
  for (const auto& pending : mComponentsPending)
    if (pending.second == type.valueGet()) return pending.first;
  return nullptr;
}

void krCEntity::componentRemove(const krCUniqueId& type) {
  if (isWalking()) {
    // Destroying it now would pull it from under the walk in progress.
    krReport("krCEntity::componentRemove", "Removing a component while iterators exist.\n");
    mRemovalsDeferred.push_back(type.valueGet());
    mRemovalsWaiting = true;
    return;
  }
  componentRemoveNow(type.valueGet());
}

void krCEntity::componentRemoveNow(u32 type) {
  auto found = mComponentsMap.find(type);
  if (found == mComponentsMap.end()) {
    krReport("krCEntity::componentRemove", "Component not found to remove.\n");
    return;
  }
  krIComponent* component = found->second;
  auto inVector = std::find(mComponentsVector.begin(), mComponentsVector.end(), component);
  if (inVector == mComponentsVector.end())
    krReport("krCEntity::componentRemove", "Failed to find the component in mComponentsVector.\n");
  else
    mComponentsVector.erase(inVector);
  walkListRefresh();
  mComponentsMap.erase(found);
  // Destroyed last, when the entity no longer refers to it, so code run by its destructor cannot
  // find it here.
  krCComponentFactory::componentDestroy(component);
}

void krCEntity::removalsApply() {
  if (isWalking()) return;  // the outermost walk applies them
  std::vector<u32> removals;
  // Swapping the list out first means a removal deferred while these run lands in a fresh list and
  // keeps its waiting flag, instead of disturbing the loop.
  removals.swap(mRemovalsDeferred);
  mRemovalsWaiting = false;
  for (u32 type : removals) componentRemoveNow(type);
}

void krCEntity::initialiseFromVariableTableDo(const krCVariableTable& table) {
  componentsWalk([&](krIComponent* c) { c->initialiseFromVariableTable(table); });
}

void krCEntity::updateDo(s32 dtMs) { componentsUpdate(dtMs); }

void krCEntity::pendingAdopt() {
  if (isWalking()) return;
  // Adopted in the order of adding, which keeps the vector's order the same as without a walk.
  for (auto& pending : mComponentsPending) {
    mComponentsMap.emplace(pending.second, pending.first);
    mComponentsVector.push_back(pending.first);
  }
  mComponentsPending.clear();
  mPendingWaiting = false;
  walkListRefresh();
}

void krCEntity::renderDo() { componentsRender(); }

void krCEntity::posChangedDo() {
  componentsWalk([](krIComponent* c) { c->posChanged(); });
}

void krCEntity::matrixApplyDo() {
  componentsWalk([](krIComponent* c) { c->matrixApply(); });
}

void krCEntity::stateSaveDo(krStr& text) {
  boolSave(text, mVisible);
  // Nothing written here names the components or counts them, so stateLoadDo needs the same
  // components in the same order, after the visible flag.
  for (krIComponent* component : mComponentsVector) component->stateSave(text);
}

void krCEntity::stateLoadDo(krStr& text) {
  mVisible = boolLoad(text);
  for (krIComponent* component : mComponentsVector) component->stateLoad(text);
}

void krCEntity::stateLoadCompleteDo() {
  for (krIComponent* component : mComponentsVector) component->stateLoadComplete();
}

bool krCEntity::holdsAnyOf(const std::vector<const std::type_info*>& types) const {
  for (const auto& entry : mComponentsMap)
    for (const std::type_info* type : types)
      if (typeid(*entry.second) == *type) return true;
  return false;
}

void krCEntity::entitiesCollect(const std::vector<const std::type_info*>& types, std::vector<krCEntity*>& found) {
  // Children come before their parent in the result. A child that is not an entity is passed over
  // together with everything below it.
  for (krINode* child : childrenGet())
    if (auto* entity = dynamic_cast<krCEntity*>(child)) entity->entitiesCollect(types, found);
  if (holdsAnyOf(types)) found.push_back(this);
}

// Searches in the same order as entitiesCollect but stops at the first hit, so a descendant wins
// over this entity.
krCEntity* krCEntity::entityWithComponentTypeFind(const std::type_info& type) {
  for (krINode* child : childrenGet())
    if (auto* entity = dynamic_cast<krCEntity*>(child))
      if (krCEntity* hit = entity->entityWithComponentTypeFind(type)) return hit;
  return holdsAnyOf({&type}) ? this : nullptr;
}

std::vector<krCEntity*> krCEntity::entitiesWithComponentTypesGet(const std::vector<const std::type_info*>& types) {
  std::vector<krCEntity*> found;
  entitiesCollect(types, found);
  return found;
}

std::vector<krCEntity*> krCEntity::entitiesWithComponentTypeGet(const std::type_info& type) {
  return entitiesWithComponentTypesGet({&type});
}
