// The translation of SDL's keyboard, text and mouse events into the window
// layer's messages, shared by the SDL backend (events from the display) and
// the headless backend (events from an input script), so both give the window
// procedure exactly the same messages for the same input. Private to the
// window layer.
#pragma once

#include <SDL.h>

#include "platform/window_common.h"

namespace vkt::platform {

// Queues the messages of one keyboard, text or mouse event for the view that
// takes input; `buttonMask` is the state of the mouse buttons after the event
// (bit 0x1 left, 0x2 right, 0x10 middle). Other events are ignored.
void TranslateSdlInput(const SDL_Event& event, ViewId input, uint64_t buttonMask, WindowMessageQueue& queue);

// The button mask of SDL's own mouse state (bits as above).
uint64_t ButtonMaskFromSdlState(Uint32 state);

}  // namespace vkt::platform
