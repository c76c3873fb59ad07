#include "krappcore/gui/krCMessageBoxGui.h"

#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krNGuiPresentation.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"

namespace {
constexpr u32 kDataFile = 0;

// The shared steps of both boxes. Without a dialog there is nothing to show
// or attach (the reader has reported it); without its text entity or text
// sprite the box still opens, without the text.
krCEntity* DialogCreate(const char* method, const char* file, const char* textEntityName, krINode* parent,
                        const krStr& text) {
  krCEntity* root = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(file), kDataFile), nullptr, true);
  if (!root) return nullptr;
  krCEntity* textEntity = root->entityFind(krStr(textEntityName));
  if (!textEntity) {
    krNDebugReport::assertWrite(method, __FILE__, __LINE__, "Expected to find a child entity called '%s'.\n",
                                textEntityName);
  } else if (!krNGuiPresentation::textSpriteExists(textEntity)) {
    krNDebugReport::assertWrite(method, __FILE__, __LINE__, "Expected an krCTextSpriteComponent on the %s entity.\n",
                                textEntityName);
  } else {
    krNGuiPresentation::textSet(textEntity, text);
  }
  if (parent)
    parent->childAdd(root);
  else
    krReport(method, "No node to open the box under.\n");
  return root;
}
}  // namespace

void krCMessageBoxGui::keysTake() {
  mKeys = std::make_unique<krCDialogKeys>(
      [this]() {
        if (!krCDialogKeys::buttonPress(entityGet(), "MessageBoxOkButton")) entityGet()->destroy();
        return true;
      },
      true);
}

void krCConfirmBoxGui::keysTake() {
  // Return does not answer the question: the player clicks Yes or No.
  mKeys = std::make_unique<krCDialogKeys>(nullptr, true);
}

// A box opened over a GUI takes the keyboard; the same component used as a
// plain panel in a layout does not.
krCEntity* krCMessageBoxGui::messageBoxCreate(krINode* parent, const krStr& text) {
  krCEntity* root = DialogCreate("krCMessageBoxGui::messageBoxCreate", "gui/messageBox/messageBox.txt",
                                 "MessageBoxMessageText", parent, text);
  if (auto* box = root ? dynamic_cast<krCMessageBoxGui*>(root->componentGet(krNIds::krCMessageBoxGui)) : nullptr)
    box->keysTake();
  return root;
}

krCEntity* krCConfirmBoxGui::confirmBoxCreate(krINode* parent, const krStr& text) {
  krCEntity* root = DialogCreate("krCConfirmBoxGui::confirmBoxCreate", "gui/confirmBox/confirmBox.txt",
                                 "ConfirmBoxMessageText", parent, text);
  if (auto* box = root ? dynamic_cast<krCConfirmBoxGui*>(root->componentGet(krNIds::krCConfirmBoxGui)) : nullptr)
    box->keysTake();
  return root;
}

bool krCConfirmBoxGui::onButtonClicked(krCButtonComponent* button) {
  if (!button || !button->entityGet()) return false;
  const krStr& name = button->entityGet()->nameGet();
  krCUniqueId answer;
  if (name == "ConfirmBoxYesButton")
    answer = krNIds::confirmGuiYesResponse;
  else if (name == "ConfirmBoxNoButton")
    answer = krNIds::confirmGuiNoResponse;
  else
    return false;
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(answer, entityGet());
  entityGet()->destroy();
  return true;
}
