// The base of every component: a piece of behaviour owned by one entity,
// which forwards its node hooks to it in the order the components joined.
#pragma once

#include "krcore/krStr.h"

class krCEntity;
class krCVariableTable;

class krIComponent {
 public:
  explicit krIComponent(krCEntity* owner) : mEntity(owner) {}
  krIComponent(const krIComponent&) = delete;
  krIComponent& operator=(const krIComponent&) = delete;

  virtual void update(s32) {}
  virtual void render() {}
  virtual void posChanged() {}
  virtual void matrixApply() {}
  virtual void stateSave(krStr&) {}
  virtual void stateLoad(krStr&) {}
  virtual void stateLoadComplete() {}
  virtual ~krIComponent() = default;

  krCEntity* entityGet() const { return mEntity; }
  void initialiseFromVariableTable(const krCVariableTable& table) { initialiseFromVariableTableDo(table); }

 protected:
  virtual void initialiseFromVariableTableDo(const krCVariableTable&) {}

  krCEntity* const mEntity;
};
