// The screen fade's quad: the whole application canvas around its entity's
// origin, drawn through the sprite batch in every frame unless it is wholly
// transparent.
// GUI files may declare one with a "colourRGBA" (RRGGBBAA).
#pragma once

#include "krappcore/render/krCSpriteRenderData.h"
#include "krcore/krIComponent.h"

class krCScreenFadeComponent : public krIComponent {
 public:
  explicit krCScreenFadeComponent(krCEntity* owner) : krIComponent(owner) {}
  static krIComponent* create(krCEntity* owner) { return new krCScreenFadeComponent(owner); }

  void render() override;
  void matrixApply() override;

  // Half the canvas each way (halved as integers).
  void cornersFullCanvasSet();
  void colourSet(const krCColour& colour) { mRenderData.colourSet(colour); }
  const krCSpriteRenderData& renderDataGet() const { return mRenderData; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  krCSpriteRenderData mRenderData;
  krFloatPoint mLocalCorners[4] = {};
  krFloatPoint mWorldCorners[4] = {};
};
