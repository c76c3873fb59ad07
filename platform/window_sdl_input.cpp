// SDL keyboard, text and mouse events as window-layer messages: virtual keys
// and PC scan codes of physical keys, characters, buttons and the wheel.
#include "platform/window_sdl_input.h"

#include <cstring>

namespace vkt::platform {
namespace {

// Virtual key, PC set-1 scan code and extended flag of a physical key.
struct KeyInfo {
  // Zero marks a key with no mapping; TranslateKey drops its presses and releases.
  uint16_t virtualKey;
  uint8_t scanCode;
  // Tells apart keys that share a scan code: Enter and keypad Enter are both 0x1C, and only the
  // keypad one is extended.
  bool extended;
};

// Maps by physical position, whatever the layout. The range tests depend on SDL numbering letters,
// 1 to 9, F1 to F10 and keypad 1 to 9 consecutively. SDL puts 0 after 9, so 0 has its own case in
// the switch.
KeyInfo KeyFromScancode(SDL_Scancode code) {
  // Indexed by letter from A, because set-1 codes follow the keyboard's rows and not the alphabet.
  // The order of the entries must not change.
  static const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  static const uint8_t kKeypadScan[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return {uint16_t('A' + (code - SDL_SCANCODE_A)), kLetterScan[code - SDL_SCANCODE_A], false};
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return {uint16_t('1' + (code - SDL_SCANCODE_1)), uint8_t(0x02 + (code - SDL_SCANCODE_1)), false};
  // F5 is offset 4, giving virtual key 116 and scan code 0x3F. F11 and F12 do not continue the
  // scan code run, which ends at 0x44 for F10, so the switch handles them.
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
    return {uint16_t(112 + (code - SDL_SCANCODE_F1)), uint8_t(0x3B + (code - SDL_SCANCODE_F1)), false};
  // Keypad digits keep their digit virtual keys whatever the state of Num Lock. Their scan codes
  // are those of the navigation keys: keypad 7 and Home are both 0x47, and Home is the extended
  // one.
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
    return {uint16_t(97 + (code - SDL_SCANCODE_KP_1)), kKeypadScan[code - SDL_SCANCODE_KP_1], false};
  switch (code) {
    case SDL_SCANCODE_0: return {'0', 0x0B, false};
    case SDL_SCANCODE_RETURN: return {13, 0x1C, false};
    case SDL_SCANCODE_ESCAPE: return {27, 0x01, false};
    case SDL_SCANCODE_BACKSPACE: return {8, 0x0E, false};
    case SDL_SCANCODE_TAB: return {9, 0x0F, false};
    case SDL_SCANCODE_SPACE: return {32, 0x39, false};
    case SDL_SCANCODE_MINUS: return {189, 0x0C, false};
    case SDL_SCANCODE_EQUALS: return {187, 0x0D, false};
    case SDL_SCANCODE_LEFTBRACKET: return {219, 0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {221, 0x1B, false};
    case SDL_SCANCODE_BACKSLASH: return {220, 0x2B, false};
    case SDL_SCANCODE_NONUSHASH: return {222, 0x2B, false};
    case SDL_SCANCODE_SEMICOLON: return {186, 0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {192, 0x28, false};
    case SDL_SCANCODE_GRAVE: return {223, 0x29, false};
    case SDL_SCANCODE_COMMA: return {188, 0x33, false};
    case SDL_SCANCODE_PERIOD: return {190, 0x34, false};
    case SDL_SCANCODE_SLASH: return {191, 0x35, false};
    case SDL_SCANCODE_CAPSLOCK: return {20, 0x3A, false};
    case SDL_SCANCODE_F11: return {122, 0x57, false};
    case SDL_SCANCODE_F12: return {123, 0x58, false};
    case SDL_SCANCODE_PRINTSCREEN: return {44, 0x37, true};
    case SDL_SCANCODE_SCROLLLOCK: return {145, 0x46, false};
    // Pause shares 0x45 with Num Lock, so only the extended flag and the virtual key separate
    // them.
    case SDL_SCANCODE_PAUSE: return {19, 0x45, false};
    case SDL_SCANCODE_INSERT: return {45, 0x52, true};
    case SDL_SCANCODE_HOME: return {36, 0x47, true};
    case SDL_SCANCODE_PAGEUP: return {33, 0x49, true};
    case SDL_SCANCODE_DELETE: return {46, 0x53, true};
    case SDL_SCANCODE_END: return {35, 0x4F, true};
    case SDL_SCANCODE_PAGEDOWN: return {34, 0x51, true};
    case SDL_SCANCODE_RIGHT: return {39, 0x4D, true};
    case SDL_SCANCODE_LEFT: return {37, 0x4B, true};
    case SDL_SCANCODE_DOWN: return {40, 0x50, true};
    case SDL_SCANCODE_UP: return {38, 0x48, true};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {144, 0x45, true};
    case SDL_SCANCODE_KP_DIVIDE: return {111, 0x35, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {106, 0x37, false};
    case SDL_SCANCODE_KP_MINUS: return {109, 0x4A, false};
    case SDL_SCANCODE_KP_PLUS: return {107, 0x4E, false};
    case SDL_SCANCODE_KP_ENTER: return {13, 0x1C, true};
    case SDL_SCANCODE_KP_0: return {96, 0x52, false};
    case SDL_SCANCODE_KP_PERIOD: return {110, 0x53, false};
    case SDL_SCANCODE_NONUSBACKSLASH: return {226, 0x56, false};
    case SDL_SCANCODE_APPLICATION: return {93, 0x5D, true};
    case SDL_SCANCODE_LCTRL: return {17, 0x1D, false};
    case SDL_SCANCODE_RCTRL: return {17, 0x1D, true};
    case SDL_SCANCODE_LSHIFT: return {16, 0x2A, false};
    case SDL_SCANCODE_RSHIFT: return {16, 0x36, false};
    case SDL_SCANCODE_LALT: return {18, 0x38, false};
    case SDL_SCANCODE_RALT: return {18, 0x38, true};
    case SDL_SCANCODE_LGUI: return {91, 0x5B, true};
    case SDL_SCANCODE_RGUI: return {92, 0x5C, true};
    default: return {0, 0, false};
  }
}

// Letters, digits and punctuation take the virtual key of the character the
// layout puts on the key, so the key's name matches what is printed on it.
uint16_t VirtualKeyFromCharacter(SDL_Keycode key) {
  // Expects the unshifted keycode, which SDL gives in lower case: 'q' becomes 81, the code of 'Q'.
  // A result of 0 means the character has no entry, and the caller then keeps the key found by
  // position.
  if (key >= 'a' && key <= 'z') return uint16_t(key - 'a' + 'A');
  if (key >= '0' && key <= '9') return uint16_t(key);
  switch (key) {
    case ';': return 186;
    case '=': return 187;
    case ',': return 188;
    case '-': return 189;
    case '.': return 190;
    case '/': return 191;
    case '\'': return 192;
    case '[': return 219;
    case '\\': return 220;
    case ']': return 221;
    case '#': return 222;
    case '`': return 223;
    default: return 0;
  }
}

bool IsKeypad(SDL_Scancode code) { return code >= SDL_SCANCODE_KP_DIVIDE && code <= SDL_SCANCODE_KP_PERIOD; }

// Pushes the key message first, then for some presses a system command or a character. Releases
// end after the key message.
void TranslateKey(const SDL_KeyboardEvent& event, ViewId input, WindowMessageQueue& queue) {
  KeyInfo key = KeyFromScancode(event.keysym.scancode);
  // On a French layout the key in the Q position yields 'a', so the virtual key becomes 65 while
  // the scan code stays that of the position. Keypad keys are left out so that keypad minus
  // remains 109 and does not turn into 189.
  if (!IsKeypad(event.keysym.scancode))
    if (uint16_t fromCharacter = VirtualKeyFromCharacter(event.keysym.sym)) key.virtualKey = fromCharacter;
  if (key.virtualKey == 0) return;
  bool down = event.state == SDL_PRESSED;
  // The Alt key itself counts too, so its own release is still a system message when the modifier
  // state no longer includes Alt.
  bool alt = (event.keysym.mod & KMOD_ALT) != 0 || key.virtualKey == 18;
  bool system = alt || key.virtualKey == 121;  // F10 belongs to the menu bar as well
  // The low bits hold a repeat count of 1 and the scan code starts at bit 16: the A position,
  // 0x1E, gives 0x1E0001.
  int64_t flags = 1 | (int64_t(key.scanCode) << 16);
  if (key.extended) flags |= kKeyFlagExtended;
  if (event.repeat) flags |= kKeyFlagRepeat;
  // A release also carries the repeat flag, since the key was down before it.
  if (!down) flags |= kKeyFlagRepeat | kKeyFlagUp;
  uint32_t message = down ? (system ? kMsgSysKeyDown : kMsgKeyDown) : (system ? kMsgSysKeyUp : kMsgKeyUp);
  queue.Push(MakeMessage(input, message, key.virtualKey, flags));
  if (!down) return;
  // Alt+Enter adds a system command after its key message and yields no character.
  if (alt && key.virtualKey == 13) {
    queue.Push(MakeMessage(input, kMsgSysCommand, kSysCommandKeyMenu, 13));
    return;
  }
  // Text input gives printable characters only; the control characters of
  // these keys reach the character handler as they would on a desktop.
  bool control = (event.keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
  // Tests the resolved virtual key, so keypad Enter also produces character 13.
  if (!control && (key.virtualKey == 8 || key.virtualKey == 9 || key.virtualKey == 13 || key.virtualKey == 27)) {
    WindowMessage m = MakeMessage(input, kMsgChar, 0, 1);
    m.text[0] = char(key.virtualKey);
    queue.Push(m);
  }
}

}  // namespace

// SDL's bits cannot be passed through, as it orders the buttons left, middle, right: left and
// right held is 0x5 there and becomes 0x3 here. Side buttons are dropped.
uint64_t ButtonMaskFromSdlState(Uint32 state) {
  uint64_t mask = 0;
  if (state & SDL_BUTTON_LMASK) mask |= 0x1;
  if (state & SDL_BUTTON_RMASK) mask |= 0x2;
  if (state & SDL_BUTTON_MMASK) mask |= 0x10;
  return mask;
}

void TranslateSdlInput(const SDL_Event& event, ViewId input, uint64_t buttonMask, WindowMessageQueue& queue) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key, input, queue);
      break;
    case SDL_TEXTINPUT:
      // One text event may carry several characters; each becomes its own message holding that
      // character's UTF-8 bytes.
      for (const char* p = event.text.text; *p != '\0';) {
        WindowMessage m = MakeMessage(input, kMsgChar, 0, 1);
        int length = Utf8SequenceLength(static_cast<unsigned char>(*p));
        // Stopping at the terminator keeps a cut-off sequence from reading past the end of the
        // text.
        for (int i = 0; i < length && p[i] != '\0'; ++i) m.text[i] = p[i];
        // Advances by the bytes actually copied. This needs m.text to start zero-filled with room
        // for a terminator, and a sequence length of at least 1, or the loop would not move on.
        p += std::strlen(m.text);
        queue.Push(m);
      }
      break;
    case SDL_MOUSEMOTION:
      queue.Push(MakeMessage(input, kMsgMouseMove, buttonMask, PackPoint(event.motion.x, event.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // Stays 0 for buttons other than these three, and then nothing is queued.
      uint32_t message = 0;
      if (event.button.button == SDL_BUTTON_LEFT) message = down ? kMsgLButtonDown : kMsgLButtonUp;
      if (event.button.button == SDL_BUTTON_RIGHT) message = down ? kMsgRButtonDown : kMsgRButtonUp;
      if (event.button.button == SDL_BUTTON_MIDDLE) message = down ? kMsgMButtonDown : kMsgMButtonUp;
      if (message != 0)
        queue.Push(MakeMessage(input, message, buttonMask, PackPoint(event.button.x, event.button.y)));
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.y;
      // Flipped mode reports the opposite sign, so negating gives the same direction in both
      // modes. Horizontal scrolling is not read.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;
      // Each notch counts 120. The delta fits 16 bits up to 273 notches in one event.
      int16_t delta = int16_t(notches * 120);
      // The cast to uint16_t stops a negative delta's sign bits from filling the upper half: one
      // notch down is -120, or 0xFF88, giving 0xFF880000 with the button mask in the low bits.
      queue.Push(MakeMessage(input, kMsgMouseWheel, (uint64_t(uint16_t(delta)) << 16) | buttonMask, 0));
      break;
    }
    default:
      break;
  }
}

}  // namespace vkt::platform
