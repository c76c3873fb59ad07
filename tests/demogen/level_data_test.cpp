// The level plan of the demo data, on the game folder the real generator
// makes: the chain of levels, every coordinates line with what it draws,
// the texture pages as the brush manager reads them, the level robots' art
// rule, and the generated benchmark level.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demogen_test_support.h"
#include "generator.h"
#include "level_coords.h"
#include "run_program.h"

namespace fs = std::filesystem;
using namespace demogen_test;
using vkt_test::CoordsLine;
using vkt_test::CoordsParse;
using vkt_test::ReadWholeFile;
using vkt_test::TempFolder;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A file of settings (name = "value", one a line; "--" comment lines), by
// folded name.
std::map<std::string, std::string> Settings(const std::string& text) {
  std::map<std::string, std::string> settings;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find(" = \""), end = line.rfind("\",");
    if (line.rfind("--", 0) == 0 || eq == std::string::npos || end == std::string::npos || end < eq) continue;
    settings[Lower(line.substr(0, eq))] = line.substr(eq + 4, end - eq - 4);
  }
  return settings;
}

// The game folder made once for every test of this file.
class LevelPlan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder("demogen-levels");
    auto r = RunDemogen(kArt, kData, folder_->path / "game");
    ASSERT_EQ(r.status, 0) << r.err;
    game_ = folder_->path / "game";
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // A file of the assembled game: generated, else hand-written.
  static std::string GameFile(const std::string& path) {
    if (fs::is_regular_file(game_ / path)) return ReadWholeFile(game_ / path);
    if (fs::is_regular_file(kData / path)) return ReadWholeFile(kData / path);
    return "";
  }
  static bool GameFileExists(const std::string& path) {
    return fs::is_regular_file(game_ / path) || fs::is_regular_file(kData / path);
  }
  static std::vector<std::string> Levels() {
    std::vector<std::string> levels;
    for (const auto& e : fs::directory_iterator(kData / "scenes"))
      if (e.is_directory()) levels.push_back(e.path().filename().string());
    std::sort(levels.begin(), levels.end());
    return levels;
  }

  static TempFolder* folder_;
  static fs::path game_;
};

TempFolder* LevelPlan::folder_ = nullptr;
fs::path LevelPlan::game_;

}  // namespace

// From the first scene, "ACT1NextLev" leads through every played level: the
// attic hands over to the map ("map->jtd_stars"), whose first visit leads on to
// the stars, then the library, the puzzles and the cellar to the end. The map
// and the benchmark level exist off that chain. Scene names hold no "-";
// puzzles hold "_".
TEST_F(LevelPlan, ChainLeadsFromTheAtticThroughThePlayedLevelsToTheEnd) {
  const std::vector<std::string> chain = {"attic",       "jtd_stars",   "library",   "rot_gears",
                                          "flp_window",  "sld_tiles",   "dif_portraits", "jig_harbour",
                                          "prs_cards",   "ins_cellar",  "end"};
  std::vector<std::string> expected = {"attic",      "jtd_stars",     "library",     "prs_cards", "ins_cellar",
                                       "rot_gears",  "flp_window",    "sld_tiles",   "dif_portraits",
                                       "jig_harbour", "end",          "map",         "benchhog"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Levels(), expected);

  EXPECT_EQ(Settings(ReadWholeFile(kData / "appsettings.txt"))["firstscene"], chain.front());
  std::vector<std::string> walked;
  std::string level = chain.front();
  while (!level.empty() && walked.size() < 20) {
    walked.push_back(level);
    std::string settings = GameFile("scenes/" + level + "/" + level + ".txt");
    ASSERT_FALSE(settings.empty()) << level << " has no settings file";
    level = Settings(settings)["act1nextlev"];
    if (walked.size() == 1) {
      EXPECT_EQ(level, "map->jtd_stars") << "the attic hands over to the map";
    }
    if (level.rfind("map->", 0) == 0) level = level.substr(5);
  }
  EXPECT_EQ(walked, chain);

  for (const std::string& name : Levels()) {
    EXPECT_EQ(name.find('-'), std::string::npos) << name;
    bool puzzle = name.find('_') != std::string::npos;
    bool planPuzzle = name.size() > 4 && name[3] == '_';  // jtd_, prs_, ins_, ...
    EXPECT_EQ(puzzle, planPuzzle) << name;
    EXPECT_TRUE(GameFileExists("scenes/" + name + "/" + name + ".txt")) << name;
    EXPECT_TRUE(GameFileExists("scenes/" + name + "/coords.txt")) << name;
  }
}

