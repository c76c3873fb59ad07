// Counts the bonus and bonus-silhouette items below its entity and how many
// of each have been collected, and keeps the four counts in the level's saved
// state (after its type identifier, where the map's pop-up finds them).
#pragma once

#include "krcore/krIMessageListenerComponent.h"

class krCBonusEntityCountComponent : public krIMessageListenerComponent {
 public:
  explicit krCBonusEntityCountComponent(krCEntity* owner);
  ~krCBonusEntityCountComponent() override = default;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;

  s32 bonusFoundGet() const { return mBonusFound; }
  s32 bonusTotalGet() const { return mBonusTotal; }
  s32 silhouettesFoundGet() const { return mSilhouettesFound; }
  s32 silhouettesTotalGet() const { return mSilhouettesTotal; }

 private:
  s32 mSilhouettesFound = 0;
  s32 mSilhouettesTotal = 0;
  s32 mBonusFound = 0;
  s32 mBonusTotal = 0;
};
