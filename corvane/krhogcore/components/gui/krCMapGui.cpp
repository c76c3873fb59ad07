#include "krhogcore/components/gui/krCMapGui.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krhogcore/src/krCHogMapLevel.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
constexpr u32 kDataFile = 0;
constexpr s32 kFadeMs = 500;
constexpr char kOptionsButton[] = "GUIMapOptionsButton";
constexpr char kContinueButton[] = "GUIMapContinueButton";
constexpr char kClosePanelButton[] = "GUIMapClosePanelButton";
constexpr char kPanel[] = "GUIMapSceneInfoBg";
constexpr char kThumbnail[] = "GUIMapSceneThumbnail";
constexpr char kNameText[] = "GUIMapSceneNameText";
constexpr char kDescriptionText[] = "GUIMapSceneDescriptionText";

krCResourceName ThumbnailName(const krStr& scene) {
  return krCResourceName(krStr(krCMapGui::kThumbnailFolder) + scene + ".png", kDataFile);
}

void ThumbnailSet(krCEntity* root, const krStr& scene) {
  krCEntity* thumbnail = root->entityFind(krStr(kThumbnail));
  auto* sprite =
      thumbnail ? static_cast<krCSpriteComponent*>(thumbnail->componentGet(krNIds::krCSpriteComponent)) : nullptr;
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  if (sprite && brushes) sprite->brushSet(brushes->brushGet(ThumbnailName(scene), false));
}

void LocalisedTextSet(krCEntity* root, const char* element, const krStr& key) {
  if (krCEntity* target = root->entityFind(krStr(element)))
    krCTextSpriteComponent::textSet(target, krCLocalisedStrings::localisedStringGet(key));
}

bool ButtonIs(krCButtonComponent* button, const char* name) {
  return button && button->entityGet() && button->entityGet()->nameGet() == name;
}
}  // namespace

krCMapGui::~krCMapGui() = default;

void krCMapGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  sceneInfoPanelInit();
}

// A scene without a picture leaves the panel as the layout made it. With no
// next scene at all (nothing stored, or every scene played: the end
// screen's marker) there is nothing to announce or continue to, so the panel
// and Continue are hidden rather than shown empty.
void krCMapGui::sceneInfoPanelInit() {
  const krCUserSavedData* user = krCUserSavedData::instanceGet();
  const krStr next = user ? user->strGet(krNText::mapLev) : krStr();
  krCEntity* root = entityGet();
  const bool nextExists = !noNextSceneIs(next);
  if (krCEntity* continueButton = root->entityFind(krStr(kContinueButton))) continueButton->visibleSet(nextExists);
  krCEntity* panel = root->entityFind(krStr(kPanel));
  if (!panel) return;
  if (!nextExists) {
    panel->visibleSet(false);
    return;
  }
  if (!krIFile::exists(ThumbnailName(next))) return;
  ThumbnailSet(root, next);
  LocalisedTextSet(root, kNameText, next);
  LocalisedTextSet(root, kDescriptionText, next + "-desc");
}

bool krCMapGui::noNextSceneIs(const krStr& next) {
  return next.empty() || next == kNoNewLevels || next == krNText::noMoreLevels;
}

// Continue leaves the HUD as it is and opens the next scene's first-visit
// pop-up over the map, whose own Continue goes there: a press here would
// otherwise do nothing the player could see.
bool krCMapGui::onButtonClicked(krCButtonComponent* button) {
  if (ButtonIs(button, kOptionsButton)) {
    krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(kPauseMenu), kDataFile), entityGet(), true);
    return true;
  }
  if (ButtonIs(button, kContinueButton)) {
    if (auto* map = dynamic_cast<krCHogMapLevel*>(krIHogLevel::instanceGet())) map->firstVisitPopupShow();
    return true;
  }
  if (ButtonIs(button, kClosePanelButton)) {
    if (krCEntity* panel = entityGet()->entityFind(krStr(kPanel))) panel->visibleSet(false);
    return true;
  }
  return false;
}

krCMapPopUpFVGui::~krCMapPopUpFVGui() = default;

// The picture is put on without asking whether it exists: a missing one
// shows as the brush manager's stand-in.
void krCMapPopUpFVGui::sceneInfoSet(const krStr& scene) {
  krCEntity* root = entityGet();
  LocalisedTextSet(root, kNameText, scene);
  LocalisedTextSet(root, kDescriptionText, scene + "Desc");
  ThumbnailSet(root, scene);
}

bool krCMapPopUpFVGui::onButtonClicked(krCButtonComponent* button) {
  if (!ButtonIs(button, kContinueButton)) return false;
  if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeOut(kFadeMs);
  const krStr name = krCHogMapLevel::mapNameGet();
  if (name.empty()) return true;
  krIHogLevel::sceneSet(name);
  if (krCUserSavedData* user = krCUserSavedData::instanceGet()) user->strSet(krNText::mapLev, krStr());
  return true;
}
