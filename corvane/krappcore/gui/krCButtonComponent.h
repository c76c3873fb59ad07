// The GUI element that does something when tapped: it shows its normal image,
// and its highlight image while held down or hovered by a mouse; it may carry
// a text label. A tap plays the click sound and then sends the button's
// action through the GUI dispatcher, or, without an action, hands the click
// to the nearest GUI above it.
#pragma once

#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIGestureHandlingComponent.h"

class krCSpriteComponent;

class krCButtonComponent : public krIGestureHandlingComponent {
 public:
  explicit krCButtonComponent(krCEntity* owner);
  ~krCButtonComponent() override = default;

  void actionPerform();
  void normalImageShow();

  bool inputEnabledGet() override { return true; }
  // The highlight image while pressed or hovered; false (no change, no
  // priority on hover) without one.
  bool pressedVisualUpdate() override;
  void onTap() override { actionPerform(); }

  const krCUniqueId& actionGet() const { return mAction; }
  const krStr& actionParameterGet() const { return mRecord.argument; }
  // The brush name the sprite was last told to show.
  const krStr& shownImageGet() const { return mShownImage; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;
  void spriteInitialise(const krCVariableTable& table);
  void actionInitialise(const krCVariableTable& table);
  void textInitialise(const krCVariableTable& table);

 private:
  void imageShow(const krStr& name);

  krStr mNormalImage;
  krStr mHighlightImage;
  krStr mShownImage;
  krCUniqueId mAction;
  // The action's payload as the GUI dispatcher reads it: the parameter and
  // this button, so that an action such as "loadGuiTut" knows its sender.
  krCGuiActionRecord mRecord;
};
