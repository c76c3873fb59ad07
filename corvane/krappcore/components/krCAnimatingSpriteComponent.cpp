/*
 * Forwards the entity's passes to one owned sprite, made either from a file or empty, to be given
 * data later. Until one of the two creators has run, update, render and matrixApply report through
 * spriteCheck and do nothing. The entity's matrix is pushed down again when the sprite is made
 * from a file or gets new data.
 */
#include "krappcore/components/krCAnimatingSpriteComponent.h"

#include "krappcore/animation/krCAnimatingSprite.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"

krCAnimatingSpriteComponent::~krCAnimatingSpriteComponent() { delete mSprite; }

void krCAnimatingSpriteComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  const krStr file = table.strGet("xml");
  // Without a file no sprite is made here, so one has to be created before the first update or
  // render, which would report.
  if (!file.empty()) animationCreate(krCResourceName(file, 0), table.boolGet("hitMap"));
  krIComponent::initialiseFromVariableTableDo(table);
}

void krCAnimatingSpriteComponent::animationCreate(const krCResourceName& file, bool hitMap) {
  delete mSprite;
  mSprite = new krCAnimatingSprite(file, hitMap);
  matrixApply();
}

void krCAnimatingSpriteComponent::animatingSpriteCreate() {
  delete mSprite;
  // No matrix is handed on yet; animationDataSet does that once there are frames to place.
  mSprite = new krCAnimatingSprite();
}

bool krCAnimatingSpriteComponent::spriteCheck(const char* method) const {
  if (mSprite) return true;
  krReport(method, "Not initialised.\n");
  return false;
}

void krCAnimatingSpriteComponent::update(s32 dt) {
  if (spriteCheck("krCAnimatingSpriteComponent::update")) mSprite->update(dt);
}

void krCAnimatingSpriteComponent::render() {
  if (spriteCheck("krCAnimatingSpriteComponent::render")) mSprite->render();
}

void krCAnimatingSpriteComponent::matrixApply() {
  if (!spriteCheck("krCAnimatingSpriteComponent::matrixApply")) return;
  if (krCEntity* entity = entityGet()) mSprite->matrixApply(entity->matrixGet());
}

// The callers own the order (a sprite first); without one this reports
// rather than reaching through a null sprite.
void krCAnimatingSpriteComponent::animationDataSet(krCAnimationDataInstance* data) {
  if (!spriteCheck("krCAnimatingSpriteComponent::animationDataSet")) return;
  mSprite->animationDataSet(data);
  // Applied at once so that the new frame sprites need not wait for the entity's next matrix pass.
  matrixApply();
}

void krCAnimatingSpriteComponent::stop() {
  if (spriteCheck("krCAnimatingSpriteComponent::stop")) mSprite->stop();
}

void krCAnimatingSpriteComponent::reset() {
  if (spriteCheck("krCAnimatingSpriteComponent::reset")) mSprite->reset();
}

bool krCAnimatingSpriteComponent::isPlaying() const {
  return spriteCheck("krCAnimatingSpriteComponent::isPlaying") && mSprite->isPlaying();
}

krCAnimationDataInstance* krCAnimatingSpriteComponent::animationDataGet() const {
  // A missing sprite is an ordinary answer here, so nothing is reported.
  return mSprite ? mSprite->animationDataGet() : nullptr;
}
