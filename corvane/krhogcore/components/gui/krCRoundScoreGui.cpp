/*
 * Works out what a finished level pays, adds it to the player's purse and types the result out in
 * a window that starts hidden. Set-up has a fixed order: the list of parts is created and the
 * level's kind read, then the reward is computed and the texts are filled. Frame updates
 * afterwards count a delay down, show the window and walk its text elements through one shared
 * index. The buttons answer with messages to the game, and the window goes away on replay or when
 * a screen fade completes.
 */
#include "krhogcore/components/gui/krCRoundScoreGui.h"

#include <algorithm>
#include <climits>
#include <typeinfo>

#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/src/krCAutoTestManager.h"
#include "krappcore/text/krCRevealingTextSpriteComponent.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCGameGui.h"
#include "krhogcore/components/krCBonusEntityCountComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
// Entities are looked up by these names, so they must match the layouts: the first two below this
// window, the hint button in the level, the pop-up below the window's parent.
const char kContinueButton[] = "roundScoreContinueButton";
const char kReplayButton[] = "roundScoreReplayButton";
const char kHintButton[] = "gameGuiHintButton";
const char kAchievementPopup[] = "achievementEffectScreenGui";

krStr lineElementName(s32 line, const char* part) {
  return krStr("roundScoreWindowItem") + krStr::s32ToStr(line) + part;
}

// "v", the localised "numOfNum", "m".
krStr valueOfText(s32 value, s32 of) {
  // No blanks are added here, so the spacing between the two numbers has to come from the
  // localised string.
  return krStr::s32ToStr(value) + krCLocalisedStrings::localisedStringGet(krStr("numOfNum")) + krStr::s32ToStr(of);
}

// Tells a plain number from a label or a "3 of 5" value. A sign or a blank fails the test; an
// empty text passes, because all_of holds on an empty range.
bool digitsOnly(const krStr& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The message carries no data, and without a dispatcher it is dropped.
void hogSend(const krCUniqueId& type) {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(type, krIMessageDispatcher::emptyPayloadGet());
}
}  // namespace

// --- base -------------------------------------------------------------------

void krIRoundScoreGui::currencyAdd(s32 amount) {
  if (krCUserSavedData* user = krCUserSavedData::instanceGet()) user->countAdd(krNText::currency, amount);
}

s32 krIRoundScoreGui::currencyGet() {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  return user ? user->s32Get(krNText::currency) : 0;
}

void krIRoundScoreGui::childTextSet(const krStr& name, const krStr& text) {
  krCEntity* element = entityGet()->entityFind(name);
  if (!element) return;
  if (auto* revealing =
          static_cast<krCRevealingTextSpriteComponent*>(element->componentGet(krNIds::krCRevealingTextSpriteComponent)))
    revealing->textSet(text);
  else if (auto* plain = static_cast<krCTextSpriteComponent*>(element->componentGet(krNIds::krCTextSpriteComponent)))
    plain->textSet(text);
}

void krIRoundScoreGui::scorePartsTotal() {
  if (mScoreParts.empty()) return;
  // The last part is both a summand and the result, so it must be 0 on entry: 500, 100, 0 becomes
  // 500, 100, 600, and a second call would make it 1200. The wider sum is clamped so that it
  // cannot wrap.
  long long total = mScoreParts.back();
  for (size_t i = 0; i + 1 < mScoreParts.size(); ++i) total += mScoreParts[i];
  mScoreParts.back() = static_cast<s32>(std::clamp<long long>(total, INT_MIN, INT_MAX));
}

// --- the round score window ---------------------------------------------------

krCRoundScoreGui::krCRoundScoreGui(krCEntity* owner) : krIRoundScoreGui(owner) {
  if (owner) owner->visibleSet(false);
}

krCRoundScoreGui::~krCRoundScoreGui() = default;

bool krCRoundScoreGui::currentLevelUnderscoreGet() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  return level && underscoreInNameGet(level->levelNameGet());
}

bool krCRoundScoreGui::underscoreInNameGet(const krStr& name) { return name.find('_') != krStr::npos; }

void krCRoundScoreGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  // Must come before scoreCompute(), which indexes three parts and depends on the puzzle flag.
  roundScoreSetUp();
  if (mPuzzleLevel) {
    // No replay of a puzzle: continue takes the middle.
    if (krCEntity* replay = entityGet()->entityFind(krStr(kReplayButton))) replay->visibleSet(false);
    if (krCEntity* next = entityGet()->entityFind(krStr(kContinueButton))) next->posXYSet(0, next->posGet().y);
  }
  scoreCompute();
}

void krCRoundScoreGui::roundScoreSetUp() {
  krIRoundScoreGui::roundScoreSetUp();
  mPuzzleLevel = currentLevelUnderscoreGet();
}

