// Particles and emitters on the real runtime in-process: the particle's age,
// motion and colour, the emitter's rate with its carried fraction, the pool's
// limit, lifetimes, prerun steps, linked and unlinked placement and the
// emitter component's settings and reports.
#include <algorithm>
#include <cmath>

#include "krappcore/animation/krCAnimatingSprite.h"
#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/particles/krCParticleData.h"
#include "krappcore/particles/krCParticleDataManager.h"
#include "krappcore/particles/krCParticleEmitter.h"
#include "krappcore/particles/krIParticle.h"
#include "krappcore/render/krCSpriteRenderData.h"
#include "krappcore/render/krIRenderer.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "sprite_fixture.h"

using spritetest::SpriteFramework;

namespace {

class Particles : public SpriteFramework {
 protected:
  void SetUp() override {
    SpriteFramework::SetUp();
    Png("particles/dot.png", MakeSolid(4, 4, {255, 255, 255, 255}));
  }
  krCParticleData* Data(const char* path, const std::string& text) {
    RomWrite(path, text);
    return krCParticleDataManager::instanceGet()->particleDataGet(krCResourceName(krStr(path), 0));
  }
};

TEST_F(Particles, AParticleAgesMovesScalesDownToZeroAndDiesAtItsLife) {
  krCSpriteParticle particle(nullptr, 4, krCColour(1, 1, 1, 1), nullptr);
  EXPECT_FALSE(particle.update(100, 0.1f));  // idle: nothing
  EXPECT_EQ(particle.ageGet(), 0);
  particle.startStateSet({0, 0}, {10, 0}, {0, 100});
  particle.scaleSet(1.0f, -2.0f);
  particle.start(1000);
  EXPECT_FALSE(particle.update(400, 0.4f));
  EXPECT_FLOAT_EQ(particle.positionGet().x, 4.0f);
  EXPECT_FLOAT_EQ(particle.velocityGet().y, 40.0f);  // the velocity from before the step moved it
  EXPECT_FLOAT_EQ(particle.scaleGet(), 0.2f);
  EXPECT_FALSE(particle.update(400, 0.4f));
  EXPECT_FLOAT_EQ(particle.scaleGet(), 0.0f);  // not below
  const krVec2d before = particle.positionGet();
  EXPECT_TRUE(particle.update(200, 0.2f));
  EXPECT_FALSE(particle.isAlive());
  EXPECT_FLOAT_EQ(particle.positionGet().x, before.x);
  krCSpriteParticle forever(nullptr, 4, krCColour(1, 1, 1, 1), nullptr);
  forever.start(0);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(forever.update(1000, 1.0f));
}

TEST_F(Particles, TheColourGraphTintsSpriteParticlesByAgeAndAnimationParticlesReport) {
  krCParticleData* data = Data("particles/grey.txt",
                               "maxParticles = 2;\nparticleLifeMs = 2000;\nimageFileName = particles/dot.png;\n"
                               "colourGraph = ffffffff, 00000000, 1000;\n");
  std::vector<krIParticle*> cache;
  data->particleCacheCreate(cache);
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_EQ(data->particlesStart(cache, 5, krPoint(0, 0), nullptr), 2);
  cache[0]->update(500, 0.5f);
  const auto* sprite = dynamic_cast<krCSpriteParticle*>(cache[0]);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->spriteGet().renderDataGet().colourWordGet(), 0x7f7f7f7fu);
  for (krIParticle* p : cache) delete p;
  EXPECT_EQ(Output(), "");

  RomWrite("anims/p.xml", "<sequence><img name=\"p\"/></sequence>");
  krCParticleData* anim = Data("particles/anim.txt", "maxParticles = 1;\nanimFileName = anims/p.xml;\n"
                                                     "colourGraph = ffffffff, 00000000, 1000;\n");
  krCParticleEmitter emitter(anim);
  emitter.update(1000);  // nothing emitted: emitSpeed 0
  EXPECT_EQ(emitter.particleCountGet(), 0);
  krCParticleData* none = Data("particles/none.txt", "maxParticles = 1;\n");
  krCParticleEmitter empty(none);
  EXPECT_EQ(OutputCount("Expecting either an 'imageFileName' or 'animFileName' for a particle."), 1) << Output();
}

