// Materials and render data, sprites and sprite components (settings, point
// and overlap tests), sprite frames and the renderer's runs and jobs.
#include <cmath>

#include "krappcore/components/krCSpriteFrame.h"
#include "krappcore/impl/velmorand/krCTexture.h"
#include "krappcore/render/krCBrush.h"
#include "krappcore/render/krCSprite.h"
#include "krappcore/text/krCTextRenderData.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "sprite_fixture.h"

using spritetest::SpriteFramework;

namespace {

using Sprites = SpriteFramework;

std::shared_ptr<krCBrush> Brush(const char* name, bool hitMap = false) {
  return krCBrushManager::instanceGet()->brushGet(krCResourceName(name, 0), hitMap);
}

TEST_F(Sprites, MaterialsColourWordsAndUVsFromBrushes) {
  Png("alpha.png", MakeSolid(256, 128, {1, 2, 3, 4}));
  Png("plain.png", MakeSolid(16, 16, {1, 2, 3, 255}), false);
  krCSpriteRenderData a, b;
  a.brushSet(Brush("alpha.png"));
  b.brushSet(Brush("plain.png"));
  // A picture written with an alpha channel gets mode 4 and one without gets 0. The mode is part
  // of the material, so changing it alone makes two materials of one picture differ.
  EXPECT_EQ(a.materialGet().alphaModeGet(), 4);
  EXPECT_EQ(b.materialGet().alphaModeGet(), 0);
  EXPECT_TRUE(a.materialGet().differs(b.materialGet()));
  krCSpriteRenderData sameAsA;
  sameAsA.brushSet(Brush("alpha.png"));
  EXPECT_FALSE(a.materialGet().differs(sameAsA.materialGet()));
  sameAsA.alphaModeSet(0);
  EXPECT_TRUE(a.materialGet().differs(sameAsA.materialGet()));
  const krFloatPoint* uv = a.uvsGet();
  // Top left, bottom left, bottom right, top right: the same order as the sprite's corners, so
  // corner i takes texture coordinate i.
  const float expected[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(uv[i].x, expected[2 * i]) << i;
    EXPECT_FLOAT_EQ(uv[i].y, expected[2 * i + 1]) << i;
  }
  // Truncated, and each channel held within 0..255.
  const struct {
    krCColour colour;
    u32 word;
  } colours[] = {{krCColour(1, 1, 1, 1), 0xFFFFFFFFu},
                 {krCColour(1, 0, 0, 0.5f), 0x7F0000FFu},
                 {krCColour(2, -1, 0.5f, 1), 0xFF7F00FFu},
                 {krCColour(0, 1.5f, 0, -0.5f), 0x0000FF00u}};
  // The word is alpha, blue, green, red from the top byte down. For (2, -1, 0.5, 1) red is held at
  // FF, green at 00, and blue 127.5 is cut to 7F, which gives FF7F00FF.
  for (const auto& c : colours) EXPECT_EQ(krColourWordGet(c.colour), c.word) << std::hex << c.word;
}

TEST_F(Sprites, CornersFollowSizeAndTransformAndHitTestsCoverTheRectangle) {
  Png("wide.png", MakeSolid(64, 32, {255, 0, 0, 255}));
  krCSprite sprite;
  sprite.brushSet(Brush("wide.png"));
  // A sprite takes its size from its brush and is centred on its origin, so 64 x 32 reaches from
  // -32 to 32 and from -16 to 16.
  const float corners[8] = {-32, -16, -32, 16, 32, 16, 32, -16};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(sprite.worldCornersGet()[i].x, corners[2 * i]);
    EXPECT_FLOAT_EQ(sprite.worldCornersGet()[i].y, corners[2 * i + 1]);
  }
  krAffineMtx2d moved;
  moved.transformBuild(100, 50, 1, 1, 0);
  sprite.matrixApply(moved);
  sprite.widthSet(10);  // the transform stays in force
  EXPECT_FLOAT_EQ(sprite.renderDataGet().cornersGet()[0].x, 95.0f);
  EXPECT_FLOAT_EQ(sprite.renderDataGet().cornersGet()[0].y, 34.0f);
  sprite.widthSet(64);
  // The point is in the sprite's own space, before the transform: (-32, -16) is hit though the
  // sprite now lies around (100, 50). The left and top edges belong to the rectangle, the right
  // edge does not.
  EXPECT_TRUE(sprite.hitTest(krPoint(-32, -16), false));
  EXPECT_FALSE(sprite.hitTest(krPoint(32, 0), false));
  EXPECT_EQ(Output(), "");
  // Asked per texel without a hit map, the sprite reports it and answers for the rectangle alone.
  EXPECT_TRUE(sprite.hitTest(krPoint(0, 0), true));
  EXPECT_EQ(OutputCount("does not have a hitmap."), 1);
  // No brush: nothing to draw from.
  sprite.brushSet(nullptr);
  EXPECT_EQ(sprite.widthGet(), 0);
  EXPECT_EQ(sprite.renderDataGet().materialGet().textureGet(), nullptr);
  // Rectangles are given as left, right, top, bottom. Two that only touch, as at x = 10, meet in a
  // strip of no width, which counts as empty.
  const struct {
    krRect a, b, out;
    bool empty;
  } rects[] = {{{0, 10, 0, 10}, {5, 20, 5, 20}, {5, 10, 5, 10}, false},
               {{0, 10, 0, 10}, {10, 20, 0, 10}, {10, 10, 0, 10}, true}};
  for (const auto& r : rects) {
    krRect i = r.a.intersectionGet(r.b);
    EXPECT_EQ(i.left, r.out.left);
    EXPECT_EQ(i.right, r.out.right);
    EXPECT_EQ(i.top, r.out.top);
    EXPECT_EQ(i.bottom, r.out.bottom);
    EXPECT_EQ(i.isEmpty(), r.empty);
  }
}

