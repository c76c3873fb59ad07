// The first GUI: fades the picture in, shows its images one after another
// (a press skips one once it has been up for the minimum time; the maximum
// time moves on by itself), then opens the next GUI under "AppDisplay" and
// removes itself. While it exists it claims every press.
#pragma once

#include <vector>

#include "krappcore/krIGuiComponent.h"

class krCSpriteComponent;

class krCSplashScreenGui : public krIMessageListenerGuiComponent {
 public:
  static constexpr s32 kFadeInMs = 500;

  explicit krCSplashScreenGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCSplashScreenGui() override = default;

  void update(s32 dtMs) override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  const std::vector<krStr>& screensGet() const { return mScreens; }
  // One more than the index of the image shown; 0 before the sequence starts.
  s32 nextScreenGet() const { return mNextScreen; }
  s32 minDurationGet() const { return mMinDurationMs; }
  s32 maxDurationGet() const { return mMaxDurationMs; }
  const krStr& nextGuiGet() const { return mNextGui; }
  bool endedGet() const { return mEnded; }
  // The brush name the sprite was last told to show.
  const krStr& shownScreenGet() const { return mShownScreen; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void durationsRead(const krCVariableTable& table);
  void screensRead(const krCVariableTable& table);
  void sequenceStart();
  void screenNext();
  void screenPreload();
  void sequenceEnd();

  std::vector<krStr> mScreens;
  krStr mNextGui;
  krStr mShownScreen;
  krCSpriteComponent* mSprite = nullptr;
  s32 mNextScreen = 0;
  s32 mMinDurationMs = 1000;
  s32 mMaxDurationMs = 10000;
  s32 mElapsedMs = 0;
  bool mRegistered = false;
  bool mEnded = false;  // the end step has run: nothing more happens
};
