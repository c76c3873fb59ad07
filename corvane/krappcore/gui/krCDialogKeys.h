// The keys of a dialog: a listener of typed characters that is offered them
// before text fields (a rank above theirs), newest first among its kind. A
// dialog holds one while it shows: Return goes to the dialog's handler, and
// with "every key" the dialog takes the other characters too, without
// effect, so that a field under it takes nothing.
#pragma once

#include <functional>

#include "krappcore/gui/krCTextEntryComponent.h"
#include "krcore/krIMessageListener.h"

class krCButtonComponent;
class krCEntity;

class krCDialogKeys : public krIMessageListener {
 public:
  static constexpr s32 kRank = krCTextEntryComponent::kListenerOrder + 1;
  static constexpr s32 kReturn = 13;

  // The handler gets Return and answers whether it took it.
  using Handler = std::function<bool()>;

  // Registers with the input manager at once.
  krCDialogKeys(Handler handler, bool everyKey);
  ~krCDialogKeys() override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // The button of that name below the root, pressed as a tap would; false
  // when there is none.
  static bool buttonPress(krCEntity* root, const char* name);

 private:
  Handler mHandler;
  bool mEveryKey;
  bool mRegistered = false;
};
