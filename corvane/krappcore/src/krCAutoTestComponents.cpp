/*
 * Drives the game in place of a player, pressing menu and dialog buttons and then either ending
 * the level or tapping across it. Both robots share a step timer that stays idle until a fade-in
 * or a waiting level sets it through messageProcess. From then on update counts it down, stepDue
 * holds a step back while the screen is not clear, and userInputSimulate answers whether a button
 * was pressed. When none was, the load robot sends LevelComplete and the play robot sweeps the
 * level with taps until its time limit. A step has to set the timer again for the next one.
 */
#include "krappcore/src/krCAutoTestComponents.h"

#include <functional>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krappcore/text/krCFontManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"

namespace {

constexpr s32 kFadeInWaitMs = 1000;
constexpr s32 kStepWaitMs = 800;
constexpr s32 kEndScreenWaitMs = 2000;
constexpr s32 kButtonWaitMs = 250;
constexpr s32 kRandomTapEveryFrames = 10;
constexpr char kSnapshotFolderSetting[] = "autoTestSnapshotFolder";

// The screens and dialogs whose buttons stand between the robot and a level,
// in the order they are looked for.
constexpr const char* kBlockingGuis[] = {"conversationPanel", "roundScoreGui", "GUIMapSceneInfo",
                                         "endScreenGUI",      "achievementGui", "lostAndFoundGui",
                                         "shopMenuWindow",    "PauseMenuWindow", "souvenirGui"};

// Null without an application, or with one that does not override gameDispatcherGet; callers then
// go on without the level messages.
krIMessageDispatcher* gameDispatcher() {
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  return app ? app->gameDispatcherGet() : nullptr;
}

template <typename T>
T* componentOf(krCEntity* entity) {
  for (krIComponent* component : entity->componentsGet())
    if (T* found = dynamic_cast<T*>(component)) return found;
  return nullptr;
}

// Children before their parents, depth first; stops when visit answers true.
bool entitiesWalk(krINode* node, const std::function<bool(krCEntity*)>& visit) {
  // A node that is no entity is not offered to visit, but its children still are. A true answer
  // leaves every loop at once, so no child list is read again after a button press that may change
  // the tree.
  for (krINode* child : node->childrenGet())
    if (entitiesWalk(child, visit)) return true;
  krCEntity* entity = dynamic_cast<krCEntity*>(node);
  return entity && visit(entity);
}

void logBanner(const char* method, const char* rule, const char* text) {
  krLog(method, "%s", rule);
  krLog(method, "%s", text);
  krLog(method, "%s", rule);
}

}  // namespace

// ---- shared by both robots ----

void krIAutoTestLevelUserInputComponent::messagesRegister() {
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet()) gui->listenerRegister(krNIds::FadeInComplete, this);
  // A level that waits before it ends (a congratulation, an effect) says so
  // on the game's dispatcher; the robot then waits as after a fade-in.
  if (krIMessageDispatcher* game = gameDispatcher()) game->listenerRegister(krNIds::LevelCompleteWaiting, this);
}

void krIAutoTestLevelUserInputComponent::messagesDeregister() {
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
    gui->listenerDeregister(krNIds::FadeInComplete, this);
  if (krIMessageDispatcher* game = gameDispatcher()) game->listenerDeregister(krNIds::LevelCompleteWaiting, this);
}

bool krIAutoTestLevelUserInputComponent::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::FadeInComplete) levelSnapshotTake();
  if (type == krNIds::FadeInComplete || type == krNIds::LevelCompleteWaiting) mStepTimer = kFadeInWaitMs;
  return false;
}

void krIAutoTestLevelUserInputComponent::levelSnapshotTake() {
  const krCAppSettings* settings = krCAppSettings::instanceGet();
  const krStr folder = settings ? settings->strGetOrDefault(krStr(kSnapshotFolderSetting), krStr()) : krStr();
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  const krStr level = app ? app->autoTestLevelNameGet() : krStr();
  // Menus fade in too; and a level is kept once however often it fades in.
  if (folder.empty() || level.empty() || level == mSnapshotLevel) return;
  // Only the latest name is kept: levels A, B and A again give three files, while A fading in
  // twice in a row gives one.
  mSnapshotLevel = level;
  krIDisplay* display = krIDisplay::instanceGet();
  // Counted before the write, so a snapshot that fails still uses up its number.
  ++mSnapshotCount;
  const krStr number = (mSnapshotCount < 10 ? krStr("0") : krStr()) + krStr::s32ToStr(mSnapshotCount);
  const krStr path = folder + "/" + number + "-" + level + ".png";
  if (!display || !display->frameSnapshotWrite(path))
    krReport("krIAutoTestLevelUserInputComponent::levelSnapshotTake", "No snapshot of %s.\n", level.c_str());
}

