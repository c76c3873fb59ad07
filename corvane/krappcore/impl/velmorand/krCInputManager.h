// The input manager on the runtime's pointer, keyboard and read-string services.
#pragma once

#include "krappcore/krIInputManager.h"

// Connects the input manager to the runtime's pointer, keyboard and text services. The callbacks
// are static because the runtime takes plain functions and hands the manager back as an untyped
// pointer.
class krCInputManager : public krIInputManager {
 public:
  krCInputManager() = default;
  ~krCInputManager() override;

  s32 pointerTypeGet() override;
  bool alphaKeysAvailableGet() override;
  krStr textRead(const krStr& prompt, const krStr& defaultText, s32 maximumCharacters) override;

 protected:
  void callbacksRegister() override;
  void callbacksUnregister() override;

 private:
  static s32 pointerButtonCb(void* event, void* manager);
  static s32 pointerMotionCb(void* event, void* manager);
  static s32 pointerTouchCb(void* event, void* manager);
  static s32 pointerTouchMotionCb(void* event, void* manager);
  static s32 keyCb(void* event, void* manager);
  static s32 charCb(void* event, void* manager);

  // True while the callbacks are registered; it makes a repeated unregistering, such as the
  // destructor's, do nothing.
  bool mRegistered = false;
};
