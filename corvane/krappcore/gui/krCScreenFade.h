// The fade of the whole screen to and from a colour (black): an entity under
// the display root whose update moves the quad's opacity at a rate, fades the
// master volume with it (unless the player's "MuteAll" is on) and sends
// "FadeInComplete" or "FadeOutComplete" on the GUI dispatcher in the third
// update at the bound. The screen starts covered until the first fade-in.
#pragma once

#include "krcore/krCEntity.h"
#include "krcore/krValueTypes.h"

class krCScreenFadeComponent;

class krCScreenFade : public krCEntity {
 public:
  // Made and hung under the display root. A second create reports and makes
  // another, which becomes the instance (the first stays in the scene graph).
  static void create();
  static krCScreenFade* instanceGet();
  // True when the screen shows what lies beneath the fade: no fade under way
  // and none covering it (or no fade at all). Until then the player sees
  // part of the scene at best.
  static bool screenClearGet();

  // From the current alpha to 0 (fadeIn) or 1 (fadeOut) over the given time.
  void fadeIn(s32 milliseconds);
  void fadeOut(s32 milliseconds);
  float alphaGet() const { return mAlpha; }
  float rateGet() const { return mRate; }
  krCScreenFadeComponent* fadeComponentGet() const { return mFadeComponent; }

  ~krCScreenFade() override;

  // Updates clamped at a bound before the fade finishes.
  static constexpr s32 kBoundUpdates = 3;

 protected:
  krCScreenFade();
  void updateDo(s32 dtMs) override;

 private:
  void rateSet(s32 milliseconds, float sign);

  krCScreenFadeComponent* mFadeComponent = nullptr;
  krCColour mColour{0, 0, 0, 1};
  float mAlpha = 1.0f;
  float mRate = 0.0f;
  s32 mBoundCount = 0;
};
