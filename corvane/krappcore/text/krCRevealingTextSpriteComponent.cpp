#include "krappcore/text/krCRevealingTextSpriteComponent.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCVariableTable.h"
#include "krcore/src/krNCoreUtils.h"

void krCRevealingTextSpriteComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  mDelayedStart = table.strGet(krStr("delayedStart")) == "true";
  mMsPerChar = table.s32GetOrDefault(krStr("msPerChar"), 1000);
  krCTextSpriteComponent::initialiseFromVariableTableDo(table);
  textSet(textGet());
}

void krCRevealingTextSpriteComponent::textSet(const krStr& text) {
  if (&text != &mFullText) mFullText = text;
  revealRestart();
}

void krCRevealingTextSpriteComponent::revealRestart() {
  mPosition = 0;
  mTime = 0;
  mComplete = false;
  mRunning = !mDelayedStart;
  mRevealedText.clear();
  shownTextSet(mRevealedText);
}

void krCRevealingTextSpriteComponent::trigger() {
  if (mRunning) krReport("krCRevealingTextSpriteComponent::trigger", "Already running.");
  mPosition = 0;
  mTime = 0;
  mRunning = true;
  mComplete = false;
  mRevealedText.clear();
}

// Steps while more than one step's time has gathered; a long frame reveals
// several pieces and carries the rest of the time over. The step after the
// last piece completes the reveal. The text is laid out once per update,
// after its steps.
void krCRevealingTextSpriteComponent::update(s32 dtMs) {
  if (!mRunning || mComplete) return;
  // The text ends at its first zero byte, as the font library reads it.
  const u32 end = static_cast<u32>(std::char_traits<char>::length(mFullText.c_str()));
  bool revealed = false;
  if (mMsPerChar <= 0) {
    // No time per piece: everything left shows at once.
    while (mPosition < end) krNCoreUtils::utf8TextDecode(mFullText, mRevealedText, mPosition);
    mComplete = true;
    mTime = 0;
    shownTextSet(mRevealedText);
    return;
  }
  mTime = dtMs > 0x7FFFFFFF - mTime ? 0x7FFFFFFF : mTime + dtMs;
  while (mTime > mMsPerChar && !mComplete) {
    mTime -= mMsPerChar;
    if (mPosition >= end) {
      mComplete = true;
    } else {
      // A sequence or tag cut short by the end stops at the end.
      krNCoreUtils::utf8TextDecode(mFullText, mRevealedText, mPosition);
      revealed = true;
    }
  }
  if (revealed) shownTextSet(mRevealedText);
}
