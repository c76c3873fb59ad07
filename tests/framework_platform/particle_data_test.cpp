// Particle files read into particle descriptions: each command and value
// form, the reports of faulty text (the file is always read to its end), the
// pre-scaled random spreads, the spawn line across a sprite, and the particle
// data manager's cache.
#include <cmath>
#include <functional>

#include "app_fixture.h"
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/particles/krCParticleDataLoader.h"
#include "krappcore/particles/krCParticleDataManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krINode.h"
#include "krcore/src/krNCoreUtils.h"

using apptest::AppFramework;

namespace {

class ParticleData : public AppFramework {
 protected:
  void SetUp() override {
    AppFramework::SetUp();
    // Made before the particle manager and ended after it, so that animations named by
    // animFileName have their manager for as long as particle descriptions are cached.
    krCAnimationDataManager::create();
    krCParticleDataManager::create();
  }
  void TearDown() override {
    krCParticleDataManager::destroy();
    krCAnimationDataManager::destroy();
    AppFramework::TearDown();
  }
  // A description read by a loader of its own from the text.
  std::unique_ptr<krCParticleData> Read(const std::string& text, const std::string& path = "particles/t.txt") {
    // Each call overwrites the file and reads it with a new loader, past the manager's cache, so
    // the same path can serve case after case. The default path is the one the expected reports
    // name.
    RomWrite(path, text);
    krCParticleDataLoader loader;
    return std::unique_ptr<krCParticleData>(loader.particleDataCreateFromFile(krCResourceName(krStr(path), 0)));
  }
};

// The colour word the renderer would get: alpha, blue, green, red bytes.
u32 ColourWord(const krCColour& c) {
  // Cuts the fraction off instead of rounding: 0.5 * 255 = 127.5 becomes 0x7f, which is why
  // half-way colours below read 7f and not 80.
  auto byte = [](float v) { return static_cast<u32>(v * 255.0f) & 0xff; };
  // The files write red first and alpha last, the reverse of this word: "ff000000" in a file is
  // opaque-free red and gives 0x000000ff here.
  return byte(c.alphaGet()) << 24 | byte(c.blueGet()) << 16 | byte(c.greenGet()) << 8 | byte(c.redGet());
}

TEST_F(ParticleData, EachCommandAndFaultyValueReadsToTheEndWithItsReport) {
  // Worked out in double and then cut to float, so that the integer spread compared exactly
  // further down comes from the same float as the loader's.
  const float kHalfPi = static_cast<float>(90.0f * (static_cast<double>(3.1415927f) / 180.0));
  const struct {
    const char* text;
    const char* report;  // "" for none
    std::function<void(const krCParticleData&)> check;
  } cases[] = {
      {"# only a comment\n  \r\n\t# and another", "",
       [](const krCParticleData& d) {
         // A text of comments and blanks leaves the values a description starts with: no
         // particles, scale 1, alpha mode 4, opaque white, and neither graph, image nor animation.
         // Faulty commands below are checked against these same defaults.
         EXPECT_EQ(d.maxParticlesGet(), 0);
         EXPECT_FLOAT_EQ(d.scaleGet(), 1.0f);
         EXPECT_EQ(d.alphaModeGet(), 4);
         EXPECT_EQ(ColourWord(d.colourGet()), 0xffffffffu);
         EXPECT_EQ(d.colourGraphGet(), nullptr);
         EXPECT_FALSE(d.imageGet().has_value());
         EXPECT_EQ(d.animationGet(), nullptr);
       }},
      {"maxParticles = 20;\nemitSpeed = 100;\nparticleLifeMs = 500;\nemitterLifeMs = 1000;\nprerun = 100;\n"
       "linkToEmitter = true;\nvelocityXY = 0, -100;",
       "",
       [](const krCParticleData& d) {
         EXPECT_EQ(d.maxParticlesGet(), 20);
         EXPECT_FLOAT_EQ(d.emitSpeedGet(), 100.0f);
         EXPECT_EQ(d.particleLifeMsGet(), 500);
         EXPECT_EQ(d.emitterLifeMsGet(), 1000);
         EXPECT_EQ(d.prerunGet(), 100);
         EXPECT_TRUE(d.linkToEmitterGet());
         EXPECT_FLOAT_EQ(d.velocityGet().x, 0.0f);
         EXPECT_FLOAT_EQ(d.velocityGet().y, -100.0f);
         // Without rndRangeXY the spread is 0 and the value stays as written.
         EXPECT_EQ(d.velocityRangeGet().x, 0);
       }},
      {"bogus = 5; maxParticles = 3;", "Unknown particle command:bogus in particle file particles/t.txt\n",
       [](const krCParticleData& d) { EXPECT_EQ(d.maxParticlesGet(), 3); }},
      {"= 5; maxParticles = 3;", "Unknown particle command: in particle file particles/t.txt\n",
       [](const krCParticleData& d) { EXPECT_EQ(d.maxParticlesGet(), 3); }},
      {"maxParticles = 7", "Expected to find a ';' at the end of command maxParticles in particle file particles/t.txt\n",
       [](const krCParticleData& d) { EXPECT_EQ(d.maxParticlesGet(), 7); }},
      {"maxParticles 10; prerun = 4;", "Expected to find a '=' after command maxParticles in particle file particles/t.txt\n",
       [](const krCParticleData& d) {
         // After the "1" is taken, the "0" is left as the value and the ";" stands where it
         // should, so the next command reads normally.
         EXPECT_EQ(d.maxParticlesGet(), 0);  // the "1" went in place of the "="
         EXPECT_EQ(d.prerunGet(), 4);
       }},
      {"maxParticles = -5;", "Expected a number value after command maxParticles in particle file particles/t.txt",
       [](const krCParticleData& d) { EXPECT_EQ(d.maxParticlesGet(), 0); }},
      {"emitSpeed = +5;", "Expected a number value after command emitSpeed in particle file particles/t.txt\n",
       [](const krCParticleData& d) { EXPECT_FLOAT_EQ(d.emitSpeedGet(), 0.0f); }},
      {"alphaMode = add ;", "Unknown alphaMode add  in particle file particles/t.txt. Use none, normal, add or subtract.\n",
       [](const krCParticleData& d) { EXPECT_EQ(d.alphaModeGet(), 4); }},
      {"alphaMode = subtract; alphaMode=none;", "", [](const krCParticleData& d) { EXPECT_EQ(d.alphaModeGet(), 0); }},
      {"alphaMode = add;", "", [](const krCParticleData& d) { EXPECT_EQ(d.alphaModeGet(), 2); }},
      {"linkToEmitter = yes;", "Expect a value of 'true' or 'false' for linkToEmitter in particle file particles/t.txt.\n",
       [](const krCParticleData& d) { EXPECT_FALSE(d.linkToEmitterGet()); }},
      {"angle = 90;", "",
       [&](const krCParticleData& d) {
         // Files give angles in degrees, descriptions hold radians: 90 becomes about 1.5708.
         EXPECT_FLOAT_EQ(d.angleGet(), kHalfPi);
         EXPECT_EQ(d.angleRangeGet(), 0);
       }},
      {"angleDelta = 180 rndRange = 90;", "",
       [&](const krCParticleData& d) {
         // A spread is stored ready for use: the base is the value less the spread, here 180 - 90
         // degrees, and the range is twice the spread in steps of 1/1024, which is the spread
         // times 2048. A random step count added to the base then covers value - spread to value +
         // spread.
         EXPECT_FLOAT_EQ(d.angleDeltaGet(), 2 * kHalfPi - kHalfPi);
         // About 1.5708 * 2048 = 3216.99, cut to 3216.
         EXPECT_EQ(d.angleDeltaRangeGet(), static_cast<s32>(kHalfPi * 2048.0f));
       }},
      {"emitPosXY = 0, 0 rndRangeXY = 2.9, 2.9;", "",
       [](const krCParticleData& d) {
         // The spread of an XY pair is cut to whole numbers first: 2.9 becomes 2, so the base is 0
         // - 2 and the range 4096 steps, or 4 units.
         EXPECT_FLOAT_EQ(d.emitPosGet().x, -2.0f);
         EXPECT_FLOAT_EQ(d.emitPosGet().y, -2.0f);
         EXPECT_EQ(d.emitPosRangeGet().x, 2 * 2048);
         EXPECT_EQ(d.emitPosRangeGet().y, 2 * 2048);
       }},
      {"velocityXY = 0, -40 rndRangeXY = 20, 10;\nvelocityDeltaXY=1.5 ,2.5 ;", "",
       [](const krCParticleData& d) {
         // 0 - 20 and -40 - 10: the lowest velocity on each axis.
         EXPECT_FLOAT_EQ(d.velocityGet().x, -20.0f);
         EXPECT_FLOAT_EQ(d.velocityGet().y, -50.0f);
         EXPECT_EQ(d.velocityRangeGet().x, 20 * 2048);
         EXPECT_EQ(d.velocityRangeGet().y, 10 * 2048);
         // velocityDeltaXY is held as the acceleration. The blanks before the "," and the ";" are
         // accepted.
         EXPECT_FLOAT_EQ(d.accelerationGet().x, 1.5f);
         EXPECT_FLOAT_EQ(d.accelerationGet().y, 2.5f);
       }},
      {"velocityXY = 3 4;", "Expected to find a ',' after command velocityXY in particle file particles/t.txt\n",
       [](const krCParticleData& d) {
         EXPECT_FLOAT_EQ(d.velocityGet().x, 3.0f);
         EXPECT_FLOAT_EQ(d.velocityGet().y, 0.0f);  // the "4" went in place of the ","
       }},
      {"scale = 1 rndRange = 0.5; scaleDelta = -0.25 rndRange = 0;", "",
       [](const krCParticleData& d) {
         // A single value's spread keeps its fraction, unlike an XY pair's: 1 - 0.5 is the base
         // and 0.5 * 2048 = 1024 the range.
         EXPECT_FLOAT_EQ(d.scaleGet(), 0.5f);
         EXPECT_EQ(d.scaleRangeGet(), 1024);
         EXPECT_FLOAT_EQ(d.scaleDeltaGet(), -0.25f);
         EXPECT_EQ(d.scaleDeltaRangeGet(), 0);
       }},
      {"colour = 7f7f7f7f;", "", [](const krCParticleData& d) { EXPECT_EQ(ColourWord(d.colourGet()), 0x7f7f7f7fu); }},
      {"colour = ff0000 ;",
       "Expected colour values to be 8 characters long, eg 'ff7300c8' in a colour setting, in particle file "
       "particles/t.txt\n",
       [](const krCParticleData&) {}},
      {"colourGraph = ffffffff, 00000000, 512;", "",
       [](const krCParticleData& d) {
         // A failed ASSERT leaves just this lambda, before the null graph is used; the loop then
         // goes on to the next case.
         ASSERT_NE(d.colourGraphGet(), nullptr);
         // 256 of 512 ms is half-way from ffffffff to 00000000, so each channel is 0.5.
         const krCColour aged = d.colourGraphGet()->valueGet(256);
         EXPECT_FLOAT_EQ(aged.redGet(), 0.5f);
         EXPECT_EQ(ColourWord(aged), 0x7f7f7f7fu);
         EXPECT_EQ(ColourWord(d.colourGraphGet()->valueGet(0)), 0xffffffffu);
         // Past the last key the graph keeps its last colour.
         EXPECT_EQ(ColourWord(d.colourGraphGet()->valueGet(600)), 0u);
       }},
      {"colourGraph = ffffffff, ff000000, 500, ffffff00, 1000; maxParticles = 2;", "",
       [](const krCParticleData& d) {
         ASSERT_NE(d.colourGraphGet(), nullptr);
         // Durations add up: the colours stand at 0, 500 and 500 + 1000 = 1500 ms, so time 500
         // shows ff000000 exactly.
         EXPECT_EQ(ColourWord(d.colourGraphGet()->valueGet(500)), 0x000000ffu);
         EXPECT_EQ(ColourWord(d.colourGraphGet()->valueGet(1500)), 0x00ffffffu);
         // Between ff000000 and ffffff00 red stays ff, green and blue pass 7f, and alpha stays 0.
         EXPECT_EQ(ColourWord(d.colourGraphGet()->valueGet(1000)), 0x007f7fffu);  // halfway between the two
         EXPECT_EQ(d.maxParticlesGet(), 2);
       }},
      {"colourGraph = ffffffff, ff000000;",
       "Expected a ',' between colour values and durations in a colourGraph, in particle file particles/t.txt\n",
       [](const krCParticleData& d) { EXPECT_NE(d.colourGraphGet(), nullptr); }},
      {"imageFileName = particles/Spark.png;\nanimFileName = anims/p.xml;", "",
       [](const krCParticleData& d) {
         ASSERT_TRUE(d.imageGet().has_value());
         // Capitals in the name are folded to lower case. The name runs up to the ";", so a blank
         // before it is kept, as the next case shows.
         EXPECT_EQ(d.imageGet()->pathGet(), "particles/spark.png");
         EXPECT_NE(d.animationGet(), nullptr);  // both: the image wins when particles are made
       }},
      {"imageFileName = particles/spark.png ;", "",
       [](const krCParticleData& d) { EXPECT_EQ(d.imageGet()->pathGet(), "particles/spark.png "); }},
  };
  // The animation has to exist for the animFileName case, which expects no report at all.
  RomWrite("anims/p.xml", "<sequence><img name=\"p\"/></sequence>");
  for (const auto& c : cases) {
    OutputClear();
    std::unique_ptr<krCParticleData> data = Read(c.text);
    SCOPED_TRACE(c.text);
    // A case with a report asks that it come exactly once and lets other reports stand beside it;
    // a case without one asks for silence.
    if (*c.report)
      EXPECT_EQ(OutputCount(c.report), 1) << Output();
    else
      EXPECT_EQ(Output(), "");
    // Used without a null check: even a faulty text has to give a description.
    c.check(*data);
  }
}

// A file of many faults tells the first few and then their count in one
// line, rather than a report for each (a colour graph that runs on with
// 372,000 commas made three reports of each pair of them, 150 MB of log at
// each load); it is still read to its end.
TEST_F(ParticleData, AFileOfManyFaultsTellsAFewAndTheirCount) {
  // The valid maxParticles comes after all the faults in both texts, so reading 3 shows that the
  // loader went on to the end.
  std::string unknown;
  for (int line = 0; line < 10000; ++line) unknown += "bogus = 1;\n";
  const struct {
    std::string text;
    const char* told;  // a report of the first few
    // How many reports the text would cause with no limit: for the commas 372000 / 2 * 3 = 558000.
    s64 faults;
  } cases[] = {
      {"colourGraph = ffffffff, fff080ff, 250" + std::string(372000, ',') + ";\nmaxParticles = 3;",
       "in a colourGraph, in particle file particles/t.txt\n", 372000 / 2 * 3},
      {unknown + "maxParticles = 3;", "Unknown particle command:bogus in particle file particles/t.txt\n", 10000},
  };
  for (const auto& c : cases) {
    OutputClear();
    std::unique_ptr<krCParticleData> data = Read(c.text);
    EXPECT_EQ(data->maxParticlesGet(), 3);
    EXPECT_GE(OutputCount(c.told), 1) << Output();
    // The closing count has no "in particle file" in it, so this counts the single reports alone.
    // Those written and those in the count must add up to the faults.
    EXPECT_LE(OutputCount("in particle file particles/t.txt"), krCFileReports::kTold) << Output().substr(0, 4000);
    // The output is cut in the failure messages, so that a broken limit does not flood the test's
    // own log.
    EXPECT_EQ(OutputCount("ERROR(krCParticleDataLoader::particleDataCreateFromFile) particles/t.txt: " +
                          std::to_string(c.faults - krCFileReports::kTold) +
                          " more reports about this file were not written.\n"),
              1)
        << Output().substr(0, 4000);
    EXPECT_LT(Output().size(), 6000u);
  }
  // A file of a few faults tells each of them, and no count.
  OutputClear();
  // The description is dropped at once, as just the output matters here.
  Read("bogus = 1; maxParticles = 3;");
  EXPECT_EQ(OutputCount("Unknown particle command:bogus"), 1) << Output();
  EXPECT_EQ(OutputCount("more reports about this file"), 0) << Output();
}

// A modder's numbers past what a description can hold: each is reported with
// the command, the file and the value, and brought to its bound, so that no
// spread, key time, particle count or rate runs past 32 bits later on.
TEST_F(ParticleData, NumbersPastTheirBoundsAreReportedAndBroughtToThem) {
  // The reports quote the number as the file has it, then the bound used in its place.
  const struct {
    const char* text;
    const char* report;
    std::function<void(const krCParticleData&)> check;
  } cases[] = {
      {"velocityXY = 0, 0 rndRangeXY = 1, 1265536;",
       "Value 1265536 after command velocityXY in particle file particles/t.txt is outside -1000000 to 1000000; "
       "1e+06 is used.\n",
       [](const krCParticleData& d) {
         EXPECT_EQ(d.velocityRangeGet().x, 2048);
         // 1000000 * 2048 = 2048000000 still fits in 32 signed bits, whose top is 2147483647; the
         // 1265536 of the file would give 2591817728 and overflow.
         EXPECT_EQ(d.velocityRangeGet().y, 1000000 * 2048);
         // The base follows the bounded spread: 0 - 1000000.
         EXPECT_FLOAT_EQ(d.velocityGet().y, -1000000.0f);
       }},
      {"emitPosXY = 0, 0 rndRangeXY = -99999999, 3;",
       "Value -99999999 after command emitPosXY in particle file particles/t.txt is outside -1000000 to 1000000; "
       "-1e+06 is used.\n",
       [](const krCParticleData& d) { EXPECT_EQ(d.emitPosRangeGet().x, -1000000 * 2048); }},
      {"colourGraph = ffffffff, ffffffff, 600, ffffffff, 2147483647;",
       "Duration 2147483647 after time 600 ms in a colourGraph in particle file particles/t.txt ends past 1000000000 "
       "ms; 999999400 is used.\n",
       [](const krCParticleData& d) {
         ASSERT_NE(d.colourGraphGet(), nullptr);
         // 600 + 2147483647 would overflow the key's time. The duration is cut to 1000000000 - 600
         // = 999999400, and the largest time there is then lies past the last key.
         EXPECT_EQ(ColourWord(d.colourGraphGet()->valueGet(2147483647)), 0xffffffffu);
       }},
      {"colourGraph = ffffffff, 00000000, 99999999999;",
       "Value 99999999999 after command colourGraph in particle file particles/t.txt is above 2147483647; "
       "2147483647 is used.\n",
       [](const krCParticleData& d) {
         ASSERT_NE(d.colourGraphGet(), nullptr);
         // Two bounds apply in turn: the number is brought to 2147483647 as it is read, and the
         // graph's end then to 1000000000 ms. So the last colour is reached here and the half-way
         // colour at 500000000.
         EXPECT_EQ(ColourWord(d.colourGraphGet()->valueGet(1000000000)), 0u);
         EXPECT_EQ(ColourWord(d.colourGraphGet()->valueGet(500000000)), 0x7f7f7f7fu);
       }},
      {"scale = 1 rndRange = 5000000;",
       "Value 5000000 after command scale in particle file particles/t.txt is outside -1000000 to 1000000; 1e+06 is "
       "used.\n",
       [](const krCParticleData& d) { EXPECT_EQ(d.scaleRangeGet(), 1000000 * 2048); }},
      {"angle = 1 rndRange = 9999999999999999999999999999999999999999999999;",
       "Value 9999999999999999999999999999999999999999999999 after command angle in particle file particles/t.txt is "
       "outside -1000000 to 1000000; 1e+06 is used.\n",
       [](const krCParticleData& d) { EXPECT_GT(d.angleRangeGet(), 0); }},
      {"maxParticles = 2000000000;",
       "maxParticles 2000000000 in particle file particles/t.txt is above 10000; 10000 is used.\n",
       [](const krCParticleData& d) { EXPECT_EQ(d.maxParticlesGet(), 10000); }},
      {"maxParticles = 10000; prerun = 60000;", "",
       [](const krCParticleData& d) {
         // Both numbers sit exactly on their bounds, which are still allowed and cause no report.
         EXPECT_EQ(d.maxParticlesGet(), 10000);
         EXPECT_EQ(d.prerunGet(), 60000);
       }},
      {"prerun = 2147483647;", "prerun 2147483647 in particle file particles/t.txt is above 60000; 60000 is used.\n",
       [](const krCParticleData& d) { EXPECT_EQ(d.prerunGet(), 60000); }},
      {"particleLifeMs = 4000000000;",
       "Value 4000000000 after command particleLifeMs in particle file particles/t.txt is above 2147483647",
       [](const krCParticleData& d) { EXPECT_EQ(d.particleLifeMsGet(), 1000000000); }},
      {"emitterLifeMs = 1000000001;",
       "emitterLifeMs 1000000001 in particle file particles/t.txt is above 1000000000; 1000000000 is used.\n",
       [](const krCParticleData& d) { EXPECT_EQ(d.emitterLifeMsGet(), 1000000000); }},
      {"emitSpeed = -5;", "emitSpeed -5 in particle file particles/t.txt is below 0; 0 is used.\n",
       [](const krCParticleData& d) { EXPECT_FLOAT_EQ(d.emitSpeedGet(), 0.0f); }},
  };
  for (const auto& c : cases) {
    OutputClear();
    std::unique_ptr<krCParticleData> data = Read(c.text);
    SCOPED_TRACE(c.text);
    if (*c.report)
      EXPECT_EQ(OutputCount(c.report), 1) << Output();
    else
      EXPECT_EQ(Output(), "");
    c.check(*data);
  }
}

TEST_F(ParticleData, AMissingFileGivesTheDefaultsAfterOneReport) {
  krCParticleDataLoader loader;
  // No test file of this name is written. The loader still returns an object, which the caller
  // owns, and not null.
  std::unique_ptr<krCParticleData> data(loader.particleDataCreateFromFile(krCResourceName("particles/none.txt", 0)));
  EXPECT_EQ(OutputCount("File particles/none.txt does not exist."), 1) << Output();
  EXPECT_EQ(data->maxParticlesGet(), 0);
  EXPECT_EQ(data->alphaModeGet(), 4);
}

TEST_F(ParticleData, SpreadsCoverTheirRangeInStepsOfA1024th) {
  std::unique_ptr<krCParticleData> data = Read("emitPosXY = 0, 0 rndRangeXY = 2.9, 2.9; scale = 1 rndRange = 0.5;");
  // A fixed seed makes the same draws in each run, so the limits checked after the loop cannot
  // fail by chance now and then.
  krNCoreUtils::randomSeed(7);
  float lowX = 10, highX = -10, lowScale = 10, highScale = -10;
  for (int i = 0; i < 4000; ++i) {
    const krVec2d offset = krCParticleData::rangeOffsetGet(data->emitPosRangeGet());
    const float x = data->emitPosGet().x + offset.x;
    const float y = data->emitPosGet().y + offset.y;
    // The upper end is left out: the largest offset is 4095 / 1024, just under 4, so x stays below
    // -2 + 4 = 2.
    ASSERT_TRUE(x >= -2.0f && x < 2.0f) << x;
    ASSERT_TRUE(y >= -2.0f && y < 2.0f) << y;
    // An offset times 1024 must be a whole number, since it is a drawn step count divided by 1024.
    ASSERT_FLOAT_EQ(offset.x * 1024.0f, std::floor(offset.x * 1024.0f));
    lowX = std::min(lowX, x), highX = std::max(highX, x);
    const float scale = data->scaleGet() + krCParticleData::rangeOffsetGet(data->scaleRangeGet());
    ASSERT_TRUE(scale >= 0.5f && scale < 1.5f) << scale;
    lowScale = std::min(lowScale, scale), highScale = std::max(highScale, scale);
  }
  // The outer 0.1 at each end is 2.5% of the width of 4, so about 100 of the 4000 draws should
  // land there; a spread that was too narrow would miss it.
  EXPECT_LT(lowX, -1.9f);
  EXPECT_GT(highX, 1.9f);
  EXPECT_LT(lowScale, 0.55f);
  EXPECT_GT(highScale, 1.45f);
  // y is drawn before x; a range of 0 draws nothing.
  krNCoreUtils::randomSeed(11);
  // Takes the first number of the sequence by hand; seeding again replays it, and the offset has
  // to be made of that same number.
  const u32 first = krNCoreUtils::randomRangeGet(4096);
  krNCoreUtils::randomSeed(11);
  EXPECT_FLOAT_EQ(krCParticleData::rangeOffsetGet(krPoint(0, 4096)).y, static_cast<float>(first) / 1024.0f);
  EXPECT_EQ(krCParticleData::rangeOffsetGet(krPoint(0, 0)).x, 0.0f);
}


TEST_F(ParticleData, AStartDrawsItsSpreadsInTheFixedOrderAndFollowsTheEmitterOrNot) {
  // The two ranges of each XY pair differ, so a swap of x and y in the drawing order changes the
  // results.
  std::unique_ptr<krCParticleData> data =
      Read("emitPosXY = 10, 20 rndRangeXY = 1, 2; velocityXY = 0, -100 rndRangeXY = 3, 4;\n"
           "velocityDeltaXY = 5, 6 rndRangeXY = 7, 8; scale = 1 rndRange = 0.5; scaleDelta = 0 rndRange = 0.25;\n"
           "angle = 0 rndRange = 10; angleDelta = 0 rndRange = 20;");
  krNCoreUtils::randomSeed(42);
  std::vector<float> draws;  // the offsets in the order the start must take them
  // The order is emit position, acceleration and velocity, each with y before x, then scale delta,
  // scale, angle delta and angle. The start must draw in this order, as one draw moved shifts the
  // numbers of those after it.
  for (s32 range : {2 * 2048, 1 * 2048, 8 * 2048, 7 * 2048, 4 * 2048, 3 * 2048, data->scaleDeltaRangeGet(),
                    data->scaleRangeGet(), data->angleDeltaRangeGet(), data->angleRangeGet()})
    draws.push_back(static_cast<float>(krNCoreUtils::randomRangeGet(static_cast<u32>(range))) / 1024.0f);
  // Back to the same seed, so that the start gets the very numbers collected in draws.
  krNCoreUtils::randomSeed(42);
  const krParticleStartState state = data->startStateGet(krPoint(100, 200), nullptr);
  // The base 20 - 2, plus the draw, plus the emitter's y of 200: from 218 to just under 222. Only
  // the position takes the emitter's place into account.
  EXPECT_FLOAT_EQ(state.position.y, 20 - 2 + draws[0] + 200);
  EXPECT_FLOAT_EQ(state.position.x, 10 - 1 + draws[1] + 100);
  EXPECT_FLOAT_EQ(state.acceleration.y, 6 - 8 + draws[2]);
  EXPECT_FLOAT_EQ(state.acceleration.x, 5 - 7 + draws[3]);
  EXPECT_FLOAT_EQ(state.velocity.y, -100 - 4 + draws[4]);
  EXPECT_FLOAT_EQ(state.velocity.x, 0 - 3 + draws[5]);
  EXPECT_FLOAT_EQ(state.scaleDelta, data->scaleDeltaGet() + draws[6]);
  EXPECT_FLOAT_EQ(state.scale, data->scaleGet() + draws[7]);
  EXPECT_FLOAT_EQ(state.angleDelta, data->angleDeltaGet() + draws[8]);
  EXPECT_FLOAT_EQ(state.angle, data->angleGet() + draws[9]);

  // Linked particles start relative to the emitter; without spreads nothing is drawn.
  std::unique_ptr<krCParticleData> linked = Read("linkToEmitter = true; emitPosXY = 3, 4;", "particles/l.txt");
  krNCoreUtils::randomSeed(5);
  const krParticleStartState at = linked->startStateGet(krPoint(100, 200), nullptr);
  // The emitter at 100, 200 is left out of a linked particle's position.
  EXPECT_FLOAT_EQ(at.position.x, 3.0f);
  EXPECT_FLOAT_EQ(at.position.y, 4.0f);
  EXPECT_FLOAT_EQ(at.scale, 1.0f);
  // Had the start drawn a number, this one would be the second of the sequence and differ from the
  // first one drawn after seeding again below.
  const u32 next = krNCoreUtils::randomGet();
  krNCoreUtils::randomSeed(5);
  EXPECT_EQ(krNCoreUtils::randomGet(), next);
}

TEST_F(ParticleData, ParticlesSpawnOnALineAcrossTheEntitysSprite) {
  // Entities and the components they add by id need the node lists and the factory, so this test
  // makes both itself.
  krINode::staticVectorsCreate();
  krCComponentFactory::create();
  {
    std::unique_ptr<krCParticleData> data = Read("emitPosXY = 0, 0;");
    krCEntity withSprite(krStr("area"));
    auto* sprite = static_cast<krCSpriteComponent*>(withSprite.componentAdd(krNIds::krCSpriteComponent));
    sprite->widthSet(100);
    sprite->heightSet(40);
    float low = 100, high = -100;
    for (int i = 0; i < 2000; ++i) {
      const krVec2d at = data->entitySpawnPosGet(withSprite);
      // A width of 100 centred on the entity gives the whole numbers -50 to 49; y is fixed at half
      // the height, 40 / 2 = 20.
      ASSERT_TRUE(at.x >= -50.0f && at.x < 50.0f) << at.x;
      ASSERT_EQ(at.x, std::floor(at.x));
      ASSERT_FLOAT_EQ(at.y, 20.0f);
      low = std::min(low, at.x), high = std::max(high, at.x);
    }
    // There are 100 places and 2000 draws, so missing a given end has a chance of about two in a
    // thousand million, even with no seed set in this test.
    EXPECT_EQ(low, -50.0f);
    EXPECT_EQ(high, 49.0f);
    // A start with the emitter's spawn area takes that line, the emitter's place added.
    const krParticleStartState state = data->startStateGet(krPoint(1000, 0), &withSprite);
    // The line's -50 to 49 is moved by the emitter's x of 1000.
    EXPECT_TRUE(state.position.x >= 950.0f && state.position.x < 1050.0f) << state.position.x;
    EXPECT_FLOAT_EQ(state.position.y, 20.0f);
    // Without a sprite: the emit position.
    std::unique_ptr<krCParticleData> offset = Read("emitPosXY = 5, -3;", "particles/o.txt");
    krCEntity bare(krStr("bare"));
    const krVec2d at = offset->entitySpawnPosGet(bare);
    EXPECT_FLOAT_EQ(at.x, 5.0f);
    EXPECT_FLOAT_EQ(at.y, -3.0f);
  }
  // The block above has closed, so the entities and their components are gone before the factory
  // and the node lists they were made with.
  krCComponentFactory::destroy();
  krINode::staticVectorsDestroy();
}

TEST_F(ParticleData, TheManagerReadsAFileOnceUntilItsCacheIsCleared) {
  krCParticleDataManager& manager = *krCParticleDataManager::instanceGet();
  RomWrite("particles/test.txt", "maxParticles = 20;");
  krCParticleData* first = manager.particleDataGet(krCResourceName("particles/test.txt", 0));
  RomWrite("particles/test.txt", "maxParticles = 5;");
  // The file now says 5, but the same object comes back: the manager does not look at the file
  // again while the name is cached.
  EXPECT_EQ(manager.particleDataGet(krCResourceName("particles/test.txt", 0)), first);
  EXPECT_EQ(manager.particleDataGet(krCResourceName("Particles/TEST.txt", 0)), first);  // names fold case
  EXPECT_EQ(first->maxParticlesGet(), 20);
  // A faulty or missing file is cached too: reported on its first request only.
  krCParticleData* missing = manager.particleDataGet(krCResourceName("particles/none.txt", 0));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(manager.particleDataGet(krCResourceName("particles/none.txt", 0)), missing);
  EXPECT_EQ(OutputCount("File particles/none.txt does not exist."), 1) << Output();
  // The pointers first and missing are not used beyond here, because the cache they came from is
  // emptied.
  manager.cacheClear();
  EXPECT_EQ(manager.particleDataGet(krCResourceName("particles/test.txt", 0))->maxParticlesGet(), 5);

  krCParticleDataManager* old = krCParticleDataManager::instanceGet();
  krCParticleDataManager::create();
  EXPECT_EQ(OutputCount("Already created krCParticleDataManager.\n"), 1);
  // The old manager is still alive, so the new one cannot share its address and the comparison
  // holds. Unlike the hardware service's second create, this one leaves the old object to be
  // deleted by hand.
  EXPECT_NE(krCParticleDataManager::instanceGet(), old);
  delete old;
  krCParticleDataManager::destroy();
  // Cleared after the valid destroy, so the two reports counted below come from asking for the
  // instance and from destroying it once more, both with no manager there.
  OutputClear();
  EXPECT_EQ(krCParticleDataManager::instanceGet(), nullptr);
  krCParticleDataManager::destroy();
  EXPECT_EQ(OutputCount("Not created.\n"), 2);
  // TearDown destroys a manager without asking whether there is one.
  krCParticleDataManager::create();  // for the fixture's tear-down
}

// Any mix of the format's pieces is read to its end.
TEST_F(ParticleData, TextsMadeOfTheFormatsPiecesAreAlwaysReadToTheEnd) {
  const char* pieces[] = {"=", ";", ",", " ", "\n", "#", "\"", "-", ".", "7", "rndRange", "rndRangeXY", "ff00ff00",
                          "maxParticles", "emitPosXY", "scale", "angle", "colour", "colourGraph", "alphaMode",
                          "imageFileName", "linkToEmitter", "bogus"};
  // The fixed seed lets a failing round be repeated with the same text.
  krNCoreUtils::randomSeed(2024);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // From 1 to 40 pieces. They are joined with nothing between them, so names can run together
    // into unknown commands and the sevens into longer numbers.
    const u32 count = 1 + krNCoreUtils::randomRangeGet(40);
    for (u32 i = 0; i < count; ++i) text += pieces[krNCoreUtils::randomRangeGet(std::size(pieces))];
    OutputClear();
    std::unique_ptr<krCParticleData> data = Read(text, "particles/mix.txt");
    // A loader that stopped moving forward would show as a test that hangs here, not as a failed
    // check.
    ASSERT_NE(data, nullptr) << text;
  }
}

}  // namespace
