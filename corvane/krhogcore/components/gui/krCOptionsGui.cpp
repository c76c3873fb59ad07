#include "krhogcore/components/gui/krCOptionsGui.h"

#include "krappcore/krCSoftwareCursor.h"
#include "krappcore/krIDisplay.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"

void krCOptionsGui::displaySettingsApply() {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  if (!user) return;
  const bool fullScreen = user->boolGet(krNText::FullScreen);
  // Switching the mode rebuilds the window, so only when it differs.
  krIDisplay* display = krIDisplay::instanceGet();
  if (display && display->isFullScreen() != fullScreen) display->screenModeSet(fullScreen);
  krCSoftwareCursor::customCursorsEnabledSet(user->boolGet(krNText::CustomCursors));
}
