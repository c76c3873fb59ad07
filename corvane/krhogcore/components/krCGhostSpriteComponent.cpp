/*
 * Draws a pulsing silhouette over an item while two conditions hold together: the owner has
 * enabled the ghost and a hint is active. enabledSet and messageProcess each change one of these
 * flags and call refresh, which combines them into mShown and builds the silhouette the first time
 * it is needed. update advances the pulse, matrixApply keeps the silhouette on the item, and
 * render draws it only while mShown is set.
 */
#include "krhogcore/components/krCGhostSpriteComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/render/krCBrush.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"

namespace {
// Blended normally over the item.
constexpr s32 kAlphaModeNormal = 4;
}  // namespace

// Rank 1: the ghosts hear the hint and every collection even while an item
// holds the pointer as the priority listener.
krCGhostSpriteComponent::krCGhostSpriteComponent(krCEntity* owner)
    : krIMessageListenerComponent(owner, 1), mColourGraph(krCColour(krStr("00b00080"))) {
  // Four steps of 250 add up to kPulseMs, and the last colour equals the starting one, so the jump
  // back to time 0 does not show. Change the steps and kPulseMs together.
  mColourGraph.dataAdd(250, krCColour(krStr("00800080")));
  mColourGraph.dataAdd(250, krCColour(krStr("00600080")));
  mColourGraph.dataAdd(250, krCColour(krStr("00800080")));
  mColourGraph.dataAdd(250, krCColour(krStr("00b00080")));
}

void krCGhostSpriteComponent::enabledSet(bool enabled) {
  mEnabled = enabled;
  refresh();
}

// The order of the two flags does not matter: a ghost enabled while a hint is active shows at
// once. The brush is kept when the ghost is hidden, so later hints reuse it.
void krCGhostSpriteComponent::refresh() {
  mShown = mEnabled && mHintActive;
  if (mShown && !mGhostSprite.brushGet()) spriteCreate();
}

// Falls back to the parent's sprite when the owner has none, but the matrix is still the owner's.
// Without a brush it reports and leaves the silhouette empty, and the next refresh that shows the
// ghost tries again.
void krCGhostSpriteComponent::spriteCreate() {
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  if (!sprite)
    if (auto* parent = dynamic_cast<krCEntity*>(mEntity->parentGet()))
      sprite = static_cast<krCSpriteComponent*>(parent->componentGet(krNIds::krCSpriteComponent));
  if (!sprite || !sprite->brushGet()) {
    krReport("krCGhostSpriteComponent::spriteCreate", "Expected %s to have a sprite component.\n",
             mEntity->nameGet().c_str());
    return;
  }
  mGhostSprite.brushSet(krCBrush::alpha8BrushFromHitMapCreate(sprite->brushGet()));
  mGhostSprite.alphaModeSet(kAlphaModeNormal);
  mGhostSprite.colourSet(mColourGraph.valueGet(mTime));
  mGhostSprite.matrixApply(mEntity->matrixGet());
}

void krCGhostSpriteComponent::update(s32 dtMs) {
  if (!mEntity->isVisible()) return;
  mTime += dtMs;
  // Time past the end is dropped, not carried over: 990 plus 16 gives 1006, which becomes 0.
  if (mTime > kPulseMs) mTime = 0;
  mGhostSprite.colourSet(mColourGraph.valueGet(mTime));
}

void krCGhostSpriteComponent::render() {
  if (mShown) mGhostSprite.render();
}

// The silhouette is a separate sprite with its own matrix and would stay behind if it were not
// updated with the item's.
void krCGhostSpriteComponent::matrixApply() { mGhostSprite.matrixApply(mEntity->matrixGet()); }

void krCGhostSpriteComponent::messagesRegister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet()) {
    dispatcher->listenerRegister(krNIds::ghostHintButtonPressed, this);
    dispatcher->listenerRegister(krNIds::CollectableEntityCollected, this);
  }
}

void krCGhostSpriteComponent::messagesDeregister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet()) {
    dispatcher->listenerDeregister(krNIds::ghostHintButtonPressed, this);
    dispatcher->listenerDeregister(krNIds::CollectableEntityCollected, this);
  }
}

// Every ghost hears both, whatever item a collection names.
bool krCGhostSpriteComponent::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::ghostHintButtonPressed) {
    mHintActive = true;
    refresh();
  } else if (type == krNIds::CollectableEntityCollected) {
    mHintActive = false;
    refresh();
  }
  return false;
}
