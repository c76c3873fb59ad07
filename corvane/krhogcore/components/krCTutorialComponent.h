// The guided tutorial of a level. Each step is an item of the level named
// "TUT-<target>" (a tappable collectable with its ghost on); the sequencer on
// the level entity shows the current step's dialogue, icon and optional
// pointer animation, keeps the rest of the scene from the player's pointer
// and moves on when the step's target ("<target>.png") is used. A
// conversation on the screen (a first visit's opening one) is read first:
// until it ends the step waits out of sight, as it does while a close-up
// that fills the canvas hides its target.
#pragma once

#include <vector>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krIMessageListenerComponent.h"
#include "krhogcore/components/krCTappableCollectableComponent.h"

struct krPointerMessageData;

class krCTutorialComponent : public krCTappableCollectableComponent {
 public:
  explicit krCTutorialComponent(krCEntity* owner) : krCTappableCollectableComponent(owner) {}
  ~krCTutorialComponent() override = default;
  // The factory's creator: the tappable part and its ghost, switched on.
  static krIComponent* create(krCEntity* owner);
};

// The GUI type of the tutorial's dialogue layouts: set up from its table like
// any GUI, it answers no button.
class krCTutorialGui : public krIGuiComponent {
 public:
  explicit krCTutorialGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCTutorialGui() override = default;
};

class krCTutorialSequencerComponent : public krIMessageListenerComponent {
 public:
  // The names a step's entity gives its parts (TUT-HDN-key: R "HDN-key",
  // P "TUT-", L "key").
  struct StepNames {
    krStr r, p, l;
  };
  static StepNames stepNamesGet(krCEntity* step);

  explicit krCTutorialSequencerComponent(krCEntity* owner) : krIMessageListenerComponent(owner) {}
  ~krCTutorialSequencerComponent() override = default;
  // The factory's creator: the dialogue's parent, the steps, the first shown.
  static krIComponent* create(krCEntity* owner);

  void stateLoadComplete() override;
  // Holds the step (its dialogue and pointer out of sight) while a
  // conversation is on the screen or a close-up that fills the canvas hides
  // its target, and shows it again after.
  void update(s32 dtMs) override;
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // The steps still to do, the current one last.
  const std::vector<krCEntity*>& stepsGet() const { return mSteps; }

 private:
  void stepsCollect();
  void stepShow();
  void stepDone();
  void animationAdd(krCEntity* step);
  void animationShow(krCEntity* step, bool shown);
  bool conversationOpen();
  bool targetCovered();
  krCEntity* dialogueShow(krCEntity* step);
  void iconSet(krCEntity* dialogue, krCEntity* step);
  krCEntity* targetGet(krCEntity* step);
  bool targetHitTest(krCEntity* target, const krPointerMessageData& pointer);
  void targetUse(krCEntity* target);
  void stepCollect(krCEntity* step);
  krStr animationPathGet(krCEntity* step);
  krINode* dialogueFind();
  bool targetLeftOut(krCEntity* step);

  std::vector<krCEntity*> mSteps;
  bool mHeld = false;
  // Steps dropped for a target the level left out, told once each.
  std::vector<krCEntity*> mLeftOutTold;
};
