/*
 * Works out where a button leads when it is created, from its entity's name and the level's
 * settings, and sends that stored target on each tap. A later change in the settings has no effect
 * until targetCalculate runs again.
 */
#include "krhogcore/components/krCNavigateComponent.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

krIComponent* krCNavigateComponent::create(krCEntity* owner) {
  auto* navigate = new krCNavigateComponent(owner);
  if (krIHogLevel* level = krIHogLevel::instanceGet()) navigate->targetCalculate(level->settingsGet());
  else navigate->targetCalculate(krCVariableTable());
  return navigate;
}

// An entity named without "NAV-" (the "NAVP" plan) keeps an empty key.
void krCNavigateComponent::targetCalculate(const krCVariableTable& settings) {
  krCNameComponent* names = krCNameComponent::get(mEntity);
  const krStr base = names ? names->baseNameGet() : mEntity->nameGet();
  krStr key;
  const size_t at = base.find("NAV-");
  if (at == krStr::npos)
    krError("krCNavigateComponent::targetCalculate", "%s: Expected NAV to be in my name %s. It leads nowhere.\n",
            krIHogLevel::levelFileGet(mEntity, "coords.txt").c_str(), mEntity->nameGet().c_str());
  else
    key = krStr(base.substr(at + 4));
  // For NAV-attic the key is "attic": a setting attic=cellar makes the target "cellar", and
  // without one it is "attic".
  mTarget = settings.exists(key) ? settings.strGet(key) : key;
}

void krCNavigateComponent::onTap() {
  krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet();
  if (!dispatcher) return;
  krStr target = mTarget;
  dispatcher->messageDispatch(krNIds::navigateTap, &target);
}
