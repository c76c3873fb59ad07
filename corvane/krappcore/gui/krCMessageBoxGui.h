// Two small modal dialogs any GUI can open over itself with a text: the
// message box shows it until one of its file's buttons closes it; the confirm
// box asks, announces the answer as "confirmGuiYesResponse" or
// "confirmGuiNoResponse" on the GUI dispatcher and closes itself.
//
// Opened by their create calls, both take the keyboard while they show (a
// text field under them gets nothing); Return on the message box is its OK.
#pragma once

#include <memory>

#include "krappcore/gui/krCDialogKeys.h"
#include "krappcore/krIGuiComponent.h"

class krCMessageBoxGui : public krIGuiComponent {
 public:
  explicit krCMessageBoxGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCMessageBoxGui() override = default;

  // Opens "gui/messageBox/messageBox.txt" under the parent with the text in
  // "MessageBoxMessageText"; returns the box, or null when the file gives none.
  static krCEntity* messageBoxCreate(krINode* parent, const krStr& text);

 private:
  void keysTake();
  std::unique_ptr<krCDialogKeys> mKeys;
};

class krCConfirmBoxGui : public krIGuiComponent {
 public:
  explicit krCConfirmBoxGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCConfirmBoxGui() override = default;

  // Opens "gui/confirmBox/confirmBox.txt" under the parent (the asking GUI's
  // entity) with the question in "ConfirmBoxMessageText".
  static krCEntity* confirmBoxCreate(krINode* parent, const krStr& text);

  // "ConfirmBoxYesButton" and "ConfirmBoxNoButton": the answer, whose payload
  // is the box's root entity so that an asker can tell its own box's answer,
  // then the box flags itself for destruction.
  bool onButtonClicked(krCButtonComponent* button) override;

 private:
  void keysTake();
  std::unique_ptr<krCDialogKeys> mKeys;
};
