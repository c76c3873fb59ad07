/*
 * Sends "OpenSubScene" with an index when its owner is tapped, and shows or hides the owner when
 * "ActivateSubScene" or "DeactivateSubScene" carries that same index. The index is read from the
 * owner's name once, in create(), and both directions depend on it afterwards. Taps come through
 * the gesture base class, so each messaging override also calls the base.
 */
#include "krhogcore/components/krCSubSceneNavigateComponent.h"

#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
// The entity's own name stands in when it has no name component.
krStr baseNameOf(krCEntity* entity) {
  krCNameComponent* names = krCNameComponent::get(entity);
  return names ? names->baseNameGet() : entity->nameGet();
}
}  // namespace

krIComponent* krCSubSceneNavigateComponent::create(krCEntity* owner) {
  auto* button = new krCSubSceneNavigateComponent(owner);
  if (baseNameOf(owner).find("NAV-") == krStr::npos) {
    auto* sparkles =
        static_cast<krCParticleEmitterComponent*>(owner->componentAdd(krNIds::krCParticleEmitterComponent));
    if (sparkles) {
      sparkles->initialise(krCResourceName(krStr(kSparkleFile), 0));
      sparkles->emitterEntitySet();
    }
  }
  button->targetIndexCalculate();
  return button;
}

void krCSubSceneNavigateComponent::targetIndexCalculate() {
  krStr name = baseNameOf(mEntity);
  // Cutting here keeps the part after "NAV-" out of the search for "SUB". In SUB2-NAV-garden
  // "NAV-" is at 5, so the first 4 characters, SUB2, remain. At position 0 there is no dash before
  // it to drop, and 0 - 1 would wrap round and keep the whole name; the name becomes empty instead
  // and ends in the error below.
  const size_t nav = name.find("NAV-");
  // SUB2-NAV-garden: the "-" before "NAV-" goes with it.
  if (nav != krStr::npos) name = krStr(name.substr(0, nav == 0 ? 0 : nav - 1));
  const krStr file = krIHogLevel::levelFileGet(mEntity, "coords.txt");
  const size_t sub = name.find("SUB");
  if (sub == krStr::npos) {
    krError("krCSubSceneNavigateComponent::targetIndexCalculate", "%s: Expected SUB to be in my name %s. It opens no "
            "close-up.\n", file.c_str(), mEntity->nameGet().c_str());
    mTargetIndex = 0;
    return;
  }
  // The number starts right after the three letters: SUB2 gives 2. Index 0 is the main picture, so
  // a close-up starts at 1.
  mTargetIndex = krStr(name.substr(sub + 3)).s32Get();
  if (mTargetIndex < 1)
    krError("krCSubSceneNavigateComponent::targetIndexCalculate",
            "%s: Expected a target index of 1 or above %s. It opens no close-up.\n", file.c_str(),
            mEntity->nameGet().c_str());
}

void krCSubSceneNavigateComponent::onTap() {
  // The message carries the address of this local copy, so a listener has to read the index during
  // the dispatch and must not keep the pointer.
  s32 index = mTargetIndex;
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::OpenSubScene, &index);
}

void krCSubSceneNavigateComponent::messagesRegister() {
  krIGestureHandlingComponent::messagesRegister();
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet()) {
    hog->listenerRegister(krNIds::ActivateSubScene, this);
    hog->listenerRegister(krNIds::DeactivateSubScene, this);
  }
}

void krCSubSceneNavigateComponent::messagesDeregister() {
  krIGestureHandlingComponent::messagesDeregister();
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet()) {
    hog->listenerDeregister(krNIds::ActivateSubScene, this);
    hog->listenerDeregister(krNIds::DeactivateSubScene, this);
  }
}

bool krCSubSceneNavigateComponent::messageProcess(const krCUniqueId& type, void* payload) {
  const bool activate = type == krNIds::ActivateSubScene;
  if (activate || type == krNIds::DeactivateSubScene) {
    // An index of another close-up, or no payload, leaves the button as it is. The message is
    // passed on in either case, since several buttons may lead to the same close-up.
    if (payload && *static_cast<const s32*>(payload) == mTargetIndex) mEntity->visibleSet(activate);
    return false;
  }
  return krIGestureHandlingComponent::messageProcess(type, payload);
}
