/*
 * Builds an emitter from a particle file and drives it from the entity's passes. initialise has to
 * come first: matrixApply reports without an emitter, as do update and render while enabled,
 * whereas posChanged and emitterEntitySet quietly do nothing. linkedGet decides how the position
 * reaches the emitter: within the entity's matrix when linked, through posSet when not.
 */
#include "krappcore/components/krCParticleEmitterComponent.h"

#include "krappcore/particles/krCParticleDataManager.h"
#include "krappcore/particles/krCParticleEmitter.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"

krCParticleEmitterComponent::~krCParticleEmitterComponent() { delete mEmitter; }

void krCParticleEmitterComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIComponent::initialiseFromVariableTableDo(table);
  const krStr file = table.strGet("particleFile");
  if (file.empty())
    krError("krCParticleEmitterComponent::initialiseFromVariableTableDo",
            "Expected a 'particleFile' setting for a ParticleEmitterComponente.\n");
  initialise(krCResourceName(file, 0));
}

void krCParticleEmitterComponent::initialise(const krCResourceName& particleFile) {
  if (mEmitter) {
    krReport("krCParticleEmitterComponent::initialise", "Already initialised!\n");
    delete mEmitter;
    mEmitter = nullptr;
  }
  krCParticleData* description = nullptr;
  if (krCParticleDataManager* manager = krCParticleDataManager::instanceGet())
    description = manager->particleDataGet(particleFile);
  mEmitter = new krCParticleEmitter(description);
  krCEntity* entity = entityGet();
  if (entity && entity->parentGet()) {
    // mEmitter is already set here, so a pass that this update sends back to the component finds
    // the emitter.
    entity->update(1);
    mEmitter->prerun();
  }
}

void krCParticleEmitterComponent::emitterEntitySet() {
  // Not remembered: a call before initialise is lost, and a second initialise makes an emitter
  // that needs the call again.
  if (mEmitter) mEmitter->entitySet(entityGet());
}

bool krCParticleEmitterComponent::emitterCheck(const char* method) const {
  if (mEmitter) return true;
  krReport(method, "Not initialised.\n");
  return false;
}

void krCParticleEmitterComponent::update(s32 dtMs) {
  if (mEnabled && emitterCheck("krCParticleEmitterComponent::update")) mEmitter->update(dtMs);
}

void krCParticleEmitterComponent::render() {
  if (mEnabled && emitterCheck("krCParticleEmitterComponent::render")) mEmitter->render();
}

void krCParticleEmitterComponent::posChanged() {
  if (mEmitter && !mEmitter->linkedGet())
    if (krCEntity* entity = entityGet()) mEmitter->posSet(entity->posGet());
}

void krCParticleEmitterComponent::matrixApply() {
  if (!emitterCheck("krCParticleEmitterComponent::matrixApply")) return;
  krCEntity* entity = entityGet();
  if (!entity) return;
  if (mEmitter->linkedGet()) {
    mEmitter->matrixApply(entity->matrixGet());
    return;
  }
  // With the parent shifted by 100 and the entity at 10 within it, the emitter sits at 10 and
  // draws at 110; the entity's own matrix would count the 10 twice.
  mEmitter->posSet(entity->posGet());
  if (krINode* parent = entity->parentGet())
    mEmitter->matrixApply(parent->matrixGet());
  else
    mEmitter->matrixApply(krAffineMtx2d());
}