// The achievements heard "LevelComplete" before the level opened this
// window, so "succesiveHintFreeLevel" already counts the finished level.
void krCRoundScoreGui::scoreCompute() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  const bool hintButton = level && level->entityFind(krStr(kHintButton));
  // Paid before the game stopped: shown as it was paid.
  const auto* hogLevel = dynamic_cast<krCHogLevel*>(level);
  if (hogLevel && !hogLevel->roundScoreOwedValuesGet().empty()) {
    krStr paid = hogLevel->roundScoreOwedValuesGet();
    // stateLoad() takes a string it may change, hence the local copy. The early return skips the
    // payment and the high score, which would otherwise be made a second time.
    stateLoad(paid);
    linesFill(hintButton, mScoreParts[1]);
    return;
  }
  // A puzzle finished hint-free earns 500 + 100 = 600, a scene at most 100. The hint-free part
  // also needs a hint button in the level.
  mScoreParts[0] = mPuzzleLevel ? kCompletionBonus : 0;
  if (hintButton && user && user->s32Get(krNText::succesiveHintFreeLevel) > 0) mScoreParts[1] = kHintFreeBonus;
  scorePartsTotal();
  if (mScoreParts[2] != 0) {
    currencyAdd(mScoreParts[2]);
    // The purse on the level's HUD stays in sight beside the window.
    krCEntity* hud = level ? level->entityWithComponentTypeFind(typeid(krCGameGui)) : nullptr;
    if (auto* game = hud ? static_cast<krCGameGui*>(hud->componentGet(krNIds::krCGameGui)) : nullptr)
      game->currencyTextUpdate();
  }
  // Comes after the payment, so the submitted purse already holds this level's reward; it runs
  // even when the reward is 0.
  highScoreSubmit();
  linesFill(hintButton, mScoreParts[1]);
}

// The player's coins after the level are the player's score in the
// high-score table; a level robot's runs are no player's.
void krCRoundScoreGui::highScoreSubmit() {
  if (krCAutoTestManager::testRunningGet()) return;
  krCHogGlobalSavedData* global = krCHogGlobalSavedData::instanceGet();
  if (!global) return;
  const s32 profile = global->currentProfileGet();
  if (profile < 0) return;
  global->highScoreSubmit(global->profileNameGet(profile), currencyGet());
}

// A level without a bonus counter has no bonus or silhouette items: both
// lines stay hidden.
void krCRoundScoreGui::linesFill(bool hintButton, s32 hintFreeBonus) {
  if (mPuzzleLevel) {
    childTextSet(lineElementName(0, "Text"), krCLocalisedStrings::localisedStringGet(krStr("roundScoreCompletion")));
    childTextSet(lineElementName(0, "Val"), krStr::s32ToStr(mScoreParts[0]));
    if (hintButton) {
      childTextSet(lineElementName(1, "Text"), krCLocalisedStrings::localisedStringGet(krStr("roundScoreEagleEye")));
      childTextSet(lineElementName(1, "Val"), krStr::s32ToStr(hintFreeBonus));
    } else {
      lineHide(1);
    }
    lineHide(2);
    return;
  }
  krIHogLevel* level = krIHogLevel::instanceGet();
  auto* counts = level ? static_cast<krCBonusEntityCountComponent*>(
                             level->componentGet(krNIds::krCBonusEntityCountComponent))
                       : nullptr;
  const s32 bonusTotal = counts ? counts->bonusTotalGet() : 0;
  const s32 silhouettesTotal = counts ? counts->silhouettesTotalGet() : 0;
  // A missing counter also gives a total of 0, so counts is dereferenced only when it exists.
  if (bonusTotal == 0) lineHide(0);
  else childTextSet(lineElementName(0, "Val"), valueOfText(counts->bonusFoundGet(), bonusTotal));
  if (silhouettesTotal == 0) lineHide(1);
  else childTextSet(lineElementName(1, "Val"), valueOfText(counts->silhouettesFoundGet(), silhouettesTotal));
  childTextSet(lineElementName(2, "Val"), krStr::s32ToStr(hintFreeBonus));
}

void krCRoundScoreGui::lineHide(s32 line) {
  // Hiding a line also takes it out of the reveal, since revealStep() passes over invisible
  // elements.
  for (const char* part : {"Text", "Val"})
    if (krCEntity* element = entityGet()->entityFind(lineElementName(line, part))) element->visibleSet(false);
}

// Text 0, Val 0, Text 1, Val 1, ...
krCEntity* krCRoundScoreGui::revealElementGet(s32 index) {
  return entityGet()->entityFind(lineElementName(index / 2, index % 2 == 0 ? "Text" : "Val"));
}