TEST_F(Particles, TheRateCarriesItsFractionAndThePoolLimitsWhatStarts) {
  krCParticleData* slow = Data("particles/slow.txt",
                               "maxParticles = 8;\nemitSpeed = 10;\nimageFileName = particles/dot.png;\n");
  krCParticleEmitter emitter(slow);
  for (int i = 1; i <= 6; ++i) emitter.update(16);
  EXPECT_EQ(emitter.particleCountGet(), 0);
  emitter.update(16);  // 1.12 owed
  EXPECT_EQ(emitter.particleCountGet(), 1);
  EXPECT_NEAR(emitter.accumulatorGet(), 0.12f, 1e-4);
  for (int i = 0; i < 1000; ++i) emitter.update(16);
  EXPECT_EQ(emitter.particleCountGet(), 8);  // life 0: they never die, the pool is spent
  EXPECT_TRUE(emitter.runsForever());

  krCParticleData* fast = Data("particles/fast.txt",
                               "maxParticles = 20;\nemitSpeed = 1000;\nparticleLifeMs = 100;\nemitterLifeMs = 300;\n"
                               "imageFileName = particles/dot.png;\n");
  krCParticleEmitter burst(fast);
  burst.update(50);  // 50 asked, 20 started, the rest dropped
  EXPECT_EQ(burst.particleCountGet(), 20);
  EXPECT_FLOAT_EQ(burst.accumulatorGet(), 0.0f);
  burst.update(100);  // all die; 100 asked, 20 start again
  EXPECT_EQ(burst.particleCountGet(), 20);
  burst.update(150);  // elapsed 300: no more emission
  EXPECT_FALSE(burst.isEmitting());
  EXPECT_EQ(burst.particleCountGet(), 0);
  s32 alive = 0;
  for (const krIParticle* p : burst.particlesGet()) alive += p->isAlive();
  EXPECT_EQ(alive, 0);
}

TEST_F(Particles, PrerunRunsWhole32MsStepsAndTheComponentRunsItInTheScene) {
  krCParticleData* data = Data("particles/pre.txt",
                               "maxParticles = 100;\nemitSpeed = 125;\nprerun = 100;\n"
                               "imageFileName = particles/dot.png;\n");
  krCParticleEmitter emitter(data);
  emitter.prerun();  // 4 steps of 32 ms: 16 particles (0.032 * 125 = 4 a step)
  EXPECT_EQ(emitter.particleCountGet(), 16);

  krINode root(krStr("root"));
  auto* entity = new krCEntity(krStr("e"));
  root.childAdd(entity);
  auto* component = static_cast<krCParticleEmitterComponent*>(entity->componentAdd(krNIds::krCParticleEmitterComponent));
  ASSERT_NE(component, nullptr);
  component->update(16);
  EXPECT_EQ(OutputCount("ERROR(krCParticleEmitterComponent::update) Not initialised."), 1) << Output();
  OutputClear();
  krCVariableTable settings;
  settings.strSet("particleFile", "particles/pre.txt");
  component->initialiseFromVariableTable(settings);
  ASSERT_NE(component->emitterGet(), nullptr);
  // The 1 ms update (0.125 owed), then the prerun's 16.
  EXPECT_EQ(component->emitterGet()->particleCountGet(), 16);
  component->initialise(krCResourceName(krStr("particles/pre.txt"), 0));
  EXPECT_EQ(OutputCount("Already initialised!"), 1);
  component->enabledSet(false);
  const s32 before = component->emitterGet()->particleCountGet();
  component->update(1000);
  EXPECT_EQ(component->emitterGet()->particleCountGet(), before);
}

TEST_F(Particles, LinkedParticlesMoveWithTheEntityUnlinkedOnesStayWhereTheyStarted) {
  for (bool linked : {true, false}) {
    Data("particles/link.txt", std::string("maxParticles = 4;\nemitSpeed = 1000;\nimageFileName = particles/dot.png;\n") +
                                   "linkToEmitter = " + (linked ? "true" : "false") + ";\n");
    krINode root(krStr("root"));
    auto* entity = new krCEntity(krStr("e"));
    root.childAdd(entity);
    auto* component =
        static_cast<krCParticleEmitterComponent*>(entity->componentAdd(krNIds::krCParticleEmitterComponent));
    component->initialise(krCResourceName(krStr("particles/link.txt"), 0));  // its 1 ms starts one
    root.update(1);  // one more at (0, 0)
    entity->posXYSet(100, 0);
    root.update(1);  // one more; the move reaches the emitter with the new matrix
    root.update(1);  // and one at the entity's new place
    krCParticleEmitter& emitter = *component->emitterGet();
    ASSERT_EQ(emitter.particleCountGet(), 4) << linked;
    // Within a frame's batch, as the application renders: the batch keeps
    // the particles' materials until it ends.
    krIRenderer::instanceGet()->batchBegin();
    emitter.render();
    krIRenderer::instanceGet()->batchEnd();
    const auto centre = [&](int i) {
      const auto* sprite = dynamic_cast<const krCSpriteParticle*>(emitter.particlesGet()[size_t(i)]);
      const krFloatPoint* c = sprite->spriteGet().renderDataGet().cornersGet();
      return (c[0].x + c[2].x) / 2;
    };
    // Linked: both under the entity's matrix. Unlinked: the first stays
    // where the entity was when it started.
    EXPECT_FLOAT_EQ(centre(0), linked ? 100.0f : 0.0f) << linked;
    EXPECT_FLOAT_EQ(centre(1), linked ? 100.0f : 0.0f) << linked;
    EXPECT_FLOAT_EQ(centre(2), linked ? 100.0f : 0.0f) << linked;
    EXPECT_FLOAT_EQ(centre(3), 100.0f) << linked;
    krCParticleDataManager::instanceGet()->cacheClear();
  }
}

