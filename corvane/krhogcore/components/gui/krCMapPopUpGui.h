// The map's pop-up about a scene already played: its name, the bonus items
// and silhouettes found there of those in it (a line for each kind the scene
// holds: a count of a kind the scene never held reads as a miss), a
// "perfect" line for a gold medal won by finding something, and a button
// that plays the scene again. The game's end, the scene no level follows,
// has nothing to count or play again: its pop-up describes it and offers its
// way back alone. Its reading of a scene's four counts from the scene's saved
// state also gives the map its medals.
#pragma once

#include "krappcore/krIGuiComponent.h"
#include "krcore/krStr.h"

class krCMapPopUpGui : public krIGuiComponent {
 public:
  explicit krCMapPopUpGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCMapPopUpGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCMapPopUpGui(owner); }

  // Bonus items found and in the level, silhouettes found and in the level,
  // from the block the level's bonus counter saved under "LevDat:<level>".
  // The outputs are written only when that block is there.
  static void levelDataGet(const krStr& level, s32& bonusFound, s32& bonusTotal, s32& silhouetteFound,
                           s32& silhouetteTotal);

  void sceneInfoSet(const krStr& scene);
  // "<key text><found><numOfNum text><total>" into the named element; an
  // empty text when the total is 0.
  void countsTextSet(const char* element, const char* key, s32 found, s32 total);
  // The go button replays the scene the pop-up describes, unless it ends the game.
  bool onButtonClicked(krCButtonComponent* button) override;

  const krStr& sceneNameGet() const { return mSceneName; }

 private:
  krStr mSceneName;
  bool mEndsTheGame = false;
  s32 mBonusFound = 0;
  s32 mBonusTotal = 0;
  s32 mSilhouetteFound = 0;
  s32 mSilhouetteTotal = 0;
};
