/*
 * Drives one opacity value between 0 and 1 at a signed rate, and on each moving update passes it
 * to the quad and its complement to the master volume. A fade request only stores the rate and
 * restarts the count of updates at the bound; the movement happens when the scene graph updates
 * the entity.
 */
#include "krappcore/gui/krCScreenFade.h"

#include "krappcore/components/krCScreenFadeComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/krIDisplay.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"

namespace {
krCScreenFade* g_fade = nullptr;
}

krCScreenFade::krCScreenFade() : krCEntity(krStr("AppDisplayScreenFade")) {}

krCScreenFade::~krCScreenFade() {
  // A second create replaces the instance, so an older fade that is destroyed must leave the newer
  // one registered.
  if (g_fade == this) g_fade = nullptr;
}

void krCScreenFade::create() {
  if (g_fade) krReport("krCScreenFade::create", "Already created krCScreenFade.\n");
  auto* fade = new krCScreenFade();
  g_fade = fade;
  fade->mFadeComponent = static_cast<krCScreenFadeComponent*>(fade->componentAdd(krNIds::krCScreenFadeComponent));
  if (fade->mFadeComponent) {
    fade->mFadeComponent->cornersFullCanvasSet();
    fade->mFadeComponent->colourSet(fade->mColour);
  }
  if (krIDisplay* display = krIDisplay::instanceGet()) display->childAdd(fade);
}

krCScreenFade* krCScreenFade::instanceGet() {
  if (!g_fade) krReport("krCScreenFade::instanceGet", "Not created.\n");
  return g_fade;
}

bool krCScreenFade::screenClearGet() {
  const krCScreenFade* fade = g_fade;
  return !fade || (fade->mRate == 0.0f && fade->mAlpha <= 0.0f);
}

void krCScreenFade::rateSet(s32 milliseconds, float sign) {
  mBoundCount = kBoundUpdates;
  // A zero or negative time ends at the bound in the next update.
  const double ms = milliseconds > 0 ? double(milliseconds) : 1e-3;
  // Alpha per millisecond: a fade-out over 500 ms gives 0.002, so a 16 ms update adds 0.032.
  mRate = float(sign * (1.0 / ms));
}

void krCScreenFade::fadeIn(s32 milliseconds) { rateSet(milliseconds, -1.0f); }
void krCScreenFade::fadeOut(s32 milliseconds) { rateSet(milliseconds, 1.0f); }

void krCScreenFade::updateDo(s32 dtMs) {
  krCEntity::updateDo(dtMs);
  if (dtMs <= 0 || mRate == 0.0f) return;
  mAlpha += float(dtMs) * mRate;
  const krCUniqueId* finished = nullptr;
  if (mAlpha <= 0.0f) {
    mAlpha = 0.0f;
    // The rate is still set after the clamp, so the next update crosses the bound again and counts
    // down once more. A fade-in requested at alpha 0 also passes through here and still sends its
    // message.
    if (--mBoundCount <= 0) finished = &krNIds::FadeInComplete;
  } else if (mAlpha >= 1.0f) {
    mAlpha = 1.0f;
    if (--mBoundCount <= 0) finished = &krNIds::FadeOutComplete;
  }
  if (finished) {
    // Cleared before the dispatch, so that a listener that starts a new fade from its handler
    // keeps the rate it sets.
    mRate = 0.0f;
    if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
      gui->messageDispatch(*finished, krIMessageDispatcher::emptyPayloadGet());
  }
  mColour.alphaSet(mAlpha);
  if (mFadeComponent) mFadeComponent->colourSet(mColour);
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  if (!user || !user->boolGet(krNText::MuteAll))
    if (krIAudioManager* audio = krIAudioManager::instanceGet()) audio->masterVolumeSet(1.0f - mAlpha);
}
