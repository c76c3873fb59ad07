// The global saved data (profiles) and the current player's saved data.
// Loading and saving them is the profile manager's; a subclass's create
// stores its object in the same singleton slot.
#pragma once

#include <vector>

#include "krcore/krISavedData.h"

class krCGlobalSavedData : public krISavedData {
 public:
  // A second create reports and releases the old object first.
  static void create();
  static krCGlobalSavedData* instanceGet();
  static void destroy();

  void defaultsSet() override;
  // The number of profiles is 0 to the 32-bit top, the current one -1 (none)
  // to it.
  void storedNumbersBound() override;

  s32 numProfilesGet() const;
  void numProfilesSet(s32 count);
  s32 currentProfileGet() const;
  void currentProfileSet(s32 index);
  krStr profileNameGet(s32 index) const;
  // The profile's user file on the ram drive; only a stored name of the form
  // user<digits>.txt is taken, anything else gives an empty name.
  krCResourceName profileFileNameGet(s32 index) const;
  // A player is being deleted: what the table keeps of the player beside
  // the profile list goes with it (nothing here).
  virtual void profileForget(const krStr& name) { (void)name; }

 protected:
  static bool instanceExists();
  static void instanceReplace(krCGlobalSavedData* created);
};

class krCUserSavedData : public krISavedData {
 public:
  static void create();
  static krCUserSavedData* instanceGet();
  static void destroy();

  void defaultsSet() override;
  virtual void resetAllDo() {}
  virtual void progressResetDo() {}
  // The player's counts ("currency", the data's counts; a subclass adds its
  // own) are 0 to the 32-bit top, the volumes 0 to 1.
  void storedNumbersBound() override;
  static constexpr s32 kCountTop = 2147483647;
  // A count that data names (a bought item's stock, under the key the shop's
  // catalogue gives it), held like the others when a file is read. Known
  // before any file is read; a key whose bounds the table sets itself keeps
  // them.
  void countKeyAdd(const krStr& key);
  // Adds to a count (coins, a bought item's stock): the sum stays within 0
  // and the top, so no payment wraps it round. The new count.
  s32 countAdd(const krStr& key, s64 amount);

 protected:
  static bool instanceExists();
  static void instanceReplace(krCUserSavedData* created);
  // Whether the key is one whose bounds storedNumbersBound sets itself.
  virtual bool ownBoundsHas(const krStr& key) const;

 private:
  std::vector<krStr> mDataCountKeys;
};
