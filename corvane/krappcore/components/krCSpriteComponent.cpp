#include "krappcore/components/krCSpriteComponent.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"

bool krCSpriteComponent::pointHitTest(const krPoint& world, bool hitMapRequired) {
  krCEntity* entity = entityGet();
  if (!entity || !entity->isVisible()) return false;
  krPoint local(0, 0);
  if (!entity->posWorldToLocal(world, local)) return false;
  const s32 x = local.x + mWidth / 2, y = local.y + mHeight / 2;
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return false;
  if (hitMapRequired)
    krReport("krCSpriteComponent::pointHitTest",
             "Attempting a hitmap test on a SpriteComponent that does not have a hitmap.\n");
  return true;
}
