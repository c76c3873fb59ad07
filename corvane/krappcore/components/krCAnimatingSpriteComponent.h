// An animation on an entity: owns one animating sprite and hands it the
// entity's update, render and matrix steps. The settings "xml" (the animation
// file) and "hitMap" ("1" or "true") make the sprite; owners that give it data
// themselves make an empty one first with animatingSpriteCreate.
#pragma once

#include "krcore/krIComponent.h"

class krCAnimatingSprite;
class krCAnimationDataInstance;
class krCResourceName;

class krCAnimatingSpriteComponent : public krIComponent {
 public:
  explicit krCAnimatingSpriteComponent(krCEntity* owner) : krIComponent(owner) {}
  ~krCAnimatingSpriteComponent() override;
  static krIComponent* create(krCEntity* owner) { return new krCAnimatingSpriteComponent(owner); }

  void update(s32 dt) override;
  void render() override;
  void matrixApply() override;

  // Each replaces the component's sprite.
  void animationCreate(const krCResourceName& file, bool hitMap);
  void animatingSpriteCreate();

  // New frame sprites and a restart on "main"; null shows nothing. The data
  // stay the animation data manager's.
  void animationDataSet(krCAnimationDataInstance* data);
  void stop();
  void reset();
  bool isPlaying() const;
  // The sprite's animation data; null without a sprite or data.
  krCAnimationDataInstance* animationDataGet() const;
  krCAnimatingSprite* animatingSpriteGet() const { return mSprite; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  // Reports "Not initialised." for the method when there is no sprite.
  bool spriteCheck(const char* method) const;

  krCAnimatingSprite* mSprite = nullptr;
};
