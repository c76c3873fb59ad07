// The ghost-mode hint of an item: after "ghostHintButtonPressed" every ghost
// whose owner has switched it on draws the item's hit map as a pulsing green
// silhouette over the item, until the next item is collected.
#pragma once

#include "krappcore/render/krCSprite.h"
#include "krcore/krCGraph.h"
#include "krcore/krIMessageListenerComponent.h"

class krCGhostSpriteComponent : public krIMessageListenerComponent {
 public:
  explicit krCGhostSpriteComponent(krCEntity* owner);
  ~krCGhostSpriteComponent() override = default;

  void enabledSet(bool enabled);
  bool shownGet() const { return mShown; }
  bool enabledGet() const { return mEnabled; }
  s32 timeGet() const { return mTime; }
  const krCSprite& ghostSpriteGet() const { return mGhostSprite; }
  // The silhouette from the owner's sprite (or its parent's).
  void spriteCreate();

  void update(s32 dtMs) override;
  void render() override;
  void matrixApply() override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  static constexpr s32 kPulseMs = 1000;

 private:
  void refresh();

  s32 mTime = 0;
  krCGraph<krCColour> mColourGraph;
  krCSprite mGhostSprite;
  bool mShown = false;
  bool mEnabled = false;
  bool mHintActive = false;
};
