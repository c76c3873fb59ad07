/*
 * Maps type identifiers to creator functions and makes or destroys components through them.
 * install puts a factory in the single slot and then lets it register its types, which fills the
 * map that componentCreate searches. Components that listen for messages are registered right
 * after they are made and deregistered right before they are deleted, so both should go through
 * this class.
 */
#include "krcore/krCComponentFactory.h"

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krappcore/components/krCScreenFadeComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/trails/krCArcLineTrailComponent.h"
#include "krappcore/trails/krCHookedLineTrailComponent.h"
#include "krappcore/trails/krCStraightLineTrailComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCButtonDelayComponent.h"
#include "krappcore/gui/krCCheckBoxComponent.h"
#include "krappcore/gui/krCCommodityButtonComponent.h"
#include "krappcore/gui/krCDragDropComponent.h"
#include "krappcore/gui/krCSliderComponent.h"
#include "krappcore/gui/krCTextEntryComponent.h"
#include "krappcore/gui/krCMessageBoxGui.h"
#include "krappcore/gui/krCModalGuiComponent.h"
#include "krappcore/gui/krCNotificationsGui.h"
#include "krappcore/gui/krCRollOverGui.h"
#include "krappcore/gui/krCSplashScreenGui.h"
#include "krcore/krFrameworkConstants.h"

#include "krappcore/text/krCRevealingTextSpriteComponent.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krIMessageListener.h"

krCComponentFactory* krCComponentFactory::sInstance = nullptr;

void krCComponentFactory::create() { install(new krCComponentFactory()); }

// Takes ownership of the factory, which must come from new because a later install or destroy
// deletes it.
void krCComponentFactory::install(krCComponentFactory* factory) {
  if (sInstance) {
    krReport("krCComponentFactory::create", "Already created krCComponentFactory.\n");
    delete sInstance;
  }
  sInstance = factory;
  // Registration runs here and not in the constructor because a virtual call made while the base
  // is under construction would not reach a derived factory's list.
  sInstance->componentCreatorsRegister();
}

krCComponentFactory* krCComponentFactory::instanceGet() {
  if (!sInstance) krReport("krCComponentFactory::instanceGet", "Not created.\n");
  return sInstance;
}

// Calling this without an instance is harmless and, unlike instanceGet, makes no report.
// Components already made are not touched.
void krCComponentFactory::destroy() {
  delete sInstance;
  sInstance = nullptr;
}

// The framework's own component types join this list as their classes are
// built (sprites, text, trails, emitters, the GUI components).
void krCComponentFactory::componentCreatorsRegister() {
  // Types with a static create of their own are registered by that function; the others use
  // creatorOf, which simply constructs them with the owner. Each type needs a line here or in a
  // derived factory before componentCreate can make it.
  creatorRegister(krNIds::krCTextSpriteComponent, &krCTextSpriteComponent::create);
  creatorRegister(krNIds::krCRevealingTextSpriteComponent, &krCRevealingTextSpriteComponent::create);
  creatorRegister(krNIds::krCSpriteComponent, &krCSpriteComponent::create);
  creatorRegister(krNIds::krCAnimatingSpriteComponent, &krCAnimatingSpriteComponent::create);
  creatorRegister(krNIds::krCParticleEmitterComponent, &krCParticleEmitterComponent::create);
  creatorRegister(krNIds::krCStraightLineTrailComponent, &krCStraightLineTrailComponent::create);
  creatorRegister(krNIds::krCHookedLineTrailComponent, &krCHookedLineTrailComponent::create);
  creatorRegister(krNIds::krCArcLineTrailComponent, &krCArcLineTrailComponent::create);
  creatorRegister(krNIds::krCScreenFadeComponent, &krCScreenFadeComponent::create);
  creatorRegister(krNIds::krCModalGuiComponent, &krCModalGuiComponent::create);
  creatorRegister(krNIds::krCButtonComponent, creatorOf<krCButtonComponent>);
  creatorRegister(krNIds::krCButtonDelayComponent, creatorOf<krCButtonDelayComponent>);
  creatorRegister(krNIds::krCCommodityButtonComponent, creatorOf<krCCommodityButtonComponent>);
  creatorRegister(krNIds::krCCheckBoxComponent, creatorOf<krCCheckBoxComponent>);
  creatorRegister(krNIds::krCCheckBoxGroupComponent, creatorOf<krCCheckBoxGroupComponent>);
  creatorRegister(krNIds::krCSliderComponent, creatorOf<krCSliderComponent>);
  creatorRegister(krNIds::krCDragDropComponent, creatorOf<krCDragDropComponent>);
  creatorRegister(krNIds::krCTextEntryComponent, creatorOf<krCTextEntryComponent>);
  creatorRegister(krNIds::krCMessageBoxGui, creatorOf<krCMessageBoxGui>);
  creatorRegister(krNIds::krCConfirmBoxGui, creatorOf<krCConfirmBoxGui>);
  creatorRegister(krNIds::krCNotificationsGui, creatorOf<krCNotificationsGui>);
  creatorRegister(krNIds::krCSplashScreenGui, creatorOf<krCSplashScreenGui>);
  creatorRegister(krNIds::krCRollOverGui, creatorOf<krCRollOverGui>);
}

void krCComponentFactory::creatorRegister(const krCUniqueId& type, Creator creator) {
  // emplace leaves an existing entry alone. As a derived factory runs the base list first, it
  // cannot replace a framework creator by registering the same identifier again.
  mCreators.emplace(type.valueGet(), creator);
}

// Answers null, with a report, for an unregistered type. The caller receives the component and has
// to attach it to the entity itself, as krCEntity::componentAdd does.
krIComponent* krCComponentFactory::componentCreate(krCEntity* owner, const krCUniqueId& type) {
  auto found = mCreators.find(type.valueGet());
  if (found == mCreators.end()) {
    krReport("krCComponentFactory::componentCreate", "No such component.\n");
    return nullptr;
  }
  krIComponent* component = found->second(owner);
  // Registered only after the creator has returned, so no message can reach a half-built
  // component. The cast also gives null for a null component, so a creator may fail.
  if (auto* listener = dynamic_cast<krIMessageListener*>(component)) listener->messagesRegister();
  return component;
}

// A silent test, for callers that want to ask about a type without the report componentCreate
// makes.
bool krCComponentFactory::componentTypeExists(const krCUniqueId& type) const {
  return mCreators.count(type.valueGet()) != 0;
}

void krCComponentFactory::componentDestroy(krIComponent* component) {
  if (!component) return;
  // Must come before the delete, while the listener is still whole; otherwise the message side
  // could be left with a pointer to freed memory.
  if (auto* listener = dynamic_cast<krIMessageListener*>(component)) listener->messagesDeregister();
  delete component;
}
