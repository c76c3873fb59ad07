/*
 * Checks the demo game generator in two ways. The DemogenProgram tests run the real program,
 * mostly on the real recipes, and inspect the folder it writes: file bytes, decoded pictures,
 * sound samples and the names that settings and data files refer to. The other tests write tiny
 * recipes through a Fixture and run the generator library in process, reading either its outputs
 * or the text of the exception it threw. Each test works in temporary folders of its own, so none
 * depends on another or on their order.
 */
#include <png.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generator.h"
#include "platform/media.h"
#include "demogen_test_support.h"
#include "run_program.h"

namespace fs = std::filesystem;
using namespace demogen_test;
using vkt_test::ReadWholeFile;
using vkt_test::TempFolder;


// The real recipes, run twice into fresh folders: the same bytes, lower-case
// paths only, and the base files with the shape the game expects.
TEST(DemogenProgram, RealRecipesGiveTheSameTreeTwiceWithTheBaseFiles) {
  // Two separate folders keep the second run from finding anything the first one left.
  TempFolder a("demogen-a"), b("demogen-b");
  auto ra = RunDemogen(kArt, kData, a.path / "game");
  auto rb = RunDemogen(kArt, kData, b.path / "game");
  ASSERT_EQ(ra.status, 0) << ra.err;
  ASSERT_EQ(rb.status, 0) << rb.err;
  auto treeA = Tree(a.path / "game"), treeB = Tree(b.path / "game");
  // Equal counts, together with each path of the first tree being found in the second, mean that
  // both hold the same set of paths.
  ASSERT_EQ(treeA.size(), treeB.size());
  for (const auto& [path, bytes] : treeA) {
    ASSERT_TRUE(treeB.count(path)) << path;
    EXPECT_TRUE(treeB[path] == bytes) << path << " differs between runs";
    for (char c : path) EXPECT_FALSE(c >= 'A' && c <= 'Z') << path;
  }

  const char* expected[] = {"audio/sfx/find.wav", "audio/sfx/click.wav", "audio/sfx/sfxcollecthoglist.wav",
                            "audio/sfx/sfxdiffmissedclick.wav", "common/foundmarker.png",
                            "common/notfoundmarker.png", "common/postmarker.png", "inventoryicons/color1c_hit.png",
                            "cursors/software/touchhitmask.png", "gui/maphud/mapstars/gold.png",
                            "gui/maphud/mapstars/silver.png", "gui/maphud/mapstars/bronze.png",
                            "fonts/dejavusans.ttf", "fonts/clarendon.ttf", "gui/common/dialogpanel.png",
                            "gui/common/button.png", "gui/notificationsgui/notificationbackground.png",
                            "gui/misc/caret.png", "cursors/software/default.png", "gui/hoggui/topbar.png"};
  for (const char* path : expected) EXPECT_TRUE(treeA.count(path)) << path;
  // The game's font name is served by the system's DejaVu Serif, copied byte for byte, so this
  // font must be installed where the test runs.
  EXPECT_EQ(treeA["fonts/clarendon.ttf"], ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));

  // find.wav: PCM 16-bit mono, 22050 Hz, 400 ms, and not silent.
  const std::string& wav = treeA["audio/sfx/find.wav"];
  // 44 bytes is the length of a plain WAV header; the fixed offsets below are valid only from that
  // size on.
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(U32At(wav, 24), 22050u);
  EXPECT_EQ(uint8_t(wav[34]), 16);
  // The data size in bytes: 22050 * 400 / 1000 = 8820 samples of two bytes, 17640 in all.
  EXPECT_EQ(U32At(wav, 40), 22050u * 400 / 1000 * 2);
  bool loud = false;
  // Samples follow the header as little-endian pairs. They are joined as unsigned bytes and then
  // cast to int16_t, which brings the sign back; one sample beyond 3000 in either direction is
  // enough.
  for (size_t i = 44; i + 1 < wav.size(); i += 2) loud |= std::abs(int16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8)) > 3000;
  EXPECT_TRUE(loud);

  // Every picture: even sizes; the touch hit mask is an opaque disc with
  // transparent corners.
  for (const auto& [path, bytes] : treeA) {
    if (fs::path(path).extension() != ".png") continue;
    Image img = PngDecode(bytes);
    // Zero is even, so an empty picture would pass the size checks below; it is stopped here.
    ASSERT_GT(img.width, 0) << path;
    EXPECT_EQ(img.width % 2, 0) << path;
    EXPECT_EQ(img.height % 2, 0) << path;
  }
  Image mask = PngDecode(treeA["cursors/software/touchhitmask.png"]);
  EXPECT_EQ(mask.alpha(mask.width / 2, mask.height / 2), 255);
  EXPECT_EQ(mask.alpha(0, 0), 0);
  EXPECT_EQ(mask.alpha(mask.width - 1, mask.height - 1), 0);
}