TEST_F(Particles, TheComponentsEntitySetSpawnsAcrossItsSpriteAndGoesWithIt) {
  Data("particles/area.txt", "maxParticles = 50;\nemitSpeed = 1000;\nimageFileName = particles/dot.png;\n");
  krINode root(krStr("root"));
  auto* entity = new krCEntity(krStr("area"));
  root.childAdd(entity);
  auto* sprite = static_cast<krCSpriteComponent*>(entity->componentAdd(krNIds::krCSpriteComponent));
  sprite->widthSet(100);
  sprite->heightSet(40);
  auto* component = static_cast<krCParticleEmitterComponent*>(entity->componentAdd(krNIds::krCParticleEmitterComponent));
  component->emitterEntitySet();  // no emitter yet: nothing
  component->initialise(krCResourceName(krStr("particles/area.txt"), 0));
  component->emitterEntitySet();
  const s32 before = component->emitterGet()->particleCountGet();  // from the 1 ms update, at the emit position
  root.update(40);
  const krCParticleEmitter& emitter = *component->emitterGet();
  ASSERT_EQ(emitter.particleCountGet(), before + 40);
  // Every later start on the line along the sprite's bottom edge, spread over its width.
  float low = 100, high = -100;
  for (size_t i = size_t(before); i < size_t(before + 40); ++i) {
    const krVec2d at = emitter.particlesGet()[i]->positionGet();
    EXPECT_TRUE(at.x >= -50.0f && at.x < 50.0f) << at.x;
    EXPECT_FLOAT_EQ(at.y, 20.0f);
    low = std::min(low, at.x), high = std::max(high, at.x);
  }
  EXPECT_GT(high - low, 40.0f);
  // The entity, its sprite, the component and the emitter that named it go together.
  root.childRemove(entity);
  delete entity;
  EXPECT_EQ(Output(), "");
}

TEST_F(Particles, AnAnimationParticlePlaysItsOwnAnimationByAgeAndKeepsItsPlaceOnReuse) {
  Picture atlas = MakeSolid(8, 4, {255, 0, 0, 255});
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 4; x < 8; ++x) atlas.texels[y * 8 + x] = {0, 255, 0, 255};
  Png("anims/flash.png", atlas);
  RomWrite("anims/flash.xml",
           "<sequence><img name=\"flash\"/><framelist><f x=\"0\" y=\"0\" w=\"4\" h=\"4\"/>"
           "<f x=\"4\" y=\"0\" w=\"4\" h=\"4\"/></framelist><timeline name=\"main\" frametime=\"100\">"
           "<k frame=\"1\"/><k frame=\"2\"/><k jumpto=\"0\"/></timeline></sequence>");
  krCParticleData* data =
      Data("particles/flash.txt", "maxParticles = 1;\nparticleLifeMs = 250;\nanimFileName = anims/flash.xml;\n");
  std::vector<krIParticle*> cache;
  data->particleCacheCreate(cache);
  ASSERT_EQ(cache.size(), 1u);
  auto* particle = dynamic_cast<krCAnimationParticle*>(cache[0]);
  ASSERT_NE(particle, nullptr);
  ASSERT_EQ(data->particlesStart(cache, 1, krPoint(0, 0), nullptr), 1);
  const s32 first = particle->animatingSpriteGet().frameGet();
  particle->update(100, 0.1f);
  const s32 second = particle->animatingSpriteGet().frameGet();
  EXPECT_NE(second, first);  // its own animation moves on with the particle's age
  particle->update(100, 0.1f);
  EXPECT_EQ(particle->animatingSpriteGet().frameGet(), first);  // and loops
  particle->update(100, 0.1f);  // 300 ms: dead, the animation where it was
  EXPECT_FALSE(particle->isAlive());
  const s32 atDeath = particle->animatingSpriteGet().frameGet();
  ASSERT_EQ(data->particlesStart(cache, 1, krPoint(0, 0), nullptr), 1);
  EXPECT_EQ(particle->animatingSpriteGet().frameGet(), atDeath);  // reuse does not rewind it
  for (krIParticle* p : cache) delete p;
  EXPECT_EQ(Output(), "");
}

}  // namespace
