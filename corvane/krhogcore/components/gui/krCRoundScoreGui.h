// The round score window at the end of a level: it works out the reward for
// the finished level, pays it into the player's "currency", stays hidden for
// a moment (longer while an achievement pop-up shows), then reveals its lines
// one after the other and offers continue and replay; one the level stored
// before it showed comes again with what it paid, paying nothing. Also the
// level-name test: a level whose name holds "_" is played as a mini-game.
#pragma once

#include <vector>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krStr.h"

class krCButtonComponent;

// The reward: a list of parts whose last element is their total.
class krIRoundScoreGui : public krIMessageListenerGuiComponent {
 public:
  explicit krIRoundScoreGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krIRoundScoreGui() override = default;

  virtual void roundScoreSetUp() { scorePartsCreate(); }
  virtual void scorePartsCreate() = 0;

  // The user's integer "currency", raised with a saturating add within 0 and
  // the 32-bit top (the player's file is held there when it is read).
  static void currencyAdd(s32 amount);
  static s32 currencyGet();
  // The text of the named descendant's text sprite (its revealing text when
  // it has one); nothing when either is missing.
  void childTextSet(const krStr& name, const krStr& text);
  // Adds every part but the last to the last.
  void scorePartsTotal();
  const std::vector<s32>& scorePartsGet() const { return mScoreParts; }

  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId&, void*) override { return false; }

 protected:
  std::vector<s32> mScoreParts;
};

class krCRoundScoreGui : public krIRoundScoreGui {
 public:
  static constexpr s32 kStartDelayMs = 1100;
  static constexpr s32 kCompletionBonus = 500;
  static constexpr s32 kHintFreeBonus = 100;
  static constexpr s32 kRevealElements = 8;

  explicit krCRoundScoreGui(krCEntity* owner);
  ~krCRoundScoreGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCRoundScoreGui(owner); }

  // Whether the level now shown is a puzzle level; false with no level.
  static bool currentLevelUnderscoreGet();
  static bool underscoreInNameGet(const krStr& name);

  void roundScoreSetUp() override;
  // Completion bonus, hint-free bonus, total.
  void scorePartsCreate() override { mScoreParts.assign(3, 0); }
  virtual void scoreCompute();

  void update(s32 dtMs) override;
  bool onButtonClicked(krCButtonComponent* button) override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;

  bool puzzleLevelGet() const { return mPuzzleLevel; }
  s32 startDelayGet() const { return mStartDelay; }
  s32 revealIndexGet() const { return mRevealIndex; }
  bool scoreShownGet() const { return mScoreShown; }
  // The window has been made visible (a skipped puzzle's never is).
  bool shownGet() const { return mShown; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  // The three lines' texts and values by the level's kind.
  void linesFill(bool hintButton, s32 hintFreeBonus);
  void highScoreSubmit();
  void lineHide(s32 line);
  krCEntity* revealElementGet(s32 index);
  // One step of the walk over the lines; false when it must wait a frame.
  bool revealStep();
  void windowRemove();

  bool mPuzzleLevel = false;
  s32 mStartDelay = kStartDelayMs;
  s32 mRevealIndex = 0;
  bool mScoreShown = false;
  bool mShown = false;
  bool mRemoving = false;
};
