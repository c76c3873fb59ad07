// The map of the generated game folder in the real host, after a run that
// played the attic (its bonus feather found, its owl silhouette not): which
// buttons and markers it shows, the pulsing glow of the next scene, the
// attic's silver medal, no play time, the pop-ups its buttons ask for, the
// reveal-all pointer, and the developer's "s" with an override.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// The attic's medal place (MASK-attic-p at -244, -168): a point of the
// medal's outer ring, clear of its inner disc and number.
constexpr int kMedalX = 512 - 244 + 8, kMedalY = 384 - 168 - 8;

struct MapRun : GameFolderRun {
  // The attic played: the feather counted, the owl not; its state stored.
  void AtticPlayed() {
    ProgramResult r = Run(
        "profile create tester\nscene attic\nwait ms 1200\n"
        "message hog CollectableEntityCollected BNS-feather.png\nfadeout 100\nwait ms 600\nquit\n");
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err << log;
  }
  // "<name>" -> "<visible> <colour>" and the rest of its dump line.
  std::string Sprite(const std::string& name, size_t nth = 0) const {
    size_t seen = 0;
    for (const std::string& line : Dumped(dump, "sprite"))
      if (line.rfind(name + " ", 0) == 0 && seen++ == nth) return line.substr(name.size() + 1);
    return "missing";
  }
  static int Alpha(const std::string& sprite) { return static_cast<int>(std::stoul(sprite.substr(2, 8), nullptr, 16) >> 24); }
};

