// The game module's entry and frame loop. main (kvcrt/api/kv_app_start.h)
// starts the engine graphics, has the game make its application object
// (CGameSpecificMain::create, which each game module defines in its own
// CGameSpecificMain.h), runs frames until a quit condition holds and ends
// everything in reverse order.
//
// krMain.cpp is compiled into each game module beside that module's
// CGameSpecificMain.h (kr_add_game_module in corvane/krappcore/CMakeLists.txt).
#pragma once

#include "vkt/vkt_types.h"

// The start: the debug callback, the engine graphics, the application and the
// window's pause and resume callbacks. False, with everything it started ended
// again, when no application object exists afterwards.
bool mainInitialise();
// Frames until the runtime asks to quit, the back key or Alt+F4 is down, or
// the application's update asks to quit.
void mainLoopRun();

// The runtime debug module's callback 1: lets the runtime show and handle the
// error as it would without a callback.
s32 debugErrorCallback(void* systemData, void* userData);
// The window module's callbacks 2 (deactivated) and 3 (activated again).
s32 pauseCallback(void* systemData, void* userData);
s32 resumeCallback(void* systemData, void* userData);
