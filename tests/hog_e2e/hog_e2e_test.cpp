// The game core's services in the real host: the probe module runs a script
// of actions against a data folder of the test's own and leaves the saved
// data, its dump (probe.txt) and its log in the work folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;

// The framework's identifier of a name: h = h * 33 + byte, from 0.
uint32_t IdentifierOf(const std::string& name) {
  uint32_t h = 0;
  for (unsigned char byte : name) h = h * 33u + byte;
  return h;
}

struct HogRun : ::testing::Test {
  TempFolder data{"hog-data"};
  TempFolder work{"hog-work"};

  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs a module's static destructors at process exit, after dlclose";
#endif
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "hog_probe.q86", data.path / "probe.q86");
    data.Write("vkt.kcf", "[vkt]\nLoaderFailureExitCode = 9\n");
    data.Write("app.kcf", "[hogprobe]\nscript = script.txt\n");
    data.Write("appSettings.txt", "highName0 = \"Ann\",\r\nhighScore0 = \"500\",\r\n");
    data.Write("strings.txt", "HDN-clock = \"Grandfather clock\",\r\n");
  }
  // Runs the script; the host must end by itself with status 0.
  void Run(const std::string& script) {
    data.Write("script.txt", script);
    fs::remove(work.path / "probe.txt");
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, {}, 120);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string Work(const std::string& name) const { return ReadWholeFile(work.path / name); }
  bool WorkHas(const std::string& name) const { return fs::exists(work.path / name); }
};

TEST_F(HogRun, WithoutSavedDataTheEmptyProfileListIsWrittenAndItemsAreBuiltByName) {
  Run("build PCK-teddy_bear-m2.png\nbuild HDN-clock.png\nbuild REQ-BSL-a+old_key\ndump node AppDisplay\nquit\n");
  EXPECT_EQ(Work("global.txt"), "currprofile = \"-1\",\r\nnumprofiles = \"0\",\r\n");
  EXPECT_FALSE(WorkHas("user0.txt"));
  const std::string dump = Work("probe.txt");
  EXPECT_NE(dump.find("PCK-teddy_bear-m2.png PCK-teddy_bear|teddy_bear|teddy bear\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("HDN-clock.png HDN-clock|clock|Grandfather clock\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("REQ-BSL-a+old_key REQ-BSL-a+old_key|old_key|old key\n"), std::string::npos) << dump;
  // The log holds nothing but the item classes still to come (at most each
  // item's sprite and tap), each reported as a check and its message.
  const std::string log = Work("log.txt");
  size_t reports = 0, missing = 0;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << log;
    const std::string report = log.substr(at, end - at);
    EXPECT_EQ(report.rfind("ERROR(krCComponentFactory::componentCreate) ", 0), 0u) << report;
    ++reports;
    if (report.find(") No such component.\n") != std::string::npos) ++missing;
    at = end + 2;
  }
  EXPECT_LE(missing, 6u) << log;
  EXPECT_EQ(reports, 2 * missing) << log;
}

TEST_F(HogRun, ProfilesLiveInTheirFilesAcrossRuns) {
  Run("profile create alice\nset user MusicVolume 0.3\nset user MuteAll 1\nprofile create bob\n"
      "profile delete 0\nquit\n");
  EXPECT_FALSE(WorkHas("user0.txt"));
  EXPECT_EQ(Work("global.txt"),
            "currprofile = \"0\",\r\nnumprofiles = \"1\",\r\nprofilefilename0 = \"user1.txt\",\r\n"
            "profilename0 = \"bob\",\r\n");
  const std::string bob = Work("user1.txt");
  EXPECT_NE(bob.find("musicvolume = \"0.3\",\r\n"), std::string::npos) << bob;
  EXPECT_NE(bob.find("muteall = \"1\",\r\n"), std::string::npos) << bob;

  // The next run starts with bob and his options.
  Run("dump keys user\nquit\n");
  const std::string user = Work("probe.txt");
  EXPECT_NE(user.find("musicvolume=0.3\n"), std::string::npos) << user;
  EXPECT_NE(user.find("muteall=1\n"), std::string::npos) << user;
  EXPECT_NE(user.find("currlev=\n"), std::string::npos) << user;

  Run("profile create 4mvhzdk4\nquit\n");
  EXPECT_NE(Work("user0.txt").find("cheat = \"1\",\r\n"), std::string::npos) << Work("user0.txt");
  EXPECT_EQ(Work("log.txt"), "");
}

TEST_F(HogRun, TheCheatNameCanBeTurnedOff) {
  data.Write("appSettings.txt", "cheatProfileName = \"\",\r\n");
  Run("profile create 4mvhzdk4\nquit\n");
  EXPECT_NE(Work("user0.txt").find("cheat = \"0\",\r\n"), std::string::npos) << Work("user0.txt");
}

TEST_F(HogRun, AUserFileNameOutsideTheSavedDataIsRefused) {
  work.Write("global.txt",
             "numprofiles = \"1\",\r\ncurrprofile = \"0\",\r\nprofilename0 = \"eve\",\r\n"
             "profilefilename0 = \"../x.txt\",\r\n");
  Run("dump keys global\nprofile delete 0\nquit\n");
  const std::string dump = Work("probe.txt");
  EXPECT_NE(dump.find("profilefilename0=user0.txt\n"), std::string::npos) << dump;
  EXPECT_NE(Work("log.txt").find("ERROR(krCProfileManager::profileListRepair) Profile 0 names no user file "
                                 "(../x.txt); it uses user0.txt."),
            std::string::npos)
      << Work("log.txt");
  EXPECT_EQ(Work("global.txt"), "currprofile = \"-1\",\r\nnumprofiles = \"0\",\r\n");
}

TEST_F(HogRun, TheBonusCounterHearsCollectionsOnTheGameDispatcher) {
  Run("build Level\nbuild BNS-can Level\nbuild BNS-cup Level\nbuild BNS-rag Level\nbuild BSL-shell Level\n"
      "build BSL-star Level\nadd Level krCBonusEntityCountComponent\n"
      "message hog CollectableEntityCollected BSL-star\nmessage hog CollectableEntityCollected BNS-cup\n"
      "message hog CollectableEntityCollected BNS-rag\ndump node Level\nquit\n");
  const std::string id = std::to_string(IdentifierOf("krCBonusEntityCountComponent"));
  const std::string dump = Work("probe.txt");
  EXPECT_NE(dump.find("," + id + ",2,3,1,2,"), std::string::npos) << dump;
  // Nobody ends the delivery: the counter leaves the message to the others.
  EXPECT_NE(Work("log.txt").find("LOG(hogprobe::action) CollectableEntityCollected handled 0\r\n"),
            std::string::npos);
}

}  // namespace