TEST_F(MapRun, VisitedAndNextScenesShowTheNextGlowsTheAtticHasSilverAndTimeStandsStill) {
  AtticPlayed();
  ProgramResult r = Run(
      "set user mapLev library\nscene map\nwait ms 1200\ndump key user time\n"
      "dump sprite NAV-attic.png\ndump sprite NAV-library.png\ndump sprite NAV-end.png\n"
      "dump sprite MASK-attic-r.png\ndump sprite MASK-library-r.png\ndump sprite MASK-end-r.png\n"
      "dump sprite MASK-attic-g.png\ndump sprite MASK-library-p.png\ndump key user LevDat:map\n"
      "dump sprite MASK-library-g.png\nwait frames 4\ndump sprite MASK-library-g.png\n"
      "wait frames 4\ndump sprite MASK-library-g.png\nwait frames 4\ndump sprite MASK-library-g.png\n"
      "read map.rgba\n"
      "pointer down 512 444\npointer up 512 444\nwait frames 2\ndump tree GUIMapSceneInfo\n"
      "press GUIMapSceneInfoBackButton\nwait frames 2\n"
      "pointer down 212 264\npointer up 212 264\nwait frames 2\ndump tree ScenePopup\n"
      "wait ms 1000\nfadeout 100\nwait ms 600\ndump key user time\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  // Visited (the attic) and next (the library): shown and enabled; the end neither.
  EXPECT_EQ(Sprite("NAV-attic.png").substr(0, 2), "1 ") << dump;
  EXPECT_NE(Sprite("NAV-attic.png").find(" navigate 1 attic"), std::string::npos) << dump;
  EXPECT_NE(Sprite("NAV-library.png").find(" navigate 1 library"), std::string::npos) << dump;
  EXPECT_EQ(Sprite("NAV-library.png").substr(0, 2), "1 ") << dump;
  EXPECT_EQ(Sprite("NAV-end.png").substr(0, 2), "0 ") << dump;
  EXPECT_NE(Sprite("NAV-end.png").find(" navigate 0 end"), std::string::npos) << dump;
  // Markers: the attic's trail; no trail or medal of unvisited scenes (the
  // library is next, not visited), no glow but the next one's.
  EXPECT_EQ(Sprite("MASK-attic-r.png").substr(0, 2), "1 ") << dump;
  EXPECT_EQ(Sprite("MASK-library-r.png").substr(0, 2), "0 ") << dump;
  EXPECT_EQ(Sprite("MASK-end-r.png").substr(0, 2), "0 ") << dump;
  EXPECT_EQ(Sprite("MASK-attic-g.png").substr(0, 2), "0 ") << dump;
  EXPECT_EQ(Sprite("MASK-library-p.png").substr(0, 2), "0 ") << dump;
  // The map's own state is used once: emptied after the load.
  EXPECT_NE(dump.find("LevDat:map=\n"), std::string::npos) << dump;
  // The glow pulses between half and full alpha.
  std::vector<int> alphas;
  for (size_t i = 0; i < 4; ++i) {
    const std::string glow = Sprite("MASK-library-g.png", i);
    ASSERT_EQ(glow.substr(0, 2), "1 ") << dump;
    alphas.push_back(Alpha(glow));
  }
  for (int alpha : alphas) {
    EXPECT_GE(alpha, 127) << dump;
    EXPECT_LE(alpha, 255) << dump;
  }
  EXPECT_FALSE(alphas[0] == alphas[1] && alphas[1] == alphas[2] && alphas[2] == alphas[3]) << dump;
  // The feather found, the owl not: silver on the attic's medal place.
  const Frame map = Read("map.rgba");
  EXPECT_TRUE(Near(map.At(kMedalX, kMedalY), 0xa8b0b8ffu)) << std::hex << map.At(kMedalX, kMedalY);
  // The next scene's button opens the first-visit pop-up, a visited one the
  // scene pop-up.
  EXPECT_NE(dump.find("tree   GUIMapContinueButton\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("tree   ScenePopupGoButton\n"), std::string::npos) << dump;
  EXPECT_EQ(log.find("could not be built"), std::string::npos) << log;
  // Time on the map is no play time.
  std::vector<std::string> timeLines;
  for (const std::string& line : LinesOf(dump))
    if (line.rfind("time=", 0) == 0) timeLines.push_back(line);
  ASSERT_EQ(timeLines.size(), 2u) << dump;
  EXPECT_EQ(timeLines[0], timeLines[1]) << dump;
}

TEST_F(MapRun, RevealAllShowsEveryButtonAndNoMedal) {
  AtticPlayed();
  ProgramResult r = Run(
      "set user mapLev revealAll\nscene map\nwait ms 1200\n"
      "dump sprite NAV-attic.png\ndump sprite NAV-library.png\ndump sprite NAV-end.png\n"
      "dump sprite MASK-library-p.png\nread reveal.rgba\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  for (const char* button : {"NAV-attic.png", "NAV-library.png", "NAV-end.png"})
    EXPECT_NE(Sprite(button).find(" navigate 1 "), std::string::npos) << button << "\n" << dump;
  EXPECT_EQ(Sprite("NAV-end.png").substr(0, 2), "1 ") << dump;
  EXPECT_EQ(Sprite("MASK-library-p.png").substr(0, 2), "1 ") << dump;
  // The attic's medal place keeps its own picture.
  const Frame reveal = Read("reveal.rgba");
  EXPECT_TRUE(Near(reveal.At(kMedalX, kMedalY), 0x8a7050ffu)) << std::hex << reveal.At(kMedalX, kMedalY);
}

TEST_F(MapRun, TheDevelopersKeyGoesToTheOverriddenSceneOrOnlyClearsNoMoreLevels) {
  std::ofstream(data.path / "scenes" / "map" / "map.txt", std::ios::app) << "libraryOverride = \"ins_cellar\",\r\n";
  ProgramResult r = Run(
      "profile create tester\nset user cheat 1\nset user mapLev library\nscene map\nwait ms 1200\n"
      "char s\nwait ms 1200\ndump key user mapLev\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  std::vector<std::string> built = Dumped(dump, "built");
  ASSERT_EQ(built.size(), 2u) << dump;
  EXPECT_EQ(built[0].rfind("map ", 0), 0u) << dump;
  EXPECT_EQ(built[1].rfind("ins_cellar ", 0), 0u) << dump;
  EXPECT_NE(dump.find("mapLev=\n"), std::string::npos) << dump;

  r = Run("set user mapLev noMoreLevels\nscene map\nwait ms 1200\nchar s\nwait ms 1200\ndump key user mapLev\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  built = Dumped(dump, "built");
  ASSERT_EQ(built.size(), 1u) << dump;
  EXPECT_EQ(built[0].rfind("map ", 0), 0u) << dump;
  EXPECT_NE(dump.find("mapLev=\n"), std::string::npos) << dump;
}

}  // namespace
