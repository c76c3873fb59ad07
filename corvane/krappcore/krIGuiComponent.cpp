#include "krappcore/krIGuiComponent.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"

krINode* krIGuiComponent::guiCreateFromFile(const krCResourceName& name, krINode*, bool) {
  krReport("krIGuiComponent::guiCreateFromFile", "No GUI elements created from file %s\n", name.pathGet().c_str());
  return nullptr;
}

// An entity member that needs the GUI base, which lives above the scene graph.
bool krCEntity::guiComponentExists() const {
  for (krIComponent* component : componentsGet())
    if (dynamic_cast<krIGuiComponent*>(component)) return true;
  return false;
}
