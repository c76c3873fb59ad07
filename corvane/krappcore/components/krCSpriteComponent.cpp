/*
 * Gives an entity a picture and answers hit questions about it. The settings name a brush, which
 * goes to the sprite and is placed by the entity's matrix; later moves arrive through matrixApply.
 * A world point is brought into the entity's space and handed to the sprite. Two sprite entities
 * are compared by rectangles made from their positions and their brushes' hit sizes and then, on
 * request, texel by texel through both hit maps.
 */
#include "krappcore/components/krCSpriteComponent.h"

#include "krappcore/render/krCBrush.h"
#include "krappcore/render/krCBrushManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"

void krCSpriteComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  const krStr image = table.strGet("image");
  if (image.empty()) return;
  const bool hitMap = table.strGet("hitMap") == "true";  // exactly: "True" or "1" ask for none
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  if (!brushes) return;
  brushSet(brushes->brushGet(krCResourceName(image, 0), hitMap));
}

void krCSpriteComponent::matrixApply() {
  if (krCEntity* entity = entityGet()) mSprite.matrixApply(entity->matrixGet());
}

void krCSpriteComponent::brushSet(const std::shared_ptr<krCBrush>& brush) {
  mSprite.brushSet(brush);
  matrixApply();
}

bool krCSpriteComponent::pointHitTest(const krPoint& world, bool hitMapRequired) {
  krCEntity* entity = entityGet();
  if (!entity || !entity->isVisible()) return false;
  krPoint local(0, 0);
  if (!entity->posWorldToLocal(world, local)) return false;
  return mSprite.hitTest(local, hitMapRequired);
}

namespace {
// The rectangle is centred on the position, and each half is an integer division: a hit width of 5
// at x = 10 gives 8 to 12, four columns. Without a brush it has no size.
krRect HitRectGet(const krCEntity& entity, const krCBrush* brush) {
  const krPoint pos = entity.posGet();
  const s32 w = brush ? brush->hitWidthGet() : 0, h = brush ? brush->hitHeightGet() : 0;
  return krRect(pos.x - w / 2, pos.x + w / 2, pos.y - h / 2, pos.y + h / 2);
}
}  // namespace

bool krCSpriteComponent::hitTest(const krCSpriteComponent& other, bool perPixel) const {
  const krCEntity* a = entityGet();
  const krCEntity* b = other.entityGet();
  if (!a || !b) return false;
  const char* nameA = a->nameGet().c_str();
  const char* nameB = b->nameGet().c_str();
  // This report and the two after it do not end the test, which goes on with the positions alone.
  if (a->parentGet() != b->parentGet())
    krReport("krCSpriteComponent::hitTest",
             "Sprite entities %s and %s must be linked to the same parent for this hit test.\n", nameA, nameB);
  if (a->scaleGet() != 1.0f || b->scaleGet() != 1.0f)
    krReport("krCSpriteComponent::hitTest", "Sprite entities %s and %s must have a scale of 1.0f for this hit test.\n",
             nameA, nameB);
  if (a->angleGet() != 0.0f || b->angleGet() != 0.0f)
    krReport("krCSpriteComponent::hitTest",
             "Sprite entities %s and %s must have an angle of 0.0f for this hit test.\n", nameA, nameB);
  const std::shared_ptr<krCBrush> brushA = mSprite.brushGet(), brushB = other.mSprite.brushGet();
  const krRect rectA = HitRectGet(*a, brushA.get()), rectB = HitRectGet(*b, brushB.get());
  const krRect overlap = rectA.intersectionGet(rectB);
  if (overlap.isEmpty()) return false;
  if (!perPixel) return true;
  if (!brushA || !brushB || !brushA->hitMapExistsGet() || !brushB->hitMapExistsGet()) {
    krReport("krCSpriteComponent::hitTest", "Sprite entities %s and %s must have hit maps for this hit test.\n", nameA,
             nameB);
    return false;
  }
  // Each texel of the overlap is counted from each rectangle's own top left corner: with left
  // edges at 10 and 14, column 15 asks the first map for 5 and the second for 1. One texel set in
  // both maps is enough.
  for (s32 row = overlap.top; row < overlap.bottom; ++row)
    for (s32 column = overlap.left; column < overlap.right; ++column)
      if (brushA->hitTest(krPoint(column - rectA.left, row - rectA.top)) &&
          brushB->hitTest(krPoint(column - rectB.left, row - rectB.top)))
        return true;
  return false;
}
