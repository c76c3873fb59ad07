// The level's hint: a particle comet from the hint button that hooks into a
// loop around the item it points at and then rests on it, sparkling, long
// enough to be seen there.
#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krappcore/trails/krITrailComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
constexpr s32 kHintFlightMs = 4000;
// After its loops the comet ends on the item itself; it stays there this long
// (its particle file sparkles through the flight and the rest).
constexpr s32 kHintRestMs = 3000;

// The target is shown and lies in the sub-scene on top, where the comet
// flies: anything else is hidden from the player or covered by a close-up.
bool shownIn(const krINode* target, const krINode* subScene) {
  if (!target->isVisible()) return false;
  for (const krINode* at = target->parentGet(); at; at = at->parentGet())
    if (at == subScene) return true;
  return false;
}
}  // namespace

bool krIHogLevel::hintEffectCreate(krINode* target) {
  krCSubSceneComponent* subScene = currentSubSceneGet();
  if (!subScene || !target || !shownIn(target, subScene->entityGet())) return false;
  auto* effect = new krCEntity(krStr("HintEffect"));
  subScene->entityGet()->childAdd(effect);
  if (auto* particles = static_cast<krCParticleEmitterComponent*>(effect->componentAdd(krNIds::krCParticleEmitterComponent)))
    particles->initialise(krCResourceName(krStr("particles/pHint.txt"), 0));
  krPoint start(0, 0);
  krINode* root = parentGet();
  if (krINode* button = root ? root->descendantFind(krStr("gameGuiHintButton")) : nullptr)
    start = button->posRelativeToAncestorGet(root);
  if (auto* trail = static_cast<krITrailComponent*>(effect->componentAdd(krNIds::krCHookedLineTrailComponent)))
    trail->trailStart(start, target->posGet(), kHintFlightMs, true, kHintRestMs);
  if (krCUserSavedData* user = krCUserSavedData::instanceGet()) user->s32Set(krNText::succesiveHintFreeLevel, -1);
  return true;
}
