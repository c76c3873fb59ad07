// The developer's scene jump window: one button for every folder under
// "scenes", laid out in rows across the visible canvas; pressing one leaves
// the current scene for that one. Opened and closed by the levels' cheat key
// for a profile with the cheat flag.
#pragma once

#include "krappcore/krIGuiComponent.h"
#include "krcore/krValueTypes.h"

class krCInGameCheatMenu : public krIMessageListenerGuiComponent {
 public:
  explicit krCInGameCheatMenu(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCInGameCheatMenu() override = default;
  static krIComponent* create(krCEntity* owner) { return new krCInGameCheatMenu(owner); }

  // The window listens to nothing: its buttons come to it as clicks.
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId&, void*) override { return false; }

  // "close" closes the window; any other button starts the scene it names.
  bool onButtonClicked(krCButtonComponent* button) override;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void sceneButtonsBuild();
  // One button under the window at the next place; a layout that builds
  // nothing is reported and the scene left out.
  void sceneButtonAdd(const krStr& scene, s32 rowStartX, s32 rowEndX);

  krPoint mNextButtonPos{0, 0};
};
