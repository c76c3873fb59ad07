// Bounded random damage to particle files, read by the particle reader and
// then run by an emitter and drawn: no crash, no hang, no number past its
// type (the sanitizer build checks that part), and whatever was read stays
// inside the bounds the emitters rely on.
#include <cmath>
#include <memory>
#include <random>

#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/particles/krCParticleData.h"
#include "krappcore/particles/krCParticleDataLoader.h"
#include "krappcore/particles/krCParticleEmitter.h"
#include "sprite_fixture.h"
#include "text_mutator.h"

using spritetest::SpriteFramework;

namespace {

const char* const kSeeds[] = {
    "# glows\nimageFileName = particles/dot.png;\nalphaMode = add;\nmaxParticles = 30;\nparticleLifeMs = 1200;\n"
    "emitterLifeMs = 0;\nemitSpeed = 20;\nemitPosXY = 0, 0 rndRangeXY = 24, 6;\n"
    "velocityXY = 0, -40 rndRangeXY = 10, 10;\nscale = 0.6 rndRange = 0.2;\nscaleDelta = -0.4;\n"
    "colourGraph = ffb040c0, ff8020a0, 600, ff401000, 600;\n",
    "imageFileName = particles/dot.png;\nalphaMode = subtract;\nlinkToEmitter = true;\nmaxParticles = 48;\n"
    "particleLifeMs = 700;\nemitterLifeMs = 300;\nemitSpeed = 160;\nprerun = 100;\n"
    "velocityDeltaXY = 1.5, -2.5 rndRangeXY = 3, 4;\nangle = 0 rndRange = 180;\nangleDelta = 90 rndRange = 45;\n"
    "scale = 1.2 rndRange = 0.4;\nscaleDelta = -1.5 rndRange = 0.5;\ncolour = ff7300c8;\n",
    "animFileName = anims/p.xml;\nmaxParticles = 12;\nparticleLifeMs = 0;\nemitSpeed = 8.5;\n"
    "emitPosXY = -3.5, 2 rndRangeXY = 2.9, 1;\ncolourGraph = ffffffff, 00000000, 512, ff00ff00, 0, 12345678, 9;\n"
    "alphaMode = none;\nlinkToEmitter = false;\n",
};

const textfuzz::Mutator& kMutator = textfuzz::ParticleCommands();

class ParticleFuzz : public SpriteFramework {
 protected:
  void SetUp() override {
    SpriteFramework::SetUp();
    Png("particles/dot.png", MakeSolid(4, 4, {255, 255, 255, 255}));
    Png("anims/p.png", MakeSolid(8, 8, {255, 0, 0, 255}));
    RomWrite("anims/p.xml",
             "<sequence><img name=\"p\"/><framelist><f w=\"4\" h=\"4\"/><f x=\"4\" w=\"4\" h=\"4\"/></framelist>"
             "<timeline name=\"main\" frametime=\"30\"><k frame=\"1\"/><k frame=\"2\"/><k jumpto=\"0\"/></timeline>"
             "</sequence>");
  }

  std::unique_ptr<krCParticleData> Read(const std::string& text) const {
    RomWrite("particles/fuzz.txt", text);
    krCParticleDataLoader loader;
    return std::unique_ptr<krCParticleData>(
        loader.particleDataCreateFromFile(krCResourceName(krStr("particles/fuzz.txt"), 0)));
  }

  // What every description promises the emitters that run it.
  static void ExpectInsideBounds(const krCParticleData& data) {
    EXPECT_GE(data.maxParticlesGet(), 0);
    EXPECT_LE(data.maxParticlesGet(), 10000);
    for (s32 ms : {data.particleLifeMsGet(), data.emitterLifeMsGet()}) {
      EXPECT_GE(ms, 0);
      EXPECT_LE(ms, 1000000000);
    }
    EXPECT_GE(data.prerunGet(), 0);
    EXPECT_LE(data.prerunGet(), 60000);
    EXPECT_TRUE(data.emitSpeedGet() >= 0.0f && data.emitSpeedGet() <= 1000000.0f) << data.emitSpeedGet();
    for (float value : {data.emitPosGet().x, data.emitPosGet().y, data.velocityGet().x, data.velocityGet().y,
                        data.accelerationGet().x, data.accelerationGet().y, data.scaleGet(), data.scaleDeltaGet(),
                        data.angleGet(), data.angleDeltaGet()})
      EXPECT_TRUE(std::isfinite(value));
  }
};

TEST_F(ParticleFuzz, TheSeedsAreWholeParticleFiles) {
  for (const char* seed : kSeeds) {
    OutputClear();
    std::unique_ptr<krCParticleData> data = Read(seed);
    EXPECT_EQ(Output(), "");
    EXPECT_GT(data->maxParticlesGet(), 0);
  }
}

TEST_F(ParticleFuzz, DamagedFilesAreReadInsideTheirBoundsAndRun) {
  const textfuzz::Settings settings = textfuzz::SettingsGet(textfuzz::kSuiteRounds, 20261216);
  std::mt19937 random(settings.seed);
  long withParticles = 0;
  for (long round = 0; round < settings.rounds; ++round) {
    std::string text = kSeeds[random() % std::size(kSeeds)];
    for (u32 steps = 1 + random() % 4; steps > 0; --steps) kMutator(text, random);
    textfuzz::KeepInput(settings, text);
    std::unique_ptr<krCParticleData> data = Read(text);
    ExpectInsideBounds(*data);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ":\n" << text;
      break;
    }
    if (data->maxParticlesGet() > 0) ++withParticles;
    if (const krCGraph<krCColour>* graph = data->colourGraphGet())
      for (s32 age : {-1, 0, 299, 600, 1000000000, 2147483647}) graph->valueGet(age);
    // Run by an emitter and drawn, as a level would. The full prerun of a
    // large cache takes seconds, so rounds stay short by running it only for
    // small products of the two.
    krCParticleEmitter emitter(data.get());
    if (s64(data->maxParticlesGet()) * data->prerunGet() <= 4000000) emitter.prerun();
    emitter.posSet(krPoint(static_cast<s32>(random() % 320), static_cast<s32>(random() % 240)));
    for (int frame = 0; frame < 12; ++frame) {
      emitter.update(frame == 5 ? 2147483647 : static_cast<s32>(random() % 100));
      if (frame % 4 == 0) {
        krIRenderer::instanceGet()->batchBegin();
        emitter.render();
        krIRenderer::instanceGet()->batchEnd();
      }
    }
    if (round % 64 == 0) OutputClear();  // the reports of faulty files pile up
  }
  // Most damage still leaves particles to make: the reader was really exercised.
  EXPECT_GT(withParticles, settings.rounds / 4);
}

}  // namespace
