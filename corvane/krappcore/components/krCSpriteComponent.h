// A sprite on an entity: its size, and whether a point of the world falls on
// it. Images and drawing come with the renderer; until then the sprite has the
// size it is given and no hit map.
#pragma once

#include "krcore/krIComponent.h"
#include "krcore/krValueTypes.h"

class krCSpriteComponent : public krIComponent {
 public:
  explicit krCSpriteComponent(krCEntity* owner) : krIComponent(owner) {}
  static krIComponent* create(krCEntity* owner) { return new krCSpriteComponent(owner); }

  s32 widthGet() const { return mWidth; }
  s32 heightGet() const { return mHeight; }
  void widthSet(s32 width) { mWidth = width; }
  void heightSet(s32 height) { mHeight = height; }

  // False when the entity (or an ancestor) is hidden or its transform cannot
  // be inverted; else whether the point, in the entity's space, lies in the
  // sprite's rectangle, centred on the origin: [-w/2, w - w/2) by [-h/2, h - h/2).
  bool pointHitTest(const krPoint& world, bool hitMapRequired);

 private:
  s32 mWidth = 0;
  s32 mHeight = 0;
};
