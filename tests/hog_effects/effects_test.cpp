// The collection effects a level builds for its items, the two line trails
// and the level's hint flight.
#include <gtest/gtest.h>

#include <cmath>

#include "effects_fixture.h"
#include "krappcore/trails/krCHookedLineTrailComponent.h"
#include "krappcore/trails/krCStraightLineTrailComponent.h"
#include "krhogcore/components/krCCollectionEffectComponents.h"
#include "krhogcore/components/krCCollectionEffectFactory.h"
#include "krhogcore/components/krICollectableComponent.h"

namespace {

using effectstest::EffectsLevel;
using effectstest::Heard;

// Adds two shortcuts to the level fixture: one runs an item through its collection, the other
// flies a bare trail on a plain entity, so a trail can be timed without a level or an item.
struct Effects : EffectsLevel {
  // Takes an item to the point where its effects exist but no time has passed. Activation comes
  // first where it is still due, and the new nodes are parented here because the tests look for
  // them by walking the tree; a Step would parent them too, but would also move the clock. An
  // unknown item fails the test and gives nullptr.
  krICollectableComponent* Collect(const char* name) {
    krICollectableComponent* item = krICollectableComponent::get(Item(name));
    EXPECT_NE(item, nullptr) << name;
    if (!item) return nullptr;
    if (item->isUnactivated()) item->activate();
    item->collectionProcessTrigger();
    krINode::newNodesParent();
    return item;
  }
  // The display holds the entity, so with destroy false the caller has to destroy it. The cast is
  // unchecked: type must name a trail component.
  krCEntity* Trail(const krCUniqueId& type, krPoint from, krPoint to, s32 ms, bool destroy = false) {
    auto* entity = new krCEntity(krStr("trail"));
    appDisplay->childAdd(entity);
    static_cast<krITrailComponent*>(entity->componentAdd(type))->trailStart(from, to, ms, destroy);
    return entity;
  }
};

// Both trails are the framework's: its factory makes them by name.
TEST_F(Effects, AStraightTrailMovesAtConstantSpeedAndStopsOnItsEnd) {
  // Each flight lasts 2000 ms, and steps are the updates in ms that are fed to it. One update of
  // 1000 is half the way, so an end of 100, 50 gives 50, 25.
  const struct {
    std::vector<s32> steps;
    krPoint end, at;
  } rows[] = {
      {{1000}, {100, 50}, {50, 25}},
      {{1000, 1000}, {100, 50}, {100, 50}},
      {{1500, 1500}, {100, 50}, {100, 50}},  // the last update overshoots
      {{1500, 1500, 16}, {100, 50}, {100, 50}},
      {{1000}, {-3, -3}, {-1, -1}},  // -1.5 truncated toward zero
  };
  for (const auto& row : rows) {
    krCEntity* trail = Trail(krNIds::krCStraightLineTrailComponent, {0, 0}, row.end, 2000);
    // Starting the trail already puts the entity on its first point, before any update.
    EXPECT_EQ(trail->posGet().x, 0);
    for (s32 ms : row.steps) trail->update(ms);
    EXPECT_EQ(trail->posGet().x, row.at.x) << row.steps.size() << " " << row.end.x;
    EXPECT_EQ(trail->posGet().y, row.at.y);
    // Every row uses the same entity name, so this trail is removed before the next one is made.
    trail->destroy();
    krINode::flaggedNodesDestroy();
  }
}

TEST_F(Effects, AHookedTrailLoopsAroundItsTargetAndEndsOnIt) {
  // The loop turns one way for a target at x >= 0 and the other below 0.
  auto turn = [](krPoint start, krPoint end) {
    // The expected 15 knots are 2 + 12 + 1. The third and fourth, a and b, are used to tell the
    // direction; a is checked to lie 50 from the target.
    const std::vector<krFloatPoint> knots = krCHookedLineTrailComponent::knotsGet(start, end);
    EXPECT_EQ(knots.size(), 2u + 12u + 1u);
    const krFloatPoint a = knots[2], b = knots[3];
    EXPECT_NEAR(std::hypot(a.x - end.x, a.y - end.y), 50.0f, 0.01f);
    // The cross product of the two arms from the target to a and to b; its sign is the direction
    // of the turn. With arms (50, 0) and (43, 25) it is 50 * 25 - 0 * 43 = 1250, above 0.
    return (a.x - end.x) * (b.y - end.y) - (a.y - end.y) * (b.x - end.x);
  };
  EXPECT_GT(turn({-300, 200}, {40, -20}), 0.0f);
  EXPECT_LT(turn({300, 200}, {-40, -20}), 0.0f);
  // Same start as the line before, so the changed sign comes from the target's x alone; 0 counts
  // with the right side.
  EXPECT_GT(turn({300, 200}, {0, -20}), 0.0f);

  // One target on each side, and one equal to the start, where the flight has no length but must
  // still loop and end properly.
  for (krPoint end : {krPoint(40, -20), krPoint(-40, -20), krPoint(-300, 200)}) {
    krCEntity* trail = Trail(krNIds::krCHookedLineTrailComponent, {-300, 200}, end, 4000, true);
    // Measured as |x| + |y|; the start alone gives 300 + 200 = 500, so the limit of 1000 leaves
    // room for the loop.
    s32 farthest = 0;
    // 249 updates of 16 ms make 3984, one update short of the end.
    for (int i = 0; i < 249; ++i) {
      trail->update(16);
      farthest = std::max(farthest, std::abs(trail->posGet().x) + std::abs(trail->posGet().y));
    }
    EXPECT_LT(farthest, 1000);  // no point of the flight is lost to nowhere
    trail->update(16);          // 4000 ms
    EXPECT_EQ(trail->posGet().x, end.x);
    EXPECT_EQ(trail->posGet().y, end.y);
    krINode::flaggedNodesDestroy();  // destroy-when-done
    EXPECT_EQ(appDisplay->descendantFind(krStr("trail")), nullptr);
  }
}

TEST_F(Effects, AFadeCopyGrowsAndFadesForTwoSeconds) {
  LevelWrite();
  Load();
  Heard heard(krCHogMessageDispatcher::instanceGet(), {"CollectionEffectComplete"});
  // The suffix is the one the other tests search for; the completion message below carries the
  // item's name without it.
  krCEntity* fadeEntity = new krCEntity(krStr("REQ-lamp.pngCollectionEffect"));
  appDisplay->childAdd(fadeEntity);
  auto* fade = Get<krCFadeCollectionEffectComponent>(fadeEntity, krNIds::krCFadeCollectionEffectComponent);
  fade = static_cast<krCFadeCollectionEffectComponent*>(fadeEntity->componentAdd(krNIds::krCFadeCollectionEffectComponent));
  fade->spriteInitialise(Item("REQ-lamp.png"));
  EXPECT_EQ(fade->spriteGet().widthGet(), 8);
  fadeEntity->update(1000);
  EXPECT_FLOAT_EQ(fadeEntity->scaleGet(), 1.125f);
  // The top byte of the colour word is the alpha: half of 255 is 127.5, cut to 127, which is 0x7f.
  EXPECT_EQ(fade->spriteGet().renderDataGet().colourWordGet() >> 24, 0x7fu);  // half alpha
  // 1999 ms in all: one short of the end, so nothing may be heard yet.
  fadeEntity->update(999);
  EXPECT_TRUE(heard.lines.empty());
  fadeEntity->update(1);
  ASSERT_EQ(heard.lines.size(), 1u);
  // The time reads 0 because only Step moves the listener's clock, and here the entity is updated
  // directly.
  EXPECT_EQ(heard.lines[0], "CollectionEffectComplete REQ-lamp.png @0");

  // Without a sprite to copy it says so.
  OutputClear();
  auto* bare = new krCEntity(krStr("bareCollectionEffect"));
  static_cast<krCFadeCollectionEffectComponent*>(bare->componentAdd(krNIds::krCFadeCollectionEffectComponent))
      ->spriteInitialise(bare);
  EXPECT_EQ(OutputCount("Expecting a sprite component to copy."), 1);
  // Never added to the display, so the test deletes it itself.
  delete bare;
}

// A pick-list item: the fade where it was, a trail to its entry and a score
// trail, the list's sound; collected only once all three have ended.
TEST_F(Effects, APickListItemGetsThreeEffectsAndIsCollectedAfterThem) {
  SettingsWrite("sfxCollectHOGList = \"audio/list.wav\",\r\n");
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  Heard heard(krCHogMessageDispatcher::instanceGet(),
              {"CollectionEffectComplete", "scoreCollectionEffectComplete", "CollectableEntityCollected"});
  // Drops what loading printed, so the count below is about the collection alone.
  OutputClear();
  krICollectableComponent* lamp = Collect("REQ-lamp.png");
  // The states run 0 unactivated, 1 active, 2 collecting, 3 collected.
  EXPECT_EQ(lamp->stateGet(), 2u);
  // The stand-in HUD has no pick list.
  EXPECT_EQ(OutputCount("Failed to find an entry for lamp."), 1) << Output();
  krCEntity* subScene = level->entityFind(krStr("SubScene0"));
  // The list is in tree order: the fade inside the sub-scene comes first, then the two flights
  // that hang on the level itself.
  std::vector<krCEntity*> effects = NamedBelow(appDisplay, "CollectionEffect");
  ASSERT_EQ(effects.size(), 3u);
  EXPECT_EQ(effects[0]->parentGet(), subScene);  // the fade beside the item
  EXPECT_NE(effects[0]->componentGet(krNIds::krCFadeCollectionEffectComponent), nullptr);
  EXPECT_EQ(effects[0]->posGet().x, 10);
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(effects[i]->parentGet(), level);
  // The score trail flies from the item to the currency display (40, -100).
  krCEntity* score = nullptr;
  // Picked by its component, so the order of the two flights does not matter.
  for (krCEntity* e : effects)
    if (e->componentGet(krNIds::krCScoreTrailCollectionEffectComponent)) score = e;
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->posGet().x, 10);
  EXPECT_EQ(score->posGet().y, 10);
  Step(1000, &heard);
  // Halfway through 2000 ms: x is 10 + 30 / 2 = 25 and y is 10 - 110 / 2 = -45.
  EXPECT_EQ(score->posGet().x, 25);
  EXPECT_EQ(score->posGet().y, -45);
  // The pick-list trail found no entry and ended at its first update.
  EXPECT_EQ(heard.lines, std::vector<std::string>{"CollectionEffectComplete REQ-lamp.png @1000"});
  Step(999, &heard);
  EXPECT_EQ(heard.lines.size(), 1u);
  Step(1, &heard);  // 2000: the fade ends
  Step(16, &heard);  // the score trail's end is seen in the next update
  // The last effect to end triggers the collected message within the same update, and the score is
  // announced after it.
  ASSERT_EQ(heard.lines.size(), 5u) << testing::PrintToString(heard.lines);
  EXPECT_EQ(heard.lines[0], "CollectionEffectComplete REQ-lamp.png @1000");
  EXPECT_EQ(heard.lines[1], "CollectionEffectComplete REQ-lamp.png @2000");
  EXPECT_EQ(heard.lines[2], "CollectionEffectComplete REQ-lamp.png @2016");
  EXPECT_EQ(heard.lines[3], "CollectableEntityCollected REQ-lamp.png @2016");
  EXPECT_EQ(heard.lines[4], "scoreCollectionEffectComplete 10 @2016");
  EXPECT_EQ(lamp->stateGet(), 3u);
  EXPECT_TRUE(NamedBelow(appDisplay, "CollectionEffect").empty());
}

