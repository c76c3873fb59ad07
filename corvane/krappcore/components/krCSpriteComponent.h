// A sprite on an entity: the entity's render pass draws it, its world matrix
// places it and its settings ("image", "hitMap") choose the picture. It also
// answers whether a point of the world, or another sprite entity, hits it.
#pragma once

#include <memory>

#include "krappcore/render/krCSprite.h"
#include "krcore/krIComponent.h"

class krCSpriteComponent : public krIComponent {
 public:
  explicit krCSpriteComponent(krCEntity* owner) : krIComponent(owner) {}
  static krIComponent* create(krCEntity* owner) { return new krCSpriteComponent(owner); }

  void render() override { mSprite.render(); }
  void matrixApply() override;

  s32 widthGet() const { return mSprite.widthGet(); }
  s32 heightGet() const { return mSprite.heightGet(); }
  void widthSet(s32 width) { mSprite.widthSet(width); }
  void heightSet(s32 height) { mSprite.heightSet(height); }
  void colourSet(const krCColour& colour) { mSprite.colourSet(colour); }
  void alphaModeSet(s32 mode) { mSprite.alphaModeSet(mode); }
  std::shared_ptr<krCBrush> brushGet() const { return mSprite.brushGet(); }
  // The picture, placed at once by the entity's current matrix.
  void brushSet(const std::shared_ptr<krCBrush>& brush);
  const krCSprite& spriteGet() const { return mSprite; }

  // False when the entity (or an ancestor) is hidden or its transform cannot
  // be inverted; else the sprite's own test of the point in the entity's space.
  bool pointHitTest(const krPoint& world, bool hitMapRequired);
  // Whether the two sprite entities overlap (per pixel: through both hit
  // maps), by their positions in their shared parent, ignoring rotation and
  // scale (reported when they are not neutral).
  bool hitTest(const krCSpriteComponent& other, bool perPixel) const;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  krCSprite mSprite;
};
