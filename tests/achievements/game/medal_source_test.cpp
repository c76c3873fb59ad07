// The game's all-gold rule judges the played levels by the map's medals,
// which come from each level's stored bonus counts.
#include <gtest/gtest.h>

#include <string>

#include "CGameSpecificAchievementsComponent.h"
#include "CGameSpecificMain.h"
#include "krcore/krFrameworkConstants.h"
#include "level_fixture.h"

namespace {

class MedalSource : public leveltest::LevelWorld {
 protected:
  void factoryCreate() override {
    krCHogComponentFactory::create();
    CGameSpecificMain::gameCreatorsAdd();
  }
  void TearDown() override {
    CGameSpecificAchievementsComponent::medalSourceSet(nullptr);
    LevelWorld::TearDown();
  }
  // A stored level whose bonus counter holds the four counts.
  static void Played(const char* level, int found, int total, int silhouettesFound, int silhouettesTotal) {
    const std::string id = krStr::u32ToStr(krNIds::krCBonusEntityCountComponent.valueGet());
    krCHogUserSavedData::instanceGet()->strSet(
        krNText::LevDat + krStr(level),
        krStr("0badf00d{1," + id + "," + std::to_string(found) + "," + std::to_string(total) + "," +
              std::to_string(silhouettesFound) + "," + std::to_string(silhouettesTotal) + ",}"));
  }
};

TEST_F(MedalSource, EveryLevelGoldByTheMapsMedalsAndTheMapItselfLeftOut) {
  Played("attic", 2, 2, 1, 1);
  Played("library", 1, 1, 3, 3);
  // The map's own state holds no counter: it is not a level to judge.
  krCHogUserSavedData::instanceGet()->strSet(krNText::LevDat + krStr("map"), krStr("0badf00d{1,}"));
  EXPECT_TRUE(CGameSpecificAchievementsComponent::allLevelsGoldGet());
  Played("library", 1, 1, 2, 3);  // silver
  EXPECT_FALSE(CGameSpecificAchievementsComponent::allLevelsGoldGet());
}

}  // namespace