krStr krIAutoTestLevelUserInputComponent::levelCompleteSend() {
  if (krIMessageDispatcher* game = gameDispatcher())
    game->messageDispatch(krNIds::LevelComplete, krIMessageDispatcher::emptyPayloadGet());
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  return app ? app->autoTestLevelNameGet() : krStr();
}

// Zero means idle. With 1000 ms and frames of 16 ms, 62 frames leave 8 and the 63rd brings the
// timer to -8, which is due. The caller must then set it again: left at zero it would stop the
// robot, and left negative it would make the next frame due as well.
bool krIAutoTestLevelUserInputComponent::stepDue(s32 dtMs) {
  if (mStepTimer == 0) return false;
  mStepTimer -= dtMs;
  if (mStepTimer >= 1) return false;
  // A scene still fading in or out, or covered, is not shown yet: a step taken
  // then would skip the next level before it is seen, or press a screen (the
  // end screen) before it has faded in. The robot waits for the fade-in, whose
  // "FadeInComplete" starts its wait again.
  if (!krCScreenFade::screenClearGet()) {
    mStepTimer = kStepWaitMs;
    return false;
  }
  return true;
}

void krIAutoTestLevelUserInputComponent::update(s32 dtMs) {
  if (!stepDue(dtMs)) return;
  if (!userInputSimulate()) {
    const krStr level = levelCompleteSend();
    if (!level.empty()) krLog("krIAutoTestLevelUserInputComponent::update", "%s  level skipped", level.c_str());
  }
  mStepTimer = kStepWaitMs;
}

// Searches from the parent of the robot's own entity, so it finds nothing until that entity is on
// the display. A main menu decides the answer alone: without a usable button in it the result is
// false, and the other screens are not looked for.
bool krIAutoTestLevelUserInputComponent::screenAdvance() {
  krINode* root = entityGet()->parentGet();
  if (!root) return false;
  if (krCEntity* menu = root->entityFind(krStr("MainMenuGui"))) {
    krCEntity* newGame = menu->entityFind(krStr("MainMenuNewGameButton"));
    krCEntity* pressed = newGame && newGame->isVisible() ? newGame : menu->entityFind(krStr("MainMenuQuitButton"));
    krCButtonComponent* button = pressed ? componentOf<krCButtonComponent>(pressed) : nullptr;
    if (!button) return false;
    button->actionPerform();
    return true;
  }
  // The first screen found decides the answer, even when it holds no button to press.
  for (const char* name : kBlockingGuis)
    if (krCEntity* gui = root->entityFind(krStr(name))) return guiButtonPress(gui);
  return false;
}

// Presses the first button that has the closeGui action or whose own entity shows the Continue or
// Back text. Both words are looked up at each call, so they are compared in the language in use.
bool krIAutoTestLevelUserInputComponent::guiButtonPress(krCEntity* gui) {
  const krStr continueText = krCLocalisedStrings::localisedStringGet(krStr("Continue"));
  const krStr backText = krCLocalisedStrings::localisedStringGet(krStr("Back"));
  return entitiesWalk(gui, [&](krCEntity* entity) {
    krCButtonComponent* button = componentOf<krCButtonComponent>(entity);
    if (!button) return false;
    if (button->actionGet() == krNIds::closeGui) {
      button->actionPerform();
      return true;
    }
    krCTextSpriteComponent* text = componentOf<krCTextSpriteComponent>(entity);
    if (!text) return false;
    const krStr shown = text->textGet();
    if (shown != continueText && shown != backText) return false;
    // The play robot's update checks for this value after the press and leaves it in place, so
    // this button is followed by 2000 ms instead of 250.
    if (entity->nameGet().find("endScreenGUIContinueButton") != krStr::npos) mStepTimer = kEndScreenWaitMs;
    button->actionPerform();
    return true;
  });
}

