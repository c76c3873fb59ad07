// A text sprite that types its text out: one more piece every so many
// milliseconds until the whole text shows. A piece is one character (a whole
// UTF-8 sequence) or a whole "<...>" tag, so markup never shows half-typed.
// It starts with every new text, or waits for trigger when "delayedStart" is
// "true". Owners poll isRunning and isComplete; nothing is sent at the end.
#pragma once

#include "krappcore/text/krCTextSpriteComponent.h"

class krCRevealingTextSpriteComponent : public krCTextSpriteComponent {
 public:
  explicit krCRevealingTextSpriteComponent(krCEntity* owner) : krCTextSpriteComponent(owner) {}
  static krIComponent* create(krCEntity* owner) { return new krCRevealingTextSpriteComponent(owner); }

  void update(s32 dtMs) override;
  // Makes the text the one to reveal and starts again from nothing.
  void textSet(const krStr& text) override;
  using krCTextSpriteComponent::textSet;
  krStr fullTextGet() const { return mFullText; }

  // Starts the reveal from the first character; reported while running. The
  // text shown changes at the next step.
  void trigger();
  bool isRunning() const { return mRunning; }
  bool isComplete() const { return mComplete; }
  s32 msPerCharGet() const { return mMsPerChar; }
  bool delayedStartGet() const { return mDelayedStart; }

 protected:
  // "delayedStart" and "msPerChar" besides the text sprite's settings.
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void revealRestart();

  s32 mMsPerChar = 250;
  bool mDelayedStart = false;
  bool mRunning = true;
  bool mComplete = false;
  krStr mFullText;
  krStr mRevealedText;
  u32 mPosition = 0;  // byte of the next piece in the full text
  s32 mTime = 0;      // milliseconds gathered towards the next step
};
