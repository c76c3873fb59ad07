// The software surface: a 16-bit 565 back buffer the size of its child view,
// drawn by applications, the splash screens and the debug text, and presented
// in the main window by converting it into a frame of the display's format.
#pragma once

#include <vector>

#include "display/surface/pixel_convert.h"
#include "display/window/main_window.h"

s32 vktSurfaceInit();
void vktSurfaceTerminate();
s32 vktSurfaceClear(u8 value);
// Builds the back buffer again for the surface view's size (message thread).
void vktSurfaceRebuild();
s32 vktSurfaceWidthRound(s32 size);
WindowView vktSurfaceGetWindow();
// The application surface; false while there is none.
bool SurfaceImageGet(vktSurfaceImage* out);
// The window procedure tells the surface that its view changed size.
void SurfaceViewResized(WindowView view);
// Converts the whole back buffer and presents it, without the show callback
// or the yield of vktSurfaceShow: for services that draw from the message
// thread (video frames). 0, or 1 without a surface.
s32 SurfacePresentNow();
// The last frame presented, as 8-bit RGBA rows; false when none was.
bool SurfaceLastFrame(s32* width, s32* height, std::vector<u8>* rgba);
