/*
 * Builds a grid of buttons from the folder names under "scenes" and turns a click on one into a
 * scene change. Set-up lists the folders, works out the row limits from the visible canvas and
 * adds the buttons one by one, with mNextButtonPos carrying the next free slot between calls. A
 * button's label is the only record of its scene: it is written when the button is made and read
 * back on the click, so both sides must find the same text sprite through LabelGet.
 */
#include "krhogcore/components/gui/krCInGameCheatMenu.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFileListBuilder.h"
#include "krhogcore/components/gui/krCRoundScoreGui.h"
#include "krhogcore/src/krCHogCoreMain.h"

namespace {
constexpr char kScenesFolder[] = "scenes";
constexpr char kButtonLayout[] = "gui/debugWindow/inGameCheatButton.txt";
constexpr char kCloseButton[] = "close";
constexpr char kMapScene[] = "map";
constexpr s32 kFadeMs = 500;
// A button's slot: its width with the gap, and the row height; the margin
// keeps the outer buttons on the canvas.
constexpr s32 kButtonStepX = 188;
constexpr s32 kButtonStepY = 44;
constexpr s32 kCanvasMarginX = 180;
constexpr s32 kFirstRowFromTop = 56;

// The label of a scene button: its own text sprite, else the first one below it.
krCTextSpriteComponent* LabelGet(krINode* node) {
  if (auto* entity = dynamic_cast<krCEntity*>(node))
    if (auto* text = dynamic_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent)))
      return text;
  // Depth first: everything below one child is searched before the next child, so the order of
  // children in the layout decides which text counts as the label.
  for (krINode* child : node->childrenGet())
    if (krCTextSpriteComponent* text = LabelGet(child)) return text;
  return nullptr;
}
}  // namespace

void krCInGameCheatMenu::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  sceneButtonsBuild();
}

void krCInGameCheatMenu::sceneButtonsBuild() {
  std::vector<krStr> scenes;
  for (const krCFileListEntry& entry : krIFileListBuilder::fileListGet(krStr(kScenesFolder), krStr(), false))
    if (entry.isFolderGet()) scenes.push_back(entry.nameGet());

  const krIDisplay* display = krIDisplay::instanceGet();
  const s32 width = display ? display->visibleCanvasWidthGet() : 0;
  const s32 height = display ? display->visibleCanvasHeightGet() : 0;
  // Positions are offsets from the canvas centre. A canvas 1024 by 768 gives rows from -422 to 422
  // and a first row at 56 - 384 = -328. Without a display the limits become 90 and -90, so every
  // button wraps and they form a single column.
  const s32 rowStartX = -((width - kCanvasMarginX) / 2);
  const s32 rowEndX = (width - kCanvasMarginX) / 2;
  mNextButtonPos = krPoint(rowStartX, kFirstRowFromTop - height / 2);
  for (const krStr& scene : scenes) sceneButtonAdd(scene, rowStartX, rowEndX);
}

void krCInGameCheatMenu::sceneButtonAdd(const krStr& scene, s32 rowStartX, s32 rowEndX) {
  krCEntity* button = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(kButtonLayout), 0), entityGet(), false);
  if (!button) {
    krReport("krCInGameCheatMenu::sceneButtonAdd", "No button for scene %s: %s built nothing.\n", scene.c_str(),
             kButtonLayout);
    // Returning before the position moves on means a scene left out leaves no gap in the grid.
    return;
  }
  if (krCTextSpriteComponent* label = LabelGet(button)) label->textSet(scene);
  button->posSet(mNextButtonPos);
  // Puzzle levels stand out in cyan.
  if (krCRoundScoreGui::underscoreInNameGet(scene))
    if (auto* sprite = static_cast<krCSpriteComponent*>(button->componentGet(krNIds::krCSpriteComponent)))
      sprite->colourSet(krCColour(0.0f, 1.0f, 1.0f, 1.0f));
  mNextButtonPos.x += kButtonStepX;
  // Tested after a button is placed, so each row holds at least one. With limits of -422 and 422
  // the buttons stand at -422, -234, -46, 142 and 330; the next would be at 518, so it starts a
  // new row.
  if (mNextButtonPos.x > rowEndX) {
    mNextButtonPos.y += kButtonStepY;
    mNextButtonPos.x = rowStartX;
  }
}

bool krCInGameCheatMenu::onButtonClicked(krCButtonComponent* button) {
  krCEntity* pressed = button ? button->entityGet() : nullptr;
  if (!pressed) return true;
  // Checked by entity name before any label is read, so the close button's own text is not taken
  // for a scene.
  if (pressed->nameGet() == kCloseButton) {
    entityGet()->destroy();
    return true;
  }
  const krCTextSpriteComponent* label = LabelGet(pressed);
  const krStr scene = label ? label->textGet() : krStr();
  if (scene.empty()) {
    krReport("krCInGameCheatMenu::onButtonClicked", "Button %s names no scene.\n", pressed->nameGet().c_str());
    return true;
  }
  if (krCHogCoreMain* app = krCHogCoreMain::instanceGet()) app->sceneSet(scene);
  if (scene == kMapScene)
    if (krCUserSavedData* user = krCUserSavedData::instanceGet()) user->strSet(krNText::mapLev, krStr(krNText::revealAll));
  if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeOut(kFadeMs);
  entityGet()->destroy();
  return true;
}
