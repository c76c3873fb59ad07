/*
 * Answers the end screen's continue button by leaving for the main menu and storing the finished
 * marker in the user's data. That same marker, once stored, makes further presses go unhandled.
 */
#include "krhogcore/components/gui/krCEndMenuGui.h"

#include "krappcore/gui/krCButtonComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
constexpr char kContinueButton[] = "endScreenGUIContinueButton";

// Built in one place, so the value stored and the value compared in onButtonClicked stay
// identical.
krStr FinishedMarker() { return krStr(krNText::mapLevelPrefix) + krNText::noMoreLevels; }
}  // namespace

krCEndMenuGui::~krCEndMenuGui() = default;

// Written to disk with the rest of the player's data by the profile manager.
void krCEndMenuGui::noMoreLevelsSave() {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  if (!user) return;
  user->strSet(krNText::CurrLev, FinishedMarker());
  user->strSet(krNText::mapLev, krStr());
}

bool krCEndMenuGui::onButtonClicked(krCButtonComponent* button) {
  if (!button || !button->entityGet() || button->entityGet()->nameGet() != kContinueButton) return false;
  const krCUserSavedData* user = krCUserSavedData::instanceGet();
  // Without user data the press is refused too, since the marker could be neither checked nor
  // stored.
  if (!user || user->strGet(krNText::CurrLev) == FinishedMarker()) return false;
  if (krIHogLevel* level = krIHogLevel::instanceGet()) level->mainMenuReturn();
  else krReport("krCEndMenuGui::onButtonClicked", "No level to leave for the main menu.\n");
  // Stored even when there was no level to leave.
  noMoreLevelsSave();
  return true;
}