TEST_F(Effects, EachKindOfItemGetsItsEffectsScoreAndSound) {
  SettingsWrite("sfxCollectTrash = \"audio/trash.wav\",\r\nsfxCollectLostFound = \"audio/lost.wav\",\r\n");
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  const struct {
    const char* item;
    const krCUniqueId* here;   // the effect where the item was
    const krCUniqueId* flight;  // the flight beside the score trail
    s32 score;
    const char* sound;
  } rows[] = {
      {"BNS-cup.png", &krNIds::krCFadeCollectionEffectComponent, &krNIds::krCSpinningCollectionEffectComponent, 20,
       "audio/trash.wav"},
      {"BSL-owl.png", &krNIds::krCFadeCollectionEffectComponent, &krNIds::krCPickListTrailCollectionEffectComponent, 50,
       "audio/lost.wav"},
      {"PCK-clock.png", &krNIds::krCAnimCollectionEffectComponent, &krNIds::krCPickListTrailCollectionEffectComponent, 10,
       "audio/sfx/find.wav"},
      {"PCK-candle.png", &krNIds::krCParticleCollectionEffectComponent,
       &krNIds::krCPickListTrailCollectionEffectComponent, 10, "audio/sfx/find.wav"},
      {"HOT-door.png", &krNIds::krCFadeCollectionEffectComponent, nullptr, 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    EXPECT_EQ(krCCollectionEffectFactory::collectionSoundGet(Item(row.item)), row.sound);
    // A new listener for each row, so the counts below start from zero.
    Heard heard(krCHogMessageDispatcher::instanceGet(),
                {"scoreCollectionEffectComplete", "CollectableEntityCollected"});
    krICollectableComponent* item = Collect(row.item);
    std::vector<krCEntity*> effects = NamedBelow(appDisplay, "CollectionEffect");
    // Three effects are the one in place, the flight and the score trail; an item without a flight
    // has no score trail either.
    ASSERT_EQ(effects.size(), row.flight ? 3u : 1u);
    EXPECT_NE(effects[0]->componentGet(*row.here), nullptr);
    // An item with its own animation or particles gets them instead of the fade, not on top of it.
    // Comparing addresses works because the rows point at the constants themselves.
    if (row.here != &krNIds::krCFadeCollectionEffectComponent) {
      EXPECT_EQ(effects[0]->componentGet(krNIds::krCFadeCollectionEffectComponent), nullptr);
    }
    if (row.flight) {
      EXPECT_NE(effects[1]->componentGet(*row.flight), nullptr);
    }
    if (row.flight == &krNIds::krCSpinningCollectionEffectComponent) {
      // It turns a tenth of a half turn an update, whatever the step.
      Step(5);
      // The angle after a 5 ms update is the base; an update ten times as long must add the same
      // pi / 10, about 0.314 radians.
      const float first = effects[1]->angleGet();
      Step(50);
      EXPECT_NEAR(effects[1]->angleGet() - first, 3.14159265f / 10.0f, 1e-4f);
    }
    // 2240 ms: the 2000 of the longest effects and the further update in which the score trail's
    // end is noticed.
    Steps(140, 16);
    EXPECT_EQ(item->stateGet(), 3u);
    EXPECT_EQ(heard.Count("CollectableEntityCollected"), 1);
    // Count matches the start of a line, so the time at its end plays no part.
    EXPECT_EQ(heard.Count("scoreCollectionEffectComplete " + std::to_string(row.score)), row.flight ? 1 : 0);
    EXPECT_TRUE(NamedBelow(appDisplay, "CollectionEffect").empty());
  }
  (void)level;
}

TEST_F(Effects, WithoutAPlaceAnItemGetsNoEffectAndAFlightWithoutAHudGoesToTheOrigin) {
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  // Outside the scene: nothing where it was, only the flights to the HUD.
  krCEntity* loose = krCHogEntityFactory::instanceGet()->entityConstruct(krStr("PCK-loose.png"));
  // The two are the flight to the pick list and the score trail.
  EXPECT_EQ(krCCollectionEffectFactory::instanceGet()->effectsCreate(loose), 2);
  delete loose;
  // Cleared away so that the search further down can meet only the lamp's score trail.
  for (krCEntity* e : NamedBelow(appDisplay, "CollectionEffect")) e->destroy();
  Step(1);
  // A level without its HUD: the score trail flies to 0,0.
  level->entityFind(krStr("hogGui"))->destroy();
  // Lets the HUD really go, and the currency display inside it, before the lamp looks for its
  // target.
  Step(1);
  Collect("REQ-lamp.png");
  krCEntity* score = nullptr;
  for (krCEntity* e : NamedBelow(appDisplay, "CollectionEffect"))
    if (e->componentGet(krNIds::krCScoreTrailCollectionEffectComponent)) score = e;
  ASSERT_NE(score, nullptr);
  // The whole flight in one update. The trail's end is noticed only in the next one, so the entity
  // is still there to be read.
  Step(2000);
  EXPECT_EQ(score->posGet().x, 0);
  EXPECT_EQ(score->posGet().y, 0);
}

TEST_F(Effects, TheHintFliesFromTheHintButtonOntoTheItem) {
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  // Any value but -1 would do: it shows below that the hint itself resets the entry.
  krCHogUserSavedData::instanceGet()->s32Set(krNText::succesiveHintFreeLevel, 3);
  level->hintEffectCreate(Item("REQ-lamp.png"));
  krINode::newNodesParent();
  krCEntity* hint = level->entityFind(krStr("HintEffect"));
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->parentGet(), level->entityFind(krStr("SubScene0")));
  EXPECT_NE(hint->componentGet(krNIds::krCParticleEmitterComponent), nullptr);
  EXPECT_EQ(hint->posGet().x, -120);  // the hint button
  EXPECT_EQ(hint->posGet().y, 100);
  EXPECT_EQ(krCHogUserSavedData::instanceGet()->s32Get(krNText::succesiveHintFreeLevel), -1);
  // 3984 ms, one update before the flight's end.
  Steps(249, 16);
  ASSERT_NE(level->entityFind(krStr("HintEffect")), nullptr);
  // Only the hint is updated, which brings it to the end of its flight without moving the rest of
  // the scene.
  hint->update(16);  // 4000 ms
  EXPECT_EQ(hint->posGet().x, 10);
  EXPECT_EQ(hint->posGet().y, 10);
  // It rests on the item for three seconds more, then goes.
  Steps(187, 16);  // 6992 ms
  // Comparing with the same pointer also proves that the hint was not replaced by another. 8 ms of
  // its 7000 are left.
  ASSERT_EQ(level->entityFind(krStr("HintEffect")), hint);
  EXPECT_EQ(hint->posGet().x, 10);
  EXPECT_EQ(hint->posGet().y, 10);
  // 7008 ms, past the 4000 of flight and 3000 of rest.
  Step(16);
  EXPECT_EQ(level->entityFind(krStr("HintEffect")), nullptr);

  // No sub-scene shows: no hint.
  level->entityFind(krStr("SubScene0"))->visibleSet(false);
  level->hintEffectCreate(Item("REQ-lamp.png"));
  krINode::newNodesParent();
  // The first hint is known to be gone, so anything found under this name would be a new one.
  EXPECT_EQ(level->entityFind(krStr("HintEffect")), nullptr);
}

}  // namespace