// Hangs a new entity with one sprite component under parent and returns the component; the entity
// is reached through entityGet. It belongs to the scene tree from then on, so a test ends it with
// destroy, not delete.
krCSpriteComponent* SpriteEntity(krINode* parent, const char* name, s32 x, s32 y, const char* image,
                                 const char* hitMap) {
  auto* entity = new krCEntity(krStr(name));
  parent->childAdd(entity);
  entity->posXYSet(x, y);
  auto* sprite = static_cast<krCSpriteComponent*>(entity->componentAdd(krNIds::krCSpriteComponent));
  krCVariableTable settings;
  settings.strSet("image", image);
  settings.strSet("hitMap", hitMap);
  sprite->initialiseFromVariableTable(settings);
  return sprite;
}

TEST_F(Sprites, ComponentsTakeTheirPictureFromSettingsAndHitOnlyOpaqueTexels) {
  // An L of opaque texels in an 8 x 4 picture: the top row and the left column.
  PngOpaqueAt("ell.png", 8, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {0, 1}, {0, 2}, {0, 3}});
  PngOpaqueAt("ell2.png", 8, 4, {{0, 0}});
  auto* parent = new krCEntity(krStr("parent"));
  appDisplay->childAdd(parent);
  parent->scaleSet(2.0f);
  parent->angleSet(float(M_PI / 2));
  krCSpriteComponent* sprite = SpriteEntity(parent, "ell", 0, 0, "ell.png", "true");
  krCSpriteComponent* noMap = SpriteEntity(appDisplay, "nomap", 0, 0, "ell2.png", "True");
  krCSpriteComponent* empty = SpriteEntity(appDisplay, "empty", 0, 0, "", "true");
  Frame();
  EXPECT_TRUE(sprite->brushGet()->hitMapExistsGet());
  EXPECT_FALSE(noMap->brushGet()->hitMapExistsGet());  // only "true" asks for one
  EXPECT_EQ(empty->brushGet(), nullptr);
  EXPECT_EQ(empty->widthGet(), 0);
  // Texel (tx, ty) of the sprite, scaled x2 and turned 90 degrees about the
  // canvas centre (window 160, 120): local (tx - 4, ty - 2) -> world
  // (160 - 2 (ty - 2), 120 + 2 (tx - 4)); half a local unit further from 0,
  // so the conversion back, which truncates, lands on the texel whatever
  // the rounding of the turn.
  auto away = [](s32 l) { return 2 * l + (l > 0) - (l < 0); };
  // Texel (7, 0) is local (3, -2), moved out to 7 and -5 and placed at window (165, 127). Going
  // back, 7 / 2 = 3.5 and -5 / 2 = -2.5 are cut to 3 and -2, the same texel.
  auto world = [&](s32 tx, s32 ty) { return krPoint(160 - away(ty - 2), 120 + away(tx - 4)); };
  for (s32 ty = 0; ty < 4; ++ty)
    for (s32 tx = 0; tx < 8; ++tx) {
      const bool opaque = ty == 0 || tx == 0;
      EXPECT_EQ(sprite->pointHitTest(world(tx, ty), true), opaque) << tx << "," << ty;
    }
  EXPECT_FALSE(sprite->pointHitTest(world(-1, 0), true));  // beside the picture
  // Hiding the parent is enough to hide the sprite below it: texel (0, 0) was hit in the loop
  // above.
  parent->visibleSet(false);
  EXPECT_FALSE(sprite->pointHitTest(world(0, 0), true));  // a hidden entity is never hit
  EXPECT_EQ(Output(), "");
}

