// Keeps pointer input away from everything on screen before a modal GUI. The
// layout reader gives a modal GUI's top entity this component before any of
// the GUI's own elements, and the input manager offers a message to the
// newest listener first: the GUI's elements still hear the pointer, while
// whatever registered before the GUI hears nothing while the flag is set.
#pragma once

#include "krcore/krIMessageListenerComponent.h"

class krCModalGuiComponent : public krIMessageListenerComponent {
 public:
  explicit krCModalGuiComponent(krCEntity* owner) : krIMessageListenerComponent(owner, 0) {}
  ~krCModalGuiComponent() override;
  static krIComponent* create(krCEntity* owner) { return new krCModalGuiComponent(owner); }

  void modalSet(bool modal) { mModal = modal; }
  bool modalGet() const { return mModal; }
  // While modal, the window takes the pointer from what it covers: the
  // input manager offers its priority listener every pointer message before
  // any window, so a button left hovered or pressed under it, a piece
  // dragged or an item pressed would take the clicks made on the window.
  // The layout reader calls it once the window is set up.
  void coveredPointerTake();

  void messagesRegister() override;
  void messagesDeregister() override;
  // Claims every pointer message while modal.
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  bool mModal = true;
  bool mRegistered = false;
};
