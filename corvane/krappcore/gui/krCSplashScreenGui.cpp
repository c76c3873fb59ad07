/*
 * Steps through a numbered list of images and then hands over to the next GUI. Setup only reads
 * the table and starts the fade; the first update creates the sprite and shows the first image.
 * From then on a press and the maximum time both go through screenNext, which restarts the clock
 * or, after the last image, ends the sequence and destroys the entity.
 */
#include "krappcore/gui/krCSplashScreenGui.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krNGuiPresentation.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"

namespace {
constexpr u32 kDataFile = 0;
}  // namespace

void krCSplashScreenGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerGuiComponent::initialiseFromVariableTableDo(table);
  durationsRead(table);
  screensRead(table);
  krNGuiPresentation::screenFadeIn(kFadeInMs);
}

void krCSplashScreenGui::durationsRead(const krCVariableTable& table) {
  mMinDurationMs = table.s32GetOrDefault(krStr("minDurationMs"), 1000);
  mMaxDurationMs = table.s32GetOrDefault(krStr("maxDurationMs"), 10000);
  mNextGui = table.strGet(krStr("nextGui"));
}

void krCSplashScreenGui::screensRead(const krCVariableTable& table) {
  mScreens.clear();
  // The numbering must have no gap: with screen0, screen1 and screen3 in the table, only the first
  // two are read.
  for (s32 i = 0;; ++i) {
    const krStr key = krStr("screen") + krStr::s32ToStr(i);
    if (!table.exists(key)) break;
    mScreens.push_back(table.strGet(key));
  }
}

void krCSplashScreenGui::messagesRegister() {
  krIInputManager* input = krIInputManager::instanceGet();
  if (mRegistered || !input) return;
  input->listenerRegister(krNIds::pointerDown, this);
  mRegistered = true;
}

void krCSplashScreenGui::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerDeregister(krNIds::pointerDown, this);
}

bool krCSplashScreenGui::messageProcess(const krCUniqueId& type, void*) {
  if (type != krNIds::pointerDown) return false;
  // A press before the first update finds no sprite to show on: it is only
  // swallowed, like every press before the minimum time.
  if (!mEnded && mSprite && mElapsedMs >= mMinDurationMs) screenNext();
  return true;
}

void krCSplashScreenGui::update(s32 dtMs) {
  if (mEnded) return;
  // True until the sequence starts: screenNext raises mNextScreen to 1, and an empty list sets
  // mEnded instead.
  if (mNextScreen == 0 && !mSprite) {
    sequenceStart();  // this frame's time does not count
    return;
  }
  mElapsedMs += dtMs;
  if (mElapsedMs >= mMaxDurationMs) screenNext();
}

void krCSplashScreenGui::sequenceStart() {
  if (mScreens.empty()) {
    sequenceEnd();
    return;
  }
  // The sprite has to exist before screenNext, which shows the image on it.
  mSprite = static_cast<krCSpriteComponent*>(entityGet()->componentAdd(krNIds::krCSpriteComponent));
  screenPreload();
  screenNext();
}

void krCSplashScreenGui::screenNext() {
  // With three images the counter goes to 1, 2 and 3, and the fourth call ends the sequence.
  if (mNextScreen >= static_cast<s32>(mScreens.size())) {
    sequenceEnd();
    return;
  }
  mShownScreen = mScreens[static_cast<size_t>(mNextScreen)];
  ++mNextScreen;
  if (mSprite) krNGuiPresentation::spriteImageShow(mSprite, mShownScreen, false);
  // mNextScreen already points past the image just shown, so this loads the following one while
  // the player looks at the current one.
  screenPreload();
  mElapsedMs = 0;
}

void krCSplashScreenGui::screenPreload() {
  if (mNextScreen < static_cast<s32>(mScreens.size()))
    krNGuiPresentation::imagePreload(mScreens[static_cast<size_t>(mNextScreen)], false);
}

void krCSplashScreenGui::sequenceEnd() {
  if (mEnded) return;
  // Set before the next GUI is created, so that a press or an update arriving meanwhile cannot
  // open it twice.
  mEnded = true;
  krCEntity* next = krIGuiComponent::guiCreateFromFile(krCResourceName(mNextGui, kDataFile), nullptr, true);
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  if (next && app && app->appDisplayGet()) {
    app->appDisplayChildAdd(next);
  } else if (next) {
    krReport("krCSplashScreenGui::sequenceEnd", "No AppDisplay to open %s under.\n", mNextGui.c_str());
    // Without a display nothing takes the new entity over, so it is deleted here.
    delete next;
  }
  // Runs even when the next GUI could not be created, so the splash screen goes away in either
  // case.
  entityGet()->destroy();
}
