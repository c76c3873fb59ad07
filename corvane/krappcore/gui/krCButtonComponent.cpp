/*
 * Builds a button from its settings and carries out its tap. Setup finds or adds a sprite for the
 * images, splits the action text into a message id and a parameter, and adds a label if a font is
 * named. The pressed state then chooses between the two images. A tap ends in actionPerform, which
 * sends the stored record under the action's id or, while the id is still the unset one, offers
 * the click to the parent GUI.
 */
#include "krappcore/gui/krCButtonComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krNGuiPresentation.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/krIGuiComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"

namespace {
constexpr u32 kDataFile = 0;
}  // namespace

krCButtonComponent::krCButtonComponent(krCEntity* owner)
    : krIGestureHandlingComponent(owner, true, false, false), mAction(krNIds::krCButtonComponent_UnsetAction) {
  mRecord.sender = this;
}

void krCButtonComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGestureHandlingComponent::initialiseFromVariableTableDo(table);
  spriteInitialise(table);
  actionInitialise(table);
  textInitialise(table);
}

void krCButtonComponent::spriteInitialise(const krCVariableTable& table) {
  mNormalImage = table.strGet(krStr("buttonImage"));
  if (mNormalImage.empty())
    krError("krCButtonComponent::spriteInitialise", "Expected a buttonImage for krCButtonComponent %s.\n",
            entityGet()->nameGet().c_str());
  // A sprite the layout gave the element already is used as it is.
  if (!entityGet()->componentGet(krNIds::krCSpriteComponent)) entityGet()->componentAdd(krNIds::krCSpriteComponent);
  // imageShow looks the sprite up on the entity, so the component has to be there before this
  // call.
  imageShow(mNormalImage);
  mHighlightImage = table.strGet(krStr("buttonDownImage"));
  if (!mHighlightImage.empty()) krNGuiPresentation::imagePreload(mHighlightImage, true);
}

// Only the first blank divides the text: "open shop 2" gives the id of "open" and the parameter
// "shop 2". An empty setting leaves the unset id, which sends taps to the parent GUI.
void krCButtonComponent::actionInitialise(const krCVariableTable& table) {
  krStr action = table.strGet(krStr("action"));
  if (action.empty()) return;
  const size_t blank = action.find(' ');
  krStr word = blank == krStr::npos ? action : krStr(action.substr(0, blank));
  krStr parameter = blank == krStr::npos ? krStr() : krStr(action.substr(blank + 1));
  parameter.trimLeft();
  mAction = krCUniqueId(word);
  mRecord.argument = parameter;
}

void krCButtonComponent::textInitialise(const krCVariableTable& table) {
  if (!table.strGet(krStr("font")).empty()) krNGuiPresentation::textSpriteAdd(entityGet(), table);
}

// The name is kept even if the entity has no sprite to show it.
void krCButtonComponent::imageShow(const krStr& name) {
  mShownImage = name;
  auto* sprite = static_cast<krCSpriteComponent*>(entityGet()->componentGet(krNIds::krCSpriteComponent));
  if (sprite) krNGuiPresentation::spriteImageShow(sprite, name, true);
}

bool krCButtonComponent::pressedVisualUpdate() {
  if (mHighlightImage.empty()) return false;
  imageShow(pressedGet() ? mHighlightImage : mNormalImage);
  return true;
}

void krCButtonComponent::normalImageShow() { imageShow(mNormalImage); }

void krCButtonComponent::actionPerform() {
  if (krIAudioManager* audio = krIAudioManager::instanceGet())
    audio->effectPlay(krCResourceName(krStr("audio/sfx/click.wav"), kDataFile), false);
  // A parent GUI that returns true has dealt with the click; otherwise it is reported and nothing
  // is sent.
  if (mAction == krNIds::krCButtonComponent_UnsetAction) {
    krIGuiComponent* gui = krIGuiComponent::parentGuiGet(this);
    if (gui && gui->onButtonClicked(this)) return;
    krReport("krCButtonComponent::actionPerform",
             "Action has not been set for button %s and its parent gui did not handle the event.\n",
             entityGet()->nameGet().c_str());
    return;
  }
  // The payload points into this button, so a listener may use it only as long as the button
  // lives.
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(mAction, &mRecord);
}
