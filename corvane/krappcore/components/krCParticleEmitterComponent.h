// A particle effect on an entity: reads the particle file of its
// "particleFile" setting, makes the emitter and hands it the entity's update,
// matrix and render passes. Linked effects draw under the entity's world
// matrix; unlinked ones follow the entity's position and draw under its
// parent's, so a moving entity leaves its particles behind.
#pragma once

#include "krcore/krIComponent.h"

class krCParticleEmitter;
class krCResourceName;

class krCParticleEmitterComponent : public krIComponent {
 public:
  explicit krCParticleEmitterComponent(krCEntity* owner) : krIComponent(owner) {}
  ~krCParticleEmitterComponent() override;
  static krIComponent* create(krCEntity* owner) { return new krCParticleEmitterComponent(owner); }

  void update(s32 dtMs) override;
  void render() override;
  void posChanged() override;
  void matrixApply() override;

  // A second call reports and replaces the emitter. An entity already in the
  // scene runs the effect ahead by its prerun.
  void initialise(const krCResourceName& particleFile);
  // Off: the effect neither ages, emits nor draws (it still takes matrices).
  void enabledSet(bool enabled) { mEnabled = enabled; }
  // Particles start across this entity's sprite.
  void emitterEntitySet();
  krCParticleEmitter* emitterGet() const { return mEmitter; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  bool emitterCheck(const char* method) const;

  krCParticleEmitter* mEmitter = nullptr;
  bool mEnabled = true;
};
