// The game module's own application object; a test module built from the
// game's library makes its own object instead.
#include "CGameSpecificMain.h"

void CGameSpecificMain::create() { start(new CGameSpecificMain()); }
