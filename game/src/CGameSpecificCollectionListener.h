// Counts the level's bonus finds: a lost-and-found item (a bonus silhouette)
// becomes a counted "wildlife" entry under its name without the file
// extension and raises "lostAndFoundCount"; a trash item (a bonus item)
// raises "trashCount". It joins the level after the achievements component,
// so it hears a collection first and the counters are raised before the
// achievements look at them.
#pragma once

#include "krcore/krIMessageListenerComponent.h"

class CGameSpecificCollectionListener : public krIMessageListenerComponent {
 public:
  explicit CGameSpecificCollectionListener(krCEntity* owner) : krIMessageListenerComponent(owner) {}
  ~CGameSpecificCollectionListener() override = default;
  static krIComponent* create(krCEntity* owner) { return new CGameSpecificCollectionListener(owner); }

  void messagesRegister() override;
  void messagesDeregister() override;
  // Never consumes the message.
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  static constexpr const char* kWildlifeCategory = "wildlife";
};