// Every coordinates line has what it draws (a page brush or a picture, a
// shared picture for "CMN-", an animation with its image for "ANM-", a
// particle file for "PAR-"); the first line of a level is its main picture
// at the centre; pages read as the brush manager reads them; and every item
// the player taps holds an opaque 48 by 48 square inside the robots' sweep
// band (screen rows 96 to 648) where it stands.
TEST_F(LevelPlan, EveryLineDrawsAndTappedItemsMeetTheSweep) {
  const std::set<std::string> tapped = {"PCK-", "HDN-", "REQ-", "HOT-", "BNS-", "BNSL", "BSL-"};
  std::set<std::string> stringKeys;
  for (const auto& [key, value] : Settings(ReadWholeFile(kData / "strings.txt"))) stringKeys.insert(key);
  int tappedItems = 0;
  for (const std::string& level : Levels()) {
    const std::string folder = "scenes/" + level + "/";
    // Texture pages, numbered from 0 up to the first missing one.
    std::map<std::string, Image> brushes;
    for (int n = 0;; ++n) {
      std::string pagePath = folder + "texturepage" + std::to_string(n) + ".txt";
      if (!GameFileExists(pagePath)) break;
      std::string text = GameFile(pagePath);
      ASSERT_FALSE(text.empty()) << pagePath;
      EXPECT_NE(text.back(), '\n') << pagePath << ": blank last line";
      std::vector<std::string> lines;
      size_t at = 0;
      while (at <= text.size()) {
        size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
      }
      for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
          EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << pagePath << ": a line ends without CR LF";
        }
      ASSERT_EQ(lines[0], folder + "texturepage" + std::to_string(n) + ".png") << pagePath;
      Image page = PngDecode(GameFile(lines[0]));
      ASSERT_GT(page.width, 0) << lines[0];
      for (size_t i = 1; i < lines.size(); ++i) {
        std::string name;
        int x, y, w, h;
        std::replace(lines[i].begin(), lines[i].end(), ',', ' ');
        std::istringstream fields(lines[i]);
        ASSERT_TRUE(fields >> name >> x >> y >> w >> h) << pagePath << ": " << lines[i];
        EXPECT_EQ(name.rfind(folder, 0), 0u) << name << ": a brush name is a full resource path";
        Image cut;
        cut.width = w;
        cut.height = h;
        for (int row = 0; row < h; ++row)
          cut.rgba.insert(cut.rgba.end(), page.rgba.begin() + ((size_t(y) + row) * page.width + x) * 4,
                          page.rgba.begin() + ((size_t(y) + row) * page.width + x + w) * 4);
        brushes[name] = cut;
      }
    }

    std::vector<CoordsLine> entries = CoordsParse(GameFile(folder + "coords.txt"));
    ASSERT_FALSE(entries.empty()) << level;
    EXPECT_EQ(entries[0].name.rfind("Background", 0), 0u) << level << ": the first entity is the main picture";
    EXPECT_EQ(entries[0].x, 0) << level;
    EXPECT_EQ(entries[0].y, 0) << level;
    for (const CoordsLine& e : entries) {
      if (e.name.find("tutorial-") != std::string::npos) continue;  // the tutorial's, not built by the loader
      if (e.name.rfind("TSK-", 0) == 0) continue;                    // a task has no picture of its own
      std::string base = e.name.substr(0, e.name.rfind('.'));
      if (e.name.rfind("PAR-", 0) == 0) {
        EXPECT_TRUE(GameFileExists("particles/" + Lower(base.substr(base.rfind('-') + 1)) + ".txt")) << e.name;
        continue;
      }
      if (e.name.rfind("ANM-", 0) == 0) {
        std::string xml = GameFile(Lower(folder + e.name));
        size_t img = xml.find("<img name=\"");
        ASSERT_NE(img, std::string::npos) << e.name;
        std::string image = xml.substr(img + 11, xml.find('"', img + 11) - img - 11);
        EXPECT_TRUE(GameFileExists(Lower(folder + image + ".png"))) << e.name;
        continue;
      }
      size_t cmn = e.name.find("CMN-");
      std::string path = Lower(cmn != std::string::npos ? "common/" + e.name.substr(cmn + 4) : folder + e.name);
      Image picture = brushes.count(path) ? brushes[path] : PngDecode(GameFile(path));
      ASSERT_GT(picture.width, 0) << level << ": " << e.name << " draws nothing";
      if (!tapped.count(e.name.substr(0, 4))) continue;
      ++tappedItems;
      // The display name is looked up by the base name: no extension, no copy suffix.
      size_t copy = base.rfind("-m");
      if (copy != std::string::npos && copy + 2 < base.size() && base[copy + 2] >= '1' && base[copy + 2] <= '9')
        base = base.substr(0, copy);
      if (level != "benchhog") {
        EXPECT_TRUE(stringKeys.count(Lower(base))) << base << " has no display name";
      }
      // Opaque counts in a table of sums; look for a full 48 square on screen
      // inside the band.
      int w = picture.width, h = picture.height;
      std::vector<int> sum(size_t(w + 1) * (h + 1), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          sum[(y + 1) * (w + 1) + x + 1] = (picture.alpha(x, y) == 255) + sum[y * (w + 1) + x + 1] +
                                           sum[(y + 1) * (w + 1) + x] - sum[y * (w + 1) + x];
      int left = 512 + e.x - w / 2, top = 384 + e.y - h / 2;
      bool found = false;
      for (int y = 0; y + 48 <= h && !found; ++y)
        for (int x = 0; x + 48 <= w && !found; ++x) {
          int screenX = left + x, screenY = top + y;
          if (screenX < 0 || screenX + 48 > 1024 || screenY < 96 || screenY + 48 > 648) continue;
          int opaque = sum[(y + 48) * (w + 1) + x + 48] - sum[y * (w + 1) + x + 48] - sum[(y + 48) * (w + 1) + x] +
                       sum[y * (w + 1) + x];
          found = opaque == 48 * 48;
        }
      EXPECT_TRUE(found) << level << ": " << e.name << " at " << e.x << "," << e.y
                         << " has no opaque 48 square inside the sweep band";
    }
  }
  EXPECT_GT(tappedItems, 100);
}

