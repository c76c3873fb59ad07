/*
 * Draws a coloured quad over the canvas, placed by the entity's matrix. The local corners come
 * from the display size, and matrixApply turns them into the world corners that render hands to
 * the batch.
 */
#include "krappcore/components/krCScreenFadeComponent.h"

#include "krappcore/krIDisplay.h"
#include "krappcore/render/krIRenderer.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"

void krCScreenFadeComponent::render() {
  // A clear fade changes no pixel: a whole-screen blend every frame for
  // nothing would cost as much as the scene's main picture.
  if ((mRenderData.colourWordGet() >> 24) == 0) return;
  if (krIRenderer* renderer = krIRenderer::instanceGet()) renderer->spriteAddToBatch(mRenderData);
}

void krCScreenFadeComponent::matrixApply() {
  krCEntity* entity = entityGet();
  if (!entity) return;
  // The corners are passed as four x, y pairs of floats in a row, so the corner type must hold
  // nothing else.
  entity->matrixGet().pointsTransform(&mLocalCorners[0].x, &mWorldCorners[0].x, 4);
  mRenderData.cornersSet(mWorldCorners);
}

void krCScreenFadeComponent::cornersFullCanvasSet() {
  krIDisplay* display = krIDisplay::instanceGet();
  // A canvas 800 wide gives corners at -400 and 400, centred on the entity's origin; without a
  // display all four fall on it.
  const float w = display ? float(display->appCanvasWidthGet() / 2) : 0.0f;
  const float h = display ? float(display->appCanvasHeightGet() / 2) : 0.0f;
  mLocalCorners[0] = {-w, -h};
  mLocalCorners[1] = {-w, h};
  mLocalCorners[2] = {w, h};
  mLocalCorners[3] = {w, -h};
  matrixApply();
}

void krCScreenFadeComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  cornersFullCanvasSet();
  const krStr colour = table.strGet("colourRGBA");
  if (colour.empty()) {
    krError("krCScreenFadeComponent::initialiseFromVariableTableDo",
            "Expected a colourRGBA value for ScreenFadeComponent %s.\n", table.strGet("name").c_str());
    return;
  }
  mRenderData.colourSet(krCColour(colour));
}
