// A profile's options reach the audio manager, the software cursor and the
// display when it becomes current (at start and on selection), and the player
// screens hear of created and deleted profiles on the GUI dispatcher.
#include "engine/sound/kv_sound_manager.h"
#include "engine/util/kv_mem_bucket.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/src/krCProfileManager.h"
#include "scene_fixture.h"

using apptest::MessageRecorder;
using apptest::SceneFramework;

namespace {

class ProfileOptions : public SceneFramework {
 protected:
  void SetUp() override {
    SceneFramework::SetUp();
    KvUtilInit();
    krIAudioManager::create();
  }
  void TearDown() override {
    if (running) Stop();
    krIAudioManager::destroy();
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    SceneFramework::TearDown();
  }
  void Start() {
    krCGlobalSavedData::create();
    krCProfileManager::create();
    platformhost::PresentFrame();
    running = true;
  }
  // The manager takes both saved-data singletons with it; the scene keeps a
  // user table of its own.
  void Stop() {
    krCProfileManager::destroy();
    krCUserSavedData::create();
    running = false;
  }
  bool running = false;
  static s32 MusicOut() { return vktAudioGetInt(0); }
  static s32 EffectsOut() { return KvSoundManagerGet()->masterVolume; }
  static bool FullScreen() { return krIDisplay::instanceGet()->isFullScreen(); }
};

// Two players with opposite options; the saved current one comes back first.
TEST_F(ProfileOptions, TheCurrentPlayersOptionsAreAppliedAtStartAndOnSelection) {
  enginehost::WriteFile(Ram("global.txt"),
                        "numprofiles = \"2\",\r\ncurrprofile = \"1\",\r\n"
                        "profilename0 = \"alice\",\r\nprofilefilename0 = \"user0.txt\",\r\n"
                        "profilename1 = \"bob\",\r\nprofilefilename1 = \"user1.txt\",\r\n");
  enginehost::WriteFile(Ram("user0.txt"),
                        "musicvolume = \"0.5\",\r\neffectsvolume = \"0.25\",\r\nmuteall = \"1\",\r\n"
                        "customcursors = \"0\",\r\nfullscreen = \"0\",\r\n");
  enginehost::WriteFile(Ram("user1.txt"),
                        "musicvolume = \"0.5\",\r\neffectsvolume = \"0.25\",\r\nmuteall = \"0\",\r\n"
                        "customcursors = \"1\",\r\nfullscreen = \"1\",\r\n");
  ASSERT_FALSE(FullScreen());
  Start();
  EXPECT_EQ(MusicOut(), 128);
  EXPECT_EQ(EffectsOut(), 1024);
  EXPECT_TRUE(krCSoftwareCursor::customCursorsEnabledGet());
  EXPECT_TRUE(FullScreen());
  EXPECT_TRUE(platformhost::IsFullscreen());

  MessageRecorder gui(krCGuiMessageDispatcher::instanceGet(),
                      {"ProfileCreationComplete", "ProfileSlotsHaveChanged", "ProfileChanged"});
  krCProfileManager::instanceGet()->profileSelect(0);
  platformhost::PresentFrame();
  EXPECT_EQ(MusicOut(), 0);  // muted: the master volume is 0
  EXPECT_EQ(EffectsOut(), 0);
  EXPECT_FALSE(krCSoftwareCursor::customCursorsEnabledGet());
  EXPECT_FALSE(FullScreen());
  EXPECT_FALSE(platformhost::IsFullscreen());
  EXPECT_TRUE(gui.seen.empty());  // selecting sends nothing

  // A restart reselects alice and applies her options again.
  krCProfileManager::instanceGet()->profileSelect(1);
  platformhost::PresentFrame();
  ASSERT_TRUE(FullScreen());
  Stop();
  OutputClear();
  enginehost::WriteFile(Ram("global.txt"),
                        "numprofiles = \"2\",\r\ncurrprofile = \"0\",\r\n"
                        "profilename0 = \"alice\",\r\nprofilefilename0 = \"user0.txt\",\r\n"
                        "profilename1 = \"bob\",\r\nprofilefilename1 = \"user1.txt\",\r\n");
  Start();
  EXPECT_EQ(krCGlobalSavedData::instanceGet()->currentProfileGet(), 0);
  EXPECT_EQ(MusicOut(), 0);
  EXPECT_FALSE(krCSoftwareCursor::customCursorsEnabledGet());
  EXPECT_FALSE(FullScreen());
  EXPECT_EQ(Output(), "");
}

TEST_F(ProfileOptions, CreationAndDeletionAreAnnouncedInOrderWithoutPayload) {
  Start();
  // No profile: the defaults are in force (0.75 each, sound on, cursors on).
  EXPECT_EQ(MusicOut(), 192);
  EXPECT_EQ(EffectsOut(), 3072);
  EXPECT_TRUE(krCSoftwareCursor::customCursorsEnabledGet());

  MessageRecorder gui(krCGuiMessageDispatcher::instanceGet(),
                      {"ProfileCreationComplete", "ProfileSlotsHaveChanged", "ProfileChanged"});
  krCProfileManager::instanceGet()->profileCreate("ann");
  EXPECT_EQ(gui.seen, (std::vector<std::string>{"ProfileCreationComplete", "ProfileSlotsHaveChanged"}));
  krCProfileManager::instanceGet()->profileCreate("two\nlines");  // refused: nothing sent
  EXPECT_EQ(gui.seen.size(), 2u);
  krCProfileManager::instanceGet()->profileDelete(0);
  krCProfileManager::instanceGet()->profileDelete(3);  // refused: nothing sent
  EXPECT_EQ(gui.seen, (std::vector<std::string>{"ProfileCreationComplete", "ProfileSlotsHaveChanged",
                                                "ProfileSlotsHaveChanged"}));
  for (void* payload : gui.payloads) EXPECT_EQ(payload, krIMessageDispatcher::emptyPayloadGet());
}

}  // namespace
