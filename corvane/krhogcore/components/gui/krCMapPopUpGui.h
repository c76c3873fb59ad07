// The map's pop-up about a scene already played. So far only its reading of a
// scene's four bonus counts from the scene's saved state, which the map's
// medals use; the pop-up screen itself joins this class with the map screens.
#pragma once

#include "krcore/krStr.h"

class krCMapPopUpGui {
 public:
  // Bonus items found and in the level, silhouettes found and in the level,
  // from the block the level's bonus counter saved under "LevDat:<level>".
  // The outputs are written only when that block is there.
  static void levelDataGet(const krStr& level, s32& bonusFound, s32& bonusTotal, s32& silhouetteFound,
                           s32& silhouetteTotal);
};
