// The keyboard module: host virtual keys become the runtime's key codes 0-213
// (200-210 the abstract keys the settings map onto physical keys), with a
// live state written on the message thread and an application copy taken
// at each update.
#pragma once

#include "vkt/vkt_api_decl.h"

constexpr s32 kKeyCount = 214;
constexpr s32 kKeyAbstractFirst = 200;
constexpr s32 kKeyAbstractLast = 210;

enum KeyStateBit : u8 { KEY_DOWN = 1, KEY_PRESSED = 2, KEY_RELEASED = 4 };

s32 KeyboardInit();
void KeyboardTerminate();

// For the window procedure (message thread).
bool vktKeyboardOnKey(u32 virtualKey, bool pressed);
u32 vktKeyboardTranslateVirtualKey(u32 virtualKey, s64 messageFlags);
void vktKeyboardOnChar(u16 unit);
void vktKeyboardReset(bool sendKeyUps);

// Key tables: the code a configuration name stands for (0 when unknown) and
// the display name of a code (null when it has none).
s32 KeyCodeFromConfigName(const char* name);
const char* KeyDisplayName(s32 key);
// The key codes a host virtual key produces; returns how many were written.
s32 KeyCodesForVirtualKey(u32 virtualKey, s32* out, s32 capacity);