TEST_F(Sprites, SpriteEntitiesOverlapPerPixelThroughBothHitMaps) {
  Png("square.png", MakeSolid(10, 10, {0, 255, 0, 255}));
  PngOpaqueAt("corner.png", 10, 10, {{9, 9}});
  // Offset 9 leaves one row or column of overlap and offset 10 none. With b at (9, 9) the single
  // shared texel is b's (0, 0), transparent in corner.png; at (-9, -9) it is b's (9, 9), the
  // opaque one. Without perPixel the overlap of the rectangles is enough.
  const struct {
    s32 bx, by;
    const char* image;
    bool perPixel, hit;
  } cases[] = {{9, 0, "square.png", true, true},   {10, 0, "square.png", true, false},
               {0, 9, "square.png", true, true},   {9, 9, "corner.png", true, false},
               {-9, -9, "corner.png", true, true}, {9, 9, "corner.png", false, true}};
  for (const auto& c : cases) {
    auto* a = SpriteEntity(appDisplay, "a", 0, 0, "square.png", "true");
    auto* b = SpriteEntity(appDisplay, "b", c.bx, c.by, c.image, "true");
    EXPECT_EQ(a->hitTest(*b, c.perPixel), c.hit) << c.bx << "," << c.by << " " << c.image;
    a->entityGet()->destroy();
    b->entityGet()->destroy();
    // Ends the entities flagged by destroy, so that the next case starts without the last pair.
    krINode::flaggedNodesDestroy();
  }
  EXPECT_EQ(Output(), "");
  // Misuse is reported and the test goes on.
  Png("plain.png", MakeSolid(10, 10, {0, 255, 0, 255}));
  auto* a = SpriteEntity(appDisplay, "a", 0, 0, "plain.png", "false");
  auto* b = SpriteEntity(appDisplay, "b", 5, 0, "plain.png", "false");
  b->entityGet()->scaleSet(2.0f);
  EXPECT_TRUE(a->hitTest(*b, false));
  EXPECT_FALSE(a->hitTest(*b, true));
  // Both calls report the scale and still go on; only the per-pixel one needs hit maps, and
  // lacking them it answers false.
  EXPECT_EQ(OutputCount("Sprite entities a and b must have a scale of 1.0f for this hit test."), 2);
  EXPECT_EQ(OutputCount("Sprite entities a and b must have hit maps for this hit test."), 1);
}

TEST_F(Sprites, FramesWithoutABrushAreNeverDrawn) {
  Png("f.png", MakeSolid(4, 4, {0, 0, 0, 255}));
  krAffineMtx2d shift;
  shift.transformBuild(10, 0, 1, 1, 0);
  krCSpriteFrame* none = krCSpriteFrame::create(nullptr, 0.5f, shift);
  krCSpriteFrame* frame = krCSpriteFrame::create(Brush("f.png"), 0.5f, shift);
  EXPECT_FALSE(none->isShown());
  ASSERT_TRUE(frame->isShown());
  EXPECT_EQ(frame->spriteGet().renderDataGet().colourWordGet(), 0x7FFFFFFFu);
  krAffineMtx2d animation;
  animation.transformBuild(0, 5, 1, 1, 0);
  frame->matrixApply(animation);  // the frame's own first, then the animation's
  // The 4 x 4 sprite's top left corner is at (-2, -2); the frame's shift adds 10 to x and the
  // animation 5 to y. The animation's matrix joins the frame's rather than replacing it.
  EXPECT_FLOAT_EQ(frame->spriteGet().worldCornersGet()[0].x, 8.0f);
  EXPECT_FLOAT_EQ(frame->spriteGet().worldCornersGet()[0].y, 3.0f);
  krIRenderer* renderer = krIRenderer::instanceGet();
  renderer->batchBegin();
  none->render();
  frame->render();
  renderer->batchEnd();
  EXPECT_EQ(renderer->spriteCountGet(), 1);
  delete none;
  delete frame;
}

using Batching = SpriteFramework;

