// The pointer module: mouse position, five buttons (left, right, middle,
// wheel up, wheel down) and their events; a single touch follows the mouse.
#pragma once

#include "vkt/vkt_api_decl.h"

constexpr s32 kPointerButtons = 5;

s32 PointerInit();
void PointerTerminate();

// For the window procedure (message thread).
bool vktPointerIsActive();
void vktPointerOnMotion(s32 x, s32 y, s32 force);
void vktPointerOnButton(s32 button, bool pressed, s32 x, s32 y);
void vktPointerReleaseAll();

// The size positions are limited to with PointCapTouchArea: the surface's
// device size, or the main window's client size when no surface is set up.
bool PointerAreaSize(s32* width, s32* height);