void krCRoundScoreGui::update(s32 dtMs) {
  if (mStartDelay != 0) {
    krINode* parent = entityGet()->parentGet();
    // Returning before the subtraction freezes the countdown while the pop-up exists.
    if (parent && parent->descendantFind(krStr(kAchievementPopup))) return;
    mStartDelay -= dtMs;
    if (mStartDelay > 0) return;
    // A frame can overshoot: 12 ms left and a 16 ms step give -4. Without the reset the outer test
    // would stay true, and the window would be opened, or the game continued, again on later
    // frames.
    mStartDelay = 0;
    krIHogLevel* level = krIHogLevel::instanceGet();
    if (level && level->minigameSkippedGet()) {
      hogSend(krNIds::continueGame);
      return;
    }
    entityGet()->visibleSet(true);
    mShown = true;
    if (auto* hogLevel = dynamic_cast<krCHogLevel*>(level)) hogLevel->roundScoreShown();
  }
  // A skipped mini-game's window stays hidden and reveals nothing.
  if (!entityGet()->isVisible()) return;
  // Finished or unusable elements are passed within one frame; the loop stops at the first one
  // just started or still typing.
  while (mRevealIndex < kRevealElements && revealStep()) {
  }
}

bool krCRoundScoreGui::revealStep() {
  krCEntity* element = revealElementGet(mRevealIndex);
  auto* reveal = element ? static_cast<krCRevealingTextSpriteComponent*>(
                               element->componentGet(krNIds::krCRevealingTextSpriteComponent))
                         : nullptr;
  if (!reveal || !element->isVisible()) {
    ++mRevealIndex;
    return true;
  }
  // An element is triggered once and then polled at the same index until it is complete, which
  // keeps the lines strictly one after the other.
  if (!reveal->isRunning() && !reveal->isComplete()) {
    reveal->trigger();
    return false;
  }
  if (!reveal->isComplete()) return false;
  // The purse shows once the first number of the window has been typed out,
  // on a puzzle's window as on a scene's: the row is there on both.
  if (!mScoreShown && mRevealIndex < 6 && digitsOnly(reveal->fullTextGet())) {
    childTextSet(krStr("score"), krStr::s32ToStr(currencyGet()));
    mScoreShown = true;
  }
  ++mRevealIndex;
  return true;
}

// True only for the two buttons handled here. Continue leaves the window up until the fade
// completes, while replay removes it at once.
bool krCRoundScoreGui::onButtonClicked(krCButtonComponent* button) {
  if (!button) return false;
  const krStr& name = button->entityGet()->nameGet();
  if (name == kContinueButton) {
    hogSend(krNIds::continueGame);
    return true;
  }
  if (name == kReplayButton) {
    hogSend(krNIds::replayLevel);
    windowRemove();
    return true;
  }
  return false;
}

// A replay followed by a fade, or two fades, flag the window once.
void krCRoundScoreGui::windowRemove() {
  if (mRemoving) return;
  mRemoving = true;
  entityGet()->destroy();
}

void krCRoundScoreGui::messagesRegister() {
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
    gui->listenerRegister(krNIds::FadeOutComplete, this);
}

void krCRoundScoreGui::messagesDeregister() {
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
    gui->listenerDeregister(krNIds::FadeOutComplete, this);
}

// The level, which hears the fade after this window, writes the player's
// data once it has stored itself as played.
bool krCRoundScoreGui::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::FadeOutComplete) windowRemove();
  return false;
}

void krCRoundScoreGui::stateSave(krStr& text) {
  // Writes three numbers, 0 for a missing part, and then the flag, in the order stateLoad() reads
  // them. The delay and the reveal index are not stored.
  for (size_t i = 0; i < 3; ++i) krINode::s32Save(text, i < mScoreParts.size() ? mScoreParts[i] : 0);
  krINode::boolSave(text, mScoreShown);
}

// Each part at most its bonus, the total their sum.
void krCRoundScoreGui::stateLoad(krStr& text) {
  // Makes the three indices valid even if the parts have not been created yet.
  mScoreParts.resize(3);
  mScoreParts[0] = krIHogLevel::storedNumberLoad(text, entityGet(), "completion bonus", 0, kCompletionBonus);
  mScoreParts[1] = krIHogLevel::storedNumberLoad(text, entityGet(), "hint-free bonus", 0, kHintFreeBonus);
  const s32 total = mScoreParts[0] + mScoreParts[1];
  // Both bounds are the sum, so after 500 and 100 only 600 is in range.
  mScoreParts[2] = krIHogLevel::storedNumberLoad(text, entityGet(), "score", total, total);
  mScoreShown = krINode::boolLoad(text);
}