// ---- the level-load robot ----

krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent(krCEntity* owner)
    : krIAutoTestLevelUserInputComponent(owner) {
  logBanner("krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent", "-------------------------------------",
            "Running krCAutoTestLevelLoadComponent");
}

krCAutoTestLevelLoadComponent::~krCAutoTestLevelLoadComponent() {
  logBanner("krCAutoTestLevelLoadComponent::~krCAutoTestLevelLoadComponent", "---------------------------------------",
            "Destroyin krCAutoTestLevelLoadComponent");
}

// ---- the level-play robot ----

krCAutoTestLevelPlayComponent::krCAutoTestLevelPlayComponent(krCEntity* owner)
    : krIAutoTestLevelUserInputComponent(owner) {
  logBanner("krCAutoTestLevelPlayComponent::krCAutoTestLevelPlayComponent", "-------------------------------------",
            "Running krCAutoTestLevelPlayComponent");
  if (krIDisplay* display = krIDisplay::instanceGet()) {
    mWidth = display->visibleCanvasWidthGet();
    mHeight = display->visibleCanvasHeightGet();
  }
  mBottomY = mHeight - 120;
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  krINode* root = app ? app->appDisplayGet() : nullptr;

  const krStr markerImage = krNText::inventoryIcons + krStr("color1C_hit.png");
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  for (s32 i = 0; i < mMarkerCount; ++i) {
    krCEntity* marker = new krCEntity(markerImage);
    auto* sprite = static_cast<krCSpriteComponent*>(marker->componentAdd(krNIds::krCSpriteComponent));
    if (sprite && brushes) sprite->brushSet(brushes->brushGet(krCResourceName(markerImage, 0), false));
    mMarkers.push_back(marker);
  }

  mTimerText = new krCEntity(krStr("timer"));
  auto* text = static_cast<krCTextSpriteComponent*>(mTimerText->componentAdd(krNIds::krCTextSpriteComponent));
  krCFontManager* fonts = krCFontManager::instanceGet();
  if (text) {
    text->textFontSet(krStr(), fonts ? fonts->fontGet(krCResourceName(krStr("fonts/clarendon.ttf"), 0), 10) : nullptr);
    text->colourSet(krCColour(krStr("ffffffff")));
  }
  // Has to come before the width is read, so that the full time, "0:20", is what gets measured.
  timerTextUpdate();
  const s32 textWidth = text ? text->textWidthGet() : 0;
  mTimerBack = new krCEntity(krStr("timerFade"));
  if (auto* back = static_cast<krCSpriteComponent*>(mTimerBack->componentAdd(krNIds::krCSpriteComponent))) {
    back->widthSet(textWidth * 2);
    back->heightSet(40);
    back->colourSet(krCColour(krStr("000000a0")));
  }
  const krPoint place(mWidth / 2 - textWidth, mHeight / 2 - 10);
  mTimerBack->posSet(place);
  mTimerText->posSet(place);

  // Adding hands the entities to the scene graph. Without a root nothing else would own them, so
  // they are deleted and the pointers cleared; tapAt and timerTextUpdate check for that.
  if (root) {
    for (krCEntity* marker : mMarkers) root->childAdd(marker);
    root->childAdd(mTimerBack);
    root->childAdd(mTimerText);
  } else {
    for (krCEntity* marker : mMarkers) delete marker;
    delete mTimerBack;
    delete mTimerText;
    mMarkers.clear();
    mTimerBack = mTimerText = nullptr;
  }
}

// The markers and the countdown belong to the scene graph; deleting them here would free them
// twice.
krCAutoTestLevelPlayComponent::~krCAutoTestLevelPlayComponent() {
  logBanner("krCAutoTestLevelPlayComponent::~krCAutoTestLevelPlayComponent", "----------------------------------------",
            "Destroying krCAutoTestLevelPlayComponent");
}

// Unlike in the base class, a waiting level restarts the whole play here, time limit included. The
// snapshot is taken before playRestart forces the locks and moves the markers.
bool krCAutoTestLevelPlayComponent::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::FadeInComplete) levelSnapshotTake();
  if (type == krNIds::FadeInComplete || type == krNIds::LevelCompleteWaiting) playRestart();
  return false;
}