// The benchmark level: its main picture and a hundred hidden items whose
// places the generator chose, none overlapping another.
TEST_F(LevelPlan, BenchmarkLevelHoldsAHundredHiddenItemsApart) {
  EXPECT_FALSE(fs::exists(kData / "scenes/benchhog/coords.txt")) << "the generator writes it";
  std::vector<CoordsLine> entries = CoordsParse(ReadWholeFile(game_ / "scenes/benchhog/coords.txt"));
  ASSERT_EQ(entries.size(), 101u);
  EXPECT_EQ(entries[0].name, "Background.png");
  std::set<std::string> names;
  for (size_t i = 1; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name.rfind("HDN-", 0), 0u) << entries[i].name;
    EXPECT_TRUE(names.insert(entries[i].name).second) << entries[i].name;
    for (size_t j = 1; j < i; ++j)
      EXPECT_FALSE(std::abs(entries[i].x - entries[j].x) < 56 && std::abs(entries[i].y - entries[j].y) < 56)
          << entries[i].name << " overlaps " << entries[j].name;
  }
}

// The generated-items command refuses what cannot be laid out.
TEST(DemogenChecks, ItemsNeedAPageACoordsFileAndRoom) {
  struct Case {
    const char* name;
    const char* recipe;
    const char* error;
  } cases[] = {
      {"fits", "picture lvl/background.png 4 4\ncoords lvl\ncoord Background.png 0 0\npage lvl 0 256 128\nitems 1 8 HDN-a 56 56 -200 -60 200 60\n", ""},
      {"no page", "coords lvl\nitems 1 4 HDN-a 56 56 -200 -60 200 60\n", "open page"},
      {"no coords", "page lvl 0 256 256\nitems 1 4 HDN-a 56 56 -200 -60 200 60\n", "open coords"},
      {"too small", "coords lvl\npage lvl 0 256 256\nitems 1 4 HDN-a 40 40 -200 -60 200 60\n", "at least 56"},
      {"box too tight", "coords lvl\npage lvl 0 512 512\nitems 1 30 HDN-a 56 56 -100 -60 100 60\n", "do not fit"},
      {"page too small", "coords lvl\npage lvl 0 128 64\nitems 1 4 HDN-a 56 56 -200 -60 200 60\n", "outside its page"},
      {"upper-case folder", "coords Lvl\n", "upper-case"},
  };
  for (const Case& c : cases) {
    TempFolder t("demogen-items");
    fs::create_directories(t.path / "art");
    std::ofstream(t.path / "art/r.txt") << c.recipe;
    demogen::Generator generator(
        demogen::GeneratorOptions{t.path / "art", t.path / "nodata", "/usr/share/fonts/truetype/dejavu", t.path / "out"});
    std::string error;
    try {
      generator.run();
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!*c.error) {
      ASSERT_EQ(error, "") << c.name;
      std::vector<CoordsLine> entries = CoordsParse(generator.outputs().at("lvl/coords.txt"));
      ASSERT_EQ(entries.size(), 9u);
      EXPECT_EQ(entries[8].name, "HDN-a007.png");
      EXPECT_TRUE(generator.outputs().count("lvl/texturepage0.png"));
      EXPECT_FALSE(generator.outputs().count("lvl/hdn-a007.png")) << "the page holds it";
      continue;
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// A level's settings name files that exist (the default HUD included) and a
// next level that has a folder.
TEST(DemogenChecks, LevelSettingsNameWhatExists) {
  struct Case {
    const char* name;
    const char* settings;  // data/scenes/one/one.txt
    bool hud;              // data/gui/hoggui/hoggui.txt present
    const char* error;
  } cases[] = {
      {"good", "-- a level\nmusic = \"a.wav\",\nACT1NextLev = \"map->two\",\n", true, ""},
      {"own hud", "GUI = \"gui/other.txt\",\n", false, ""},
      {"no music", "music = \"b.wav\",\n", true, "music names no file b.wav"},
      {"no ambient", "ambient = \"b.wav\",\n", true, "ambient names no file"},
      {"no default hud", "music = \"a.wav\",\n", false, "GUI names no file gui/hogGui/hogGui.txt"},
      {"no next level", "ACT1NextLev = \"three\",\n", true, "ACT1NextLev names no level three"},
      {"next level outside", "ACT1NextLev = \"../two\",\n", true, "ACT1NextLev names no level"},
  };
  for (const Case& c : cases) {
    TempFolder t("demogen-settings");
    auto write = [&](const std::string& path, const std::string& text) {
      fs::create_directories((t.path / path).parent_path());
      std::ofstream(t.path / path) << text;
    };
    write("art/r.txt", "sound a.wav 8000 10\n");
    write("data/scenes/one/one.txt", c.settings);
    write("data/scenes/two/two.txt", "GUI = \"gui/other.txt\",\n");
    write("data/gui/other.txt", "krCSpriteComponent { }\n");
    if (c.hud) write("data/gui/hoggui/hoggui.txt", "krCSpriteComponent { }\n");
    demogen::Generator generator(
        demogen::GeneratorOptions{t.path / "art", t.path / "data", "/usr/share/fonts/truetype/dejavu", t.path / "out"});
    std::string error;
    try {
      generator.run();
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!*c.error) {
      EXPECT_EQ(error, "") << c.name;
      continue;
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}
