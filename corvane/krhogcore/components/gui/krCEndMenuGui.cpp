#include "krhogcore/components/gui/krCEndMenuGui.h"

#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"

// Written to disk with the rest of the player's data by the profile manager.
void krCEndMenuGui::noMoreLevelsSave() {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  if (!user) return;
  user->strSet(krNText::CurrLev, krStr(krNText::mapLevelPrefix) + krNText::noMoreLevels);
  user->strSet(krNText::mapLev, krStr());
}
