// A save that cannot be written, on the real runtime in-process: the player
// is told once a session on the notification panel, with the folder the game
// tried to save in, and saving goes on as soon as the folder takes files again.
#include <filesystem>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/src/krCProfileManager.h"
#include "krcore/krIFile.h"
#include "krhogcore/src/krCHogSavedData.h"

namespace {

namespace fs = std::filesystem;

struct FailedSaveNotice : effectstest::EffectsLevel {
  void SetUp() override {
    EffectsLevel::SetUp();
    krCHogGlobalSavedData::create();
    krCProfileManager::create();
  }
  void TearDown() override {
    fs::remove_all(Ram("global.txt.new"));
    krCProfileManager::destroy();  // and both saved-data singletons with it
    krCHogUserSavedData::create();  // the fixture ends the one it made
    EffectsLevel::TearDown();
  }
  static std::vector<std::string> Notifications() {
    std::vector<std::string> texts;
    krCNotificationsGui* gui = krCNotificationsGui::instanceGet();
    if (gui->showingGet()) texts.push_back(gui->shownTextGet());
    for (const krStr& text : gui->queuedTextsGet()) texts.push_back(text);
    return texts;
  }
};

TEST_F(FailedSaveNotice, TheFirstFailedSaveIsToldWithItsFolderAndOnlyOnce) {
  // A folder where the save writes its new file: every save of global.txt fails.
  fs::create_directories(Ram("global.txt.new"));
  krCProfileManager::instanceGet()->profileCreate("Ann");
  const std::string folder = krIFile::hostFolderGet(krCResourceName(krStr("global.txt"), 1));
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(fs::weakly_canonical(folder), fs::weakly_canonical(fs::path(Ram(""))));
  EXPECT_EQ(Notifications(),
            std::vector<std::string>{"Your progress cannot be saved in " + folder +
                                     "."});
  // The user file went through; the failure is the global file's alone.
  EXPECT_TRUE(fs::exists(Ram("user0.txt")));
  EXPECT_FALSE(fs::exists(Ram("global.txt")));

  // Later failures of the session add nothing, even after the panel has gone
  // (its time runs once the scene has faded in).
  krCScreenFade* fade = krCScreenFade::instanceGet();
  fade->fadeIn(0);
  for (int i = 0; i < 300; ++i) {
    fade->update(16);
    krCNotificationsGui::instanceGet()->update(16);
  }
  krCProfileManager::instanceGet()->dataSave();
  krCProfileManager::instanceGet()->profileCreate("Bob");
  EXPECT_EQ(Notifications(), std::vector<std::string>{});

  // Saving goes on once the folder takes the file again.
  fs::remove_all(Ram("global.txt.new"));
  krCProfileManager::instanceGet()->dataSave();
  EXPECT_TRUE(fs::exists(Ram("global.txt")));
}

TEST_F(FailedSaveNotice, TheGamesOwnTextNamesTheFolder) {
  StringsWrite("saveFailed = \"No saving in %FOLDER!\",\r\n");
  fs::create_directories(Ram("global.txt.new"));
  krCProfileManager::instanceGet()->dataSave();
  const std::string folder = krIFile::hostFolderGet(krCResourceName(krStr("global.txt"), 1));
  EXPECT_EQ(Notifications(), std::vector<std::string>{"No saving in " + folder + "!"});
}

}  // namespace
