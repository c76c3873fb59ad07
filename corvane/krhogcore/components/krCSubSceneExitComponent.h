// The way out of a close-up that does not fill the screen: it dims the whole
// canvas around the close-up (a black quad at alpha 0xaf drawn before the
// close-up's picture) and closes the top sub-scene when a press and release
// end outside the picture. It never takes the pointer from anyone.
#pragma once

#include "krappcore/render/krCSpriteRenderData.h"
#include "krcore/krIMessageListenerComponent.h"

struct krPointerMessageData;

class krCSubSceneExitComponent : public krIMessageListenerComponent {
 public:
  static constexpr const char* kDimColour = "000000af";

  explicit krCSubSceneExitComponent(krCEntity* owner) : krIMessageListenerComponent(owner) {}
  ~krCSubSceneExitComponent() override = default;
  // Builds the component with its quad in the dim colour.
  static krIComponent* create(krCEntity* owner);

  void render() override;
  void update(s32 dtMs) override;
  void matrixApply() override;

  void subSceneCloseIfClickedOutside(const krPointerMessageData& pointer);
  const krCSpriteRenderData& renderDataGet() const { return mRenderData; }

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  // The canvas around the owner's position, in the owner's space: it follows
  // the owner when the view moves it.
  void localCornersCompute();

  krCSpriteRenderData mRenderData;
  krFloatPoint mLocalCorners[4] = {};
  krFloatPoint mWorldCorners[4] = {};
  bool mPressed = false;
};