TEST_F(Batching, RunsBreakOnMaterialChangesAndJobsOnKindChanges) {
  Png("a.png", MakeSolid(4, 4, {255, 0, 0, 255}));
  Png("b.png", MakeSolid(4, 4, {0, 255, 0, 255}));
  krCSpriteRenderData a1, a2, b, a3, a0;
  for (auto* s : {&a1, &a2, &a3, &a0}) s->brushSet(Brush("a.png"));
  b.brushSet(Brush("b.png"));
  krIRenderer* renderer = krIRenderer::instanceGet();
  renderer->batchBegin();
  // Drawing order is kept: a3 does not join the first run although it shares its material, since b
  // lies between.
  for (auto* s : {&a1, &a2, &b, &a3}) renderer->spriteAddToBatch(*s);
  renderer->batchEnd();
  EXPECT_EQ(renderer->jobCountGet(), 1);
  ASSERT_EQ(renderer->spriteRunCountGet(), 3);
  EXPECT_EQ(renderer->spriteRunSizeGet(0), 2);
  EXPECT_EQ(renderer->spriteRunSizeGet(1), 1);
  EXPECT_EQ(renderer->spriteRunSizeGet(2), 1);
  // Sprite, text, sprite of one material: three jobs and two sprite runs.
  const krCTextRenderData text;  // without a font: batched, drawn as nothing
  renderer->batchBegin();
  renderer->spriteAddToBatch(a1);
  renderer->textAddToBatch(text, nullptr);
  renderer->spriteAddToBatch(a2);
  renderer->batchBegin();  // a second begin keeps the open batch
  renderer->batchEnd();
  // The counts are those of the last batch, not a running total. The text parts a1 from a2, so one
  // material still makes two sprite runs.
  EXPECT_EQ(renderer->jobCountGet(), 3);
  EXPECT_EQ(renderer->spriteRunCountGet(), 2);
  EXPECT_EQ(renderer->textRunCountGet(), 1);
  EXPECT_FALSE(renderer->batchOpen());
}

TEST_F(Batching, ItemsAndRunsBeyondTheCapacitiesAreDroppedWithAReport) {
  // The fixture's renderer exists, so this is reported, but the new one takes its place with
  // capacities of 4 items and 2 runs. The instance has to be fetched after this call.
  krIRenderer::create(4, 2);
  EXPECT_EQ(OutputCount("Already created krIRenderer."), 1);
  OutputClear();
  Png("a.png", MakeSolid(4, 4, {255, 0, 0, 255}));
  Png("b.png", MakeSolid(4, 4, {0, 255, 0, 255}));
  krCSpriteRenderData a, b;
  a.brushSet(Brush("a.png"));
  b.brushSet(Brush("b.png"));
  krIRenderer* renderer = krIRenderer::instanceGet();
  renderer->batchBegin();
  for (auto* s : {&a, &a, &a, &a}) renderer->spriteAddToBatch(*s);
  renderer->batchEnd();
  EXPECT_EQ(renderer->spriteCountGet(), 3);  // capacity - 1
  EXPECT_EQ(OutputCount("No room to batch another sprite. Increase mMaxSprites."), 1);
  OutputClear();
  renderer->batchBegin();
  // a and b fill both runs; the second a needs a third, so it is dropped and 2 sprites remain.
  for (auto* s : {&a, &b, &a}) renderer->spriteAddToBatch(*s);
  renderer->batchEnd();
  EXPECT_EQ(renderer->spriteRunCountGet(), 2);
  EXPECT_EQ(renderer->spriteCountGet(), 2);
  EXPECT_EQ(OutputCount("No room for another sprite run. Increase mMaxMaterialChanges."), 1);
  OutputClear();
  // Three addresses that stand for three fonts; they serve to tell runs apart and must not be read
  // as fonts.
  const int fonts[3] = {};
  const krCTextRenderData text;
  renderer->batchBegin();
  for (int i = 0; i < 3; ++i) renderer->textAddToBatch(text, reinterpret_cast<const krIFont*>(&fonts[i]));
  // The third font found no run free and its item was dropped, so the open run is still that of
  // fonts[1]. This item joins it as the third; the next one exceeds the 3 items allowed.
  renderer->textAddToBatch(text, reinterpret_cast<const krIFont*>(&fonts[1]));
  renderer->textAddToBatch(text, reinterpret_cast<const krIFont*>(&fonts[1]));
  renderer->batchEnd();
  EXPECT_EQ(renderer->textRunCountGet(), 2);
  EXPECT_EQ(renderer->textCountGet(), 3);
  EXPECT_EQ(OutputCount("No room for another text run. Increase mMaxMaterialChanges."), 1);
  EXPECT_EQ(OutputCount("No room to batch another text item. Increase mMaxSprites."), 1);
}

}  // namespace
