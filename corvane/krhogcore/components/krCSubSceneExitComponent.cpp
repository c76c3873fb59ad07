/*
 * Draws a quad as large as the canvas around its owner and turns a press and release outside the
 * owner's sprite into "CloseTopSubScene". The corners are worked out in the owner's space, carried
 * into world space by its matrix and kept in the render data, which render() hands to the
 * renderer's batch. create() does both corner steps once, so the quad is valid before the first
 * update.
 */
#include "krhogcore/components/krCSubSceneExitComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIGestureHandlingComponent.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krIRenderer.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"

krIComponent* krCSubSceneExitComponent::create(krCEntity* owner) {
  auto* exit = new krCSubSceneExitComponent(owner);
  exit->localCornersCompute();
  exit->matrixApply();
  exit->mRenderData.colourSet(krCColour(krStr(kDimColour)));
  return exit;
}

void krCSubSceneExitComponent::render() {
  if (krIRenderer* renderer = krIRenderer::instanceGet()) renderer->spriteAddToBatch(mRenderData);
}

// The owner's position may change without a matrix change of its own making
// the quad stale (the view pans it), so the corners follow every frame.
void krCSubSceneExitComponent::update(s32) {
  localCornersCompute();
  matrixApply();
}

// Works from the local corners as they stand, so after a move localCornersCompute() has to run
// first, as create() and update() do.
void krCSubSceneExitComponent::matrixApply() {
  mEntity->matrixGet().pointsTransform(&mLocalCorners[0].x, &mWorldCorners[0].x, 4);
  mRenderData.cornersSet(mWorldCorners);
}

// Takes the owner's position off the canvas edges, so that the matrix, adding it back, lands on
// them. With a 1024 x 768 canvas and the owner at (100, 50), x runs from -612 to 412 and y from
// -434 to 334. Without a display all four corners fall on one point and the quad covers nothing.
void krCSubSceneExitComponent::localCornersCompute() {
  krIDisplay* display = krIDisplay::instanceGet();
  const krPoint pos = mEntity->posGet();
  const s32 hw = display ? display->appCanvasWidthGet() / 2 : 0;
  const s32 hh = display ? display->appCanvasHeightGet() / 2 : 0;
  mLocalCorners[0] = {float(-(hw + pos.x)), float(-(hh + pos.y))};
  mLocalCorners[1] = {float(-(hw + pos.x)), float(hh - pos.y)};
  mLocalCorners[2] = {float(hw - pos.x), float(hh - pos.y)};
  mLocalCorners[3] = {float(hw - pos.x), float(-(hh + pos.y))};
}

void krCSubSceneExitComponent::subSceneCloseIfClickedOutside(const krPointerMessageData& pointer) {
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  if (!sprite) {
    krReport("krCSubSceneExitComponent::subSceneCloseIfClickedOutside", "Expected a sprite component on %s.\n",
             mEntity->nameGet().c_str());
    return;
  }
  if (sprite->pointHitTest(pointer.pos, false)) return;
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::CloseTopSubScene, krIMessageDispatcher::emptyPayloadGet());
}

void krCSubSceneExitComponent::messagesRegister() { krIGestureHandlingComponent::pointerListenersRegister(this); }
void krCSubSceneExitComponent::messagesDeregister() { krIGestureHandlingComponent::pointerListenersDeregister(this); }

bool krCSubSceneExitComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (!mEntity->isVisible() || !payload) return false;
  if (type == krNIds::pointerDown) {
    mPressed = true;
  } else if (type == krNIds::pointerUp && mPressed) {
    // A release counts only after a press seen here. A press that came while the owner was hidden
    // was dropped above, so its release does not close a close-up that has just appeared.
    mPressed = false;
    subSceneCloseIfClickedOutside(*static_cast<const krPointerMessageData*>(payload));
  }
  return false;
}
