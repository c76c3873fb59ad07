// The recharge overlay of a GUI button: placed over the button, it shows a
// "disabled" picture with a fill picture growing (or shrinking) from one
// edge over the fill delay, and while the fill runs it claims the presses on
// the disabled picture so the button beneath cannot be used. A complete fill
// hides the overlay. With a "gameGuiTimer" text beside it, the remaining
// time is shown as m:ss instead of the pictures; while the GUI's skip button
// holds bought items the overlay stays hidden.
#pragma once

#include <memory>

#include "krappcore/render/krCSprite.h"
#include "krcore/krIMessageListenerComponent.h"

class krCBrush;
class krCTextSpriteComponent;

class krCButtonDelayComponent : public krIMessageListenerComponent {
 public:
  enum Direction : s32 { kUp, kDown, kRight, kLeft };

  explicit krCButtonDelayComponent(krCEntity* owner) : krIMessageListenerComponent(owner, 0) {}
  ~krCButtonDelayComponent() override = default;

  void update(s32 dtMs) override;
  void render() override;
  void matrixApply() override;

  void messagesRegister() override;
  void messagesDeregister() override;
  // Claims a press on the disabled picture while the overlay is active.
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // A new run from nothing; the overlay shows again.
  void fillRestart();
  // A running fill aims at the new delay; a complete one stays complete.
  void fillDelayMsSet(s32 ms);
  bool fillIsRunningGet() const { return mFillTime != mFillDelay; }

  void fillDisplayUpdate();
  void fillSpriteUpdate();
  // The fill length in texels, even.
  s32 fillLengthCalculate() const;
  bool skipButtonHasCommodityGet();
  // "m:ss" of the milliseconds.
  static krStr timerTextGet(s32 remainingMs);

  float fillFractionGet() const { return mFillFraction; }
  s32 lastFillLengthGet() const { return mLastFillLength; }
  s32 fillTimeGet() const { return mFillTime; }
  s32 fillDelayGet() const { return mFillDelay; }
  Direction fillDirectionGet() const { return mDirection; }
  const krCSprite& fillSpriteGet() const { return mFillSprite; }
  const krCSprite& disabledSpriteGet() const { return mDisabledSprite; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void spritesInitialise(const krCVariableTable& table);
  void fillDirectionInitialise(const krCVariableTable& table);
  void settingsInitialise(const krCVariableTable& table);
  bool activeGet() const;
  // The entity above this one, when it is an entity.
  krCEntity* parentEntityGet() const;

  krAffineMtx2d mOffsetMatrix;
  krCSprite mDisabledSprite;
  krCSprite mFillSprite;
  std::shared_ptr<krCBrush> mFillImage;
  krPoint mFillOffset{0, 0};
  float mFillFraction = 0.0f;
  s32 mLastFillLength = -1;
  Direction mDirection = kDown;
  s32 mFillDelay = 1000;
  s32 mFillTime = 0;
  bool mRecharge = true;
  bool mRegistered = false;
  krCTextSpriteComponent* mTimerText = nullptr;
};