// A recipe or check error ends the program with a failure and writes nothing.
TEST(DemogenProgram, ABadRecipeFailsAndWritesNothing) {
  TempFolder t("demogen-bad");
  fs::create_directories(t.path / "art");
  // The first picture is valid and the third line is the bad one, so the test also shows that good
  // work done before the error does not reach the disk.
  std::ofstream(t.path / "art/a.txt") << "picture ok.png 4 4\nfill ffffffff\npicture Bad.png 4 4\n";
  auto r = RunDemogen(t.path / "art", t.path / "nodata", t.path / "out");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a.txt:3"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("upper-case"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(t.path / "out"));
}

namespace {

// A small art folder (and optional data folder) for the library.
struct Fixture {
  TempFolder root{"demogen-fixture"};
  void art(const std::string& name, const std::string& text) {
    fs::create_directories(root.path / "art");
    std::ofstream(root.path / "art" / name, std::ios::binary) << text;
  }
  void data(const std::string& path, const std::string& text) {
    fs::create_directories((root.path / "data" / path).parent_path());
    std::ofstream(root.path / "data" / path, std::ios::binary) << text;
  }
  // The error text, or "" when the run passed.
  std::string run(demogen::Generator** keep = nullptr) {
    generator = std::make_unique<demogen::Generator>(
        demogen::GeneratorOptions{root.path / "art", root.path / "data", "/usr/share/fonts/truetype/dejavu",
                                  root.path / "out"});
    // The library reports a bad recipe by throwing, so the message can be compared as plain text
    // and a passing run is the empty string.
    try {
      generator->run();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // Kept after run() because the tests hold a reference to its outputs. Declared after `root`, it
  // is destroyed before the folder is removed.
  std::unique_ptr<demogen::Generator> generator;
};

}  // namespace

TEST(DemogenPages, PageHoldsItsBrushesAndListsThemAsTheLoaderReadsThem) {
  Fixture f;
  f.art("page.txt",
        "picture scenes/lvl/pck-ball.png 40 40\n"
        "disc 20 20 14 3060c0ff\n"
        "picture scenes/lvl/pck-box.png 20 10\n"
        "fill a04020ff\n"
        "page scenes/lvl 0 64 64\n"
        "brush scenes/lvl/pck-ball.png 0 0\n"
        "brush scenes/lvl/pck-box.png 40 0\n");
  ASSERT_EQ(f.run(), "");
  const auto& out = f.generator->outputs();
  // The first line names the page picture, and each further line gives a brush as path, x, y,
  // width, height. Lines are parted by CR LF with none after the last, and the comparison is
  // exact, so a trailing line break would fail it.
  EXPECT_EQ(out.at("scenes/lvl/texturepage0.txt"),
            "scenes/lvl/texturepage0.png\r\nscenes/lvl/pck-ball.png,0,0,40,40\r\nscenes/lvl/pck-box.png,40,0,20,10");
  // The brushes live in the page only.
  EXPECT_FALSE(out.count("scenes/lvl/pck-ball.png"));
  // The ball's brush sits at 0,0, so its own coordinates are also the page's: the disc has its
  // centre at 20,20 and radius 14, which leaves 1,1 clear. The box covers x 40 to 59 and y 0 to 9,
  // so 45,5 is inside it and 45,12 is just below.
  Image page = PngDecode(out.at("scenes/lvl/texturepage0.png"));
  ASSERT_EQ(page.width, 64);
  ASSERT_EQ(page.height, 64);
  EXPECT_EQ(page.alpha(20, 20), 255);  // the ball's centre
  EXPECT_EQ(page.alpha(1, 1), 0);      // its transparent corner
  EXPECT_EQ(page.alpha(45, 5), 255);   // the box
  EXPECT_EQ(page.alpha(45, 12), 0);    // below it, nothing
  EXPECT_TRUE(fs::exists(f.root.path / "out/scenes/lvl/texturepage0.png"));
}

TEST(DemogenPictures, LabelsInkAndDerivedPicturesFollowTheirSource) {
  Fixture f;
  f.art("0.txt", "fonts\n");
  f.art("1.txt",
        "picture t/label.png 64 32\n"
        "label 2 24 20 fonts/dejavusans.ttf 000000ff \"Wq\"\n"
        "picture t/ball.png 32 32\n"
        "disc 16 16 10 ff000080\n"
        "silhouette t/ball_sil.png t/ball.png 00ff00ff\n"
        "hitmask t/ball_hit.png t/ball.png\n");
  ASSERT_EQ(f.run(), "");
  const auto& out = f.generator->outputs();
  Image label = PngDecode(out.at("t/label.png"));
  // Counts the pixels that are more than half opaque. The exact shape depends on the font
  // rendering, so the check asks only for clearly more ink than a blank picture would have.
  int ink = 0;
  for (int y = 0; y < label.height; ++y)
    for (int x = 0; x < label.width; ++x) ink += label.alpha(x, y) > 128;
  EXPECT_GT(ink, 40);
  Image sil = PngDecode(out.at("t/ball_sil.png")), hit = PngDecode(out.at("t/ball_hit.png"));
  // Pixels are four bytes in the order red, green, blue, alpha, row by row: row 16, column 16 of a
  // picture 32 wide starts at byte 2112, and one more is its green.
  EXPECT_EQ(sil.rgba[(16 * 32 + 16) * 4 + 1], 255);  // green where the ball is
  EXPECT_EQ(sil.alpha(16, 16), 0x80);               // with the ball's own alpha
  EXPECT_EQ(hit.alpha(16, 16), 255);                // a hard mask: half opaque counts
  EXPECT_EQ(hit.alpha(0, 0), 0);
}

// Each check that must fail the build, with the words of its message.
TEST(DemogenChecks, BadRecipesAndDataAreRejected) {
  // The sizes are chosen to just break one rule. An 8 wide brush at x = 10 ends at 18 on a page 16
  // wide, and a brush at 6,6 cuts into one that covers 0 to 7. In the coords rows, names are
  // matched in lower case: PCK-key.png is looked for as pck-key.png in the scene's folder, and an
  // ANM- entry is looked for as an .xml animation.
  struct Case {
    const char* name;
    const char* recipe;
    const char* coords;  // data/scenes/lvl/coords.txt, or null
    const char* error;   // part of the message; "" when the run passes
  } cases[] = {
      {"odd picture", "picture a.png 5 4\n", nullptr, "even"},
      {"upper case", "picture Sub/a.png 4 4\n", nullptr, "upper-case"},
      {"dot dot", "picture a/../../b.png 4 4\n", nullptr, "\"..\""},
      {"absolute", "sound /tmp/x.wav 22050 10\n", nullptr, "absolute"},
      {"backslash", "picture a\\b.png 4 4\n", nullptr, "backslash"},
      {"font outside", "font ../../etc/passwd f.ttf\n", nullptr, "plain name"},
      {"made twice", "picture a.png 4 4\npicture a.png 4 4\n", nullptr, "twice"},
      {"brush outside", "picture a.png 8 8\npage p 0 16 16\nbrush a.png 10 0\n", nullptr, "outside"},
      {"brush overlap", "picture a.png 8 8\npicture b.png 8 8\npage p 0 16 16\nbrush a.png 0 0\nbrush b.png 6 6\n",
       nullptr, "overlaps"},
      {"unknown", "paint a.png\n", nullptr, "unknown"},
      {"mp3 rate", "music a.mp3 11025 100 64\n", nullptr, "MP3 rate"},
      {"tone outside a sound", "picture a.png 4 4\ntone 440 0.5 0 10\n", nullptr, "no sound open"},
      {"missing picture", "picture scenes/lvl/bg.png 4 4\n", "bg.png,0,0\nPCK-key.png,10,10\n", "no picture scenes/lvl/pck-key.png"},
      {"drawless prefixes", "picture scenes/lvl/bg.png 4 4\npicture common/star.png 4 4\n",
       "bg.png,0,0\r\nPAR-fire.png,1,1\r\nTSK-find.png,1,1\r\nPCK-CMN-star.png,5,5\r\n", ""},
      {"brush counts", "picture scenes/lvl/pck-a.png 4 4\npage scenes/lvl 0 8 8\nbrush scenes/lvl/pck-a.png 0 0\n",
       "PCK-a.png,0,0\n", ""},
      {"animation", "picture x.png 4 4\n", "ANM-bird.png,3,3\n", "no animation scenes/lvl/anm-bird.xml"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so no recipe, data or output folder is carried over from the
    // case before.
    Fixture f;
    f.art("r.txt", c.recipe);
    if (c.coords) f.data("scenes/lvl/coords.txt", c.coords);
    std::string error = f.run();
    // Cases with no error text must pass. They show that PAR- and TSK- entries need no picture,
    // that PCK-CMN-star.png is met by common/star.png, and that a picture which went into a page
    // as a brush still counts as present.
    if (!*c.error) {
      EXPECT_EQ(error, "") << c.name;
      continue;
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    // Even recipes whose earlier commands were fine must leave no output folder behind.
    EXPECT_FALSE(fs::exists(f.root.path / "out")) << c.name;
  }
}

// The settings name only files the generator makes or data holds, and each
// keyed sound of the game is a sound of its own.
TEST(DemogenProgram, SettingsNameFilesThatExistAndEachKeyedSoundIsItsOwn) {
  TempFolder t("demogen-settings");
  auto r = RunDemogen(kArt, kData, t.path / "game");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = ReadWholeFile(kData / "appsettings.txt");
  // Lookups below use operator[], which gives an empty string for a name that is absent, so a
  // missing setting fails its comparison instead of throwing.
  std::map<std::string, std::string> settings;  // folded name -> value
  size_t at = 0;
  // Each search starts just behind a line break, so a setting is taken from the start of its line.
  while ((at = text.find('\n', at)) != std::string::npos) {
    ++at;
    size_t eq = text.find(" = \"", at), end = text.find("\",", at);
    if (eq == std::string::npos || end == std::string::npos || eq > end) continue;
    std::string name = text.substr(at, eq - at);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes beyond ASCII can be where char is signed.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The 4 steps over the space, equals sign, space and opening quote: appCanvasW = "1024", is
    // stored as appcanvasw with the value 1024.
    settings[name] = text.substr(eq + 4, end - eq - 4);
  }
  EXPECT_EQ(settings["appcanvasw"], "1024");
  EXPECT_EQ(settings["appcanvash"], "768");
  EXPECT_EQ(settings["firstscene"], "attic");
  EXPECT_EQ(settings["autotest"], "none");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(settings["highname" + std::to_string(i)].empty()) << i;
    EXPECT_GE(std::atoi(settings["highscore" + std::to_string(i)].c_str()), 0) << i;
  }
  std::set<std::string> sounds;
  int keyed = 0;
  for (const auto& [name, value] : settings) {
    // A slash in the value is what marks it as a file path; other values such as numbers and scene
    // names are passed over.
    bool isFile = value.find('/') != std::string::npos;
    if (!isFile) continue;
    EXPECT_TRUE(fs::exists(t.path / "game" / value) || fs::exists(kData / value)) << name << " names " << value;
    if (name.rfind("sfx", 0) == 0) {
      ++keyed;
      // insert() reports false for a value already in the set, which is how two settings that name
      // the same sound are caught.
      EXPECT_TRUE(sounds.insert(value).second) << value << " is shared";
      EXPECT_NE(value, "audio/sfx/find.wav") << name;
    }
  }
  // An exact count, so adding or removing a file-valued setting whose name starts with sfx means
  // changing this number too.
  EXPECT_EQ(keyed, 15);
}

// The music decodes through the platform's media decoder (the one the
// runtime's playback uses) to its recipe length, and is not silent.
TEST(DemogenProgram, MusicDecodesToItsRecipeLength) {
  TempFolder t("demogen-music");
  auto r = RunDemogen(kArt, kData, t.path / "game");
  ASSERT_EQ(r.status, 0) << r.err;
  struct Piece {
    const char* path;
    int ms;
  } pieces[] = {{"audio/music/mainmenumusic.mp3", 16000}, {"audio/music/levelloop.mp3", 12000}};
  for (const Piece& p : pieces) {
    std::string file = (t.path / "game" / p.path).string();
    // Opened as one channel at 44100 Hz, so a frame is a single sample and the buffer of 4096
    // values holds the 4096 frames asked for. With two channels it would have to be twice as
    // large.
    vkt::platform::MediaSource* source = vkt::platform::MediaOpenFile(file.c_str(), 44100, 1);
    ASSERT_NE(source, nullptr) << p.path;
    std::vector<int16_t> buffer(4096);
    int64_t frames = 0;
    int peak = 0;
    // A read of zero frames is the end of the music and ends the loop.
    while (int n = vkt::platform::MediaRead(source, buffer.data(), 4096)) {
      frames += n;
      for (int i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(buffer[i])));
    }
    vkt::platform::MediaClose(source);
    // The encoder pads to whole frames of 1152 samples and adds its delay.
    EXPECT_GE(frames, int64_t(p.ms) * 44100 / 1000) << p.path;
    // For the 16000 ms piece the bounds are 705600 and 705600 + 3456 = 709056 frames; for the
    // 12000 ms piece they are 529200 and 532656.
    EXPECT_LE(frames, int64_t(p.ms) * 44100 / 1000 + 3 * 1152) << p.path;
    EXPECT_GT(peak, 3000) << p.path;
  }
}

namespace {
// The value of a "name = value;" command of a particle file, or "".
std::string ParticleValue(const std::string& text, const std::string& name) {
  // The leading line break ties the match to the start of a line, so a longer name that merely
  // ends in this one is not taken. Callers put a line break before the text so that its first line
  // can match as well.
  size_t at = text.find("\n" + name + " = ");
  if (at == std::string::npos) return "";
  // The 4 is the line break plus the three characters of " = ", which leaves `at` on the first
  // character of the value.
  at += name.size() + 4;
  return text.substr(at, text.find(';', at) - at);
}
}  // namespace

// Hand-written data that names generated files: the splash screen's pictures
// (with their recipe colour at the centre) and the particle images; every
// particle effect of the base set ends by itself.
TEST(DemogenProgram, DataNamesGeneratedFilesAndParticlesAreFinite) {
  TempFolder t("demogen-refs");
  auto r = RunDemogen(kArt, kData, t.path / "game");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string splash = ReadWholeFile(kData / "gui/splashscreen/splashscreen.txt");
  struct Screen {
    const char* setting;
    const char* path;
    uint8_t r, g, b;
  } screens[] = {{"screen0", "gui/splashscreen/splash0.png", 0x2a, 0x6f, 0xdb},
                 {"screen1", "gui/splashscreen/splash1.png", 0xe0, 0xa0, 0x30}};
  for (const Screen& s : screens) {
    EXPECT_NE(splash.find(std::string(s.setting) + " = \"" + s.path + "\""), std::string::npos) << s.setting;
    Image img = PngDecode(ReadWholeFile(t.path / "game" / s.path));
    ASSERT_EQ(img.width, 1024) << s.path;
    ASSERT_EQ(img.height, 768) << s.path;
    // The centre pixel is row 384, column 512 of a 1024 wide picture with four bytes each; size_t
    // keeps the arithmetic in the vector's own index type.
    const uint8_t* centre = &img.rgba[(size_t(384) * 1024 + 512) * 4];
    EXPECT_EQ(centre[0], s.r);
    EXPECT_EQ(centre[1], s.g);
    EXPECT_EQ(centre[2], s.b);
    EXPECT_EQ(centre[3], 255);
  }
  const char* effects[] = {"phint", "subscene", "ppicklistcollecttrail", "pscorecollecttrail",
                           "pminigamecollecteffect"};
  for (const char* effect : effects) {
    std::string text = "\n" + ReadWholeFile(kData / "particles" / (std::string(effect) + ".txt"));
    std::string image = ParticleValue(text, "imageFileName");
    EXPECT_TRUE(fs::exists(t.path / "game" / image)) << effect << " names " << image;
    // atoi gives 0 for an empty string, so a lifetime that is missing fails here just like one
    // that is zero or negative.
    EXPECT_GT(std::atoi(ParticleValue(text, "emitterLifeMs").c_str()), 0) << effect;
    EXPECT_GT(std::atoi(ParticleValue(text, "particleLifeMs").c_str()), 0) << effect;
  }
}