void krCAutoTestLevelPlayComponent::playRestart() {
  mElapsed = 0;
  mStepTimer = kFadeInWaitMs;
  for (krCEntity* marker : mMarkers) marker->posSet(krPoint(0, 0));
  mNextMarker = 0;
  if (krCAppCoreMain* app = krCAppCoreMain::instanceGet()) app->autoTestLocksAndKeysForce();
  mSweepX = 0;
  mSweepY = mTopY;
  // The countdown shows its full time from the moment the level is shown.
  timerTextUpdate();
}

void krCAutoTestLevelPlayComponent::update(s32 dtMs) {
  mFrameCount += 1;
  mElapsed += dtMs;
  timerTextUpdate();
  if (!stepDue(dtMs)) return;
  // Checked only when a step is due, so a level can run a little past the limit. mElapsed stays
  // above it until playRestart, so each later step sends LevelComplete again until then.
  if (mElapsed > mTimeLimit) {
    const krStr level = levelCompleteSend();
    krLog("krCAutoTestLevelPlayComponent::update", "%s level timed out", level.c_str());
    mStepTimer = kEndScreenWaitMs;
  } else if (!userInputSimulate()) {
    // The count covers all updates, not just sweeps. The size check keeps a zero range away from
    // randomRangeGet when there is no display.
    if (mFrameCount % kRandomTapEveryFrames == 0 && mWidth > 0 && mHeight > 0) {
      const s32 y = static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(mHeight)));
      const s32 x = static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(mWidth)));
      tapAt(x, y);
    }
    sweepStep();
    // With 1 ms left, a frame of any normal length is due at once, so the sweep moves on every
    // frame; 0 would stop it.
    mStepTimer = 1;
  } else if (mStepTimer != kEndScreenWaitMs) {
    mStepTimer = kButtonWaitMs;
  }
}

// Two taps mirror each other through the swept area. On a canvas of 1024 by 768, mBottomY is 648:
// the first pair is (0, 96) and (1024, 648), the next (48, 96) and (976, 648). After x = 1008 the
// next step reaches 1056, so the rows become 144 and 600. The last row is 624, since 672 is past
// the bottom and starts again at 96.
void krCAutoTestLevelPlayComponent::sweepStep() {
  tapAt(mSweepX, mSweepY);
  tapAt(mWidth - mSweepX, mBottomY - mSweepY + mTopY);
  mSweepX += mStepX;
  if (mSweepX >= mWidth) {
    mSweepY += mStepY;
    mSweepX = 0;
    if (mSweepY >= mBottomY) mSweepY = mTopY;
  }
}

void krCAutoTestLevelPlayComponent::tapAt(s32 x, s32 y) {
  if (krIInputManager* input = krIInputManager::instanceGet()) {
    krPointerMessageData pointer;
    pointer.pos = krPoint(x, y);
    pointer.index = 0;
    pointer.down = true;
    input->messageDispatch(krNIds::pointerDown, &pointer);
    pointer.down = false;
    input->messageDispatch(krNIds::pointerUp, &pointer);
  }
  if (mMarkers.empty()) return;
  // Taps count from the canvas corner, markers from its centre: on 1024 by 768 a tap at (0, 96)
  // puts its marker at (-512, -288). The markers are used in a ring, so the oldest one moves.
  mMarkers[static_cast<size_t>(mNextMarker)]->posSet(krPoint(x - mWidth / 2, y - mHeight / 2));
  mNextMarker = (mNextMarker + 1) % static_cast<s32>(mMarkers.size());
}

// Part seconds are cut off: 14500 ms elapsed leave 5500, shown as "0:05".
void krCAutoTestLevelPlayComponent::timerTextUpdate() {
  if (!mTimerText) return;
  // Past the limit (while the level ends) it stays at 0:00, never below.
  const s32 left = mElapsed < mTimeLimit ? (mTimeLimit - mElapsed) / 1000 : 0;
  const s32 seconds = left % 60;
  const krStr text = krStr::s32ToStr(left / 60) + krStr(seconds < 10 ? ":0" : ":") + krStr::s32ToStr(seconds);
  krCTextSpriteComponent::textSet(mTimerText, text);
}
