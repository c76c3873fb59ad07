// Splash screens: an image chosen from the settings to suit the surface,
// scaled and aligned over an optional background colour, kept on screen for a
// minimum time while the runtime starts and loads the game module.
#pragma once

#include <string>

#include "vkt/vkt_api_decl.h"

s32 vktSplashStartup();
void vktSplashAdvance();
void vktSplashFinish();

// The entry of SplashScreenFile/Width/Height nearest the surface size ("" and 0 x 0 when none).
void vktSplashPickFile(s32 surfaceWidth, s32 surfaceHeight, const char* files, std::string* file, s32* width,
                       s32* height);
// Position and size of a width x height image on the surface under the scale and alignment settings.
void vktSplashLayout(s32 surfaceWidth, s32 surfaceHeight, s32 width, s32 height, s32* x, s32* y, s32* w, s32* h);
