// The base of the components that stand for one GUI on an entity, and the
// reader of GUI layout files that builds GUIs and sub-GUIs.
#pragma once

#include "krcore/krCResourceName.h"
#include "krcore/krIComponent.h"

class krINode;
class krCButtonComponent;

class krIGuiComponent : public krIComponent {
 public:
  explicit krIGuiComponent(krCEntity* owner) : krIComponent(owner) {}
  ~krIGuiComponent() override = default;

  // Builds the GUI of a layout file under the parent (or unattached) and
  // returns its top node. The layout reader is not part of the framework yet:
  // until it is, this reports and builds nothing (null).
  static krINode* guiCreateFromFile(const krCResourceName& name, krINode* parent, bool modal);

  // A click of a button without an action of its own; true when handled.
  virtual bool onButtonClicked(krCButtonComponent*) { return false; }
};
