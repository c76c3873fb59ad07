// The keyboard module: key states, abstract keys, key and character events.
#include "display/input/keyboard.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/device/device.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "vkt/vkt_api.h"

namespace {

constexpr u32 kDevice = VKT_MODULE_KEYBOARD;
// Eleven slots go to the first binding of each abstract key, which leaves five for additional
// bindings.
constexpr s32 kAbstractSlots = 16;
constexpr s32 kCharRing = 16;

// A slot with both fields zero is free. A slot with an abstract code but key 0 is taken, yet no
// key event can match it.
struct AbstractEntry {
  s32 abstract;
  s32 key;
};

// Key events change the live states; the application reads the app states, which vktKeyboardUpdate
// copies from live. A key's state thus stays the same for the application between two updates,
// unless the states are cleared.
struct KeyboardState {
  u8 live[kKeyCount];
  u8 app[kKeyCount];
  AbstractEntry abstracts[kAbstractSlots];
  u16 ring[kCharRing];
  s32 ringHead;
  s32 ringCount;
  bool charInput;
  bool dpadRotation;
  u8 hasMask;
  u8 valueMask;
};
KeyboardState g_keys;
// The character ring is written on the message thread and read by the application.
std::mutex g_ringLock;
std::atomic<bool> g_tablesBuilt{false};
// Device properties 17 and 18, fixed at the first init of the process.
std::atomic<bool> g_orientationSet{false};
std::atomic<s32> g_orientation17{0}, g_orientation18{1};

struct KeyEventData {
  s32 key;
  s32 pressed;
};

// Relaxed access keeps each byte's read and write whole, but gives no ordering between different
// keys.
u8 Load(const u8& b) { return std::atomic_ref<const u8>(b).load(std::memory_order_relaxed); }
void Store(u8& b, u8 v) { std::atomic_ref<u8>(b).store(v, std::memory_order_relaxed); }

bool IsOn() { return SubsystemIsOn(SUBSYS_KEYBOARD); }
void Unavailable() { ErrorSet(VKT_MODULE_KEYBOARD, VKT_KEYBOARD_ERR_UNAVAIL, 1); }

// Bindings fill the slots in the order they are added, and a binding that finds no free slot is
// dropped silently.
void AddAbstract(s32 abstract, s32 key) {
  for (AbstractEntry& e : g_keys.abstracts) {
    if (e.abstract == 0 && e.key == 0) {
      e = {abstract, key};
      return;
    }
  }
}

void BuildAbstractTable() {
  // The position in this list also selects the default key and the abstract code, so settings,
  // defaults and codes must keep the same order.
  static const char* const kSettings[] = {"KeyAbsGameA", "KeyAbsGameB", "KeyAbsGameC", "KeyAbsGameD",
                                          "KeyAbsUp",    "KeyAbsDown",  "KeyAbsLeft",  "KeyAbsRight",
                                          "KeyAbsOk",    "KeyAbsASK",   "KeyAbsBSK"};
  s32 softKeysSwapped;
  {
    ErrorSuppressScope quiet;
    softKeysSwapped = vktDeviceGetInt(11);
  }
  // The defaults are digits 5, 6, 8 and 9, the arrows, Ok and the two soft keys. With property 11
  // at 0, KeyAbsASK gets 73 (LSK) and KeyAbsBSK gets 72 (RSK); otherwise they trade places.
  const s32 defaults[] = {18, 19, 21, 22, 10, 12, 9, 11, 78, softKeysSwapped == 0 ? 73 : 72,
                          softKeysSwapped == 0 ? 72 : 73};
  std::memset(g_keys.abstracts, 0, sizeof g_keys.abstracts);
  ErrorSuppressScope quiet;
  for (s32 i = 0; i < 11; ++i) {
    char value[256] = {};
    // The default applies only when the setting is absent. A setting with an unknown key name
    // gives key 0, which leaves the abstract key without a real one.
    s32 key = ConfigGetRuntimeString(kSettings[i], value) == 0 ? KeyCodeFromConfigName(value) : defaults[i];
    AddAbstract(kKeyAbstractFirst + i, key);
    // Further bindings are numbered from 2, as in KeyAbsUp2 and KeyAbsUp3. The first missing
    // number ends the search, so a gap hides the settings after it.
    for (s32 n = 2;; ++n) {
      char name[64];
      vktSnprintf(name, sizeof name, "%s%d", kSettings[i], n);
      std::memset(value, 0, sizeof value);
      if (ConfigGetRuntimeString(name, value) != 0) break;
      AddAbstract(kKeyAbstractFirst + i, KeyCodeFromConfigName(value));
    }
  }
}

// Sends the event for the real key first, then one for each abstract binding of that key.
void RaiseKey(s32 key, bool pressed) {
  KeyEventData data{key, pressed ? 1 : 0};
  CallbackEvent event;
  CallbackEventInit(&event, kDevice, 0);
  event.data = &data;
  event.dataSize = sizeof data;
  CallbackDispatch(&event);
  for (const AbstractEntry& e : g_keys.abstracts) {
    if (e.abstract != 0 && e.key == key) {
      KeyEventData abstractData{e.abstract, data.pressed};
      CallbackRaise(kDevice, 0, &abstractData, sizeof abstractData, nullptr, false, nullptr, nullptr);
    }
  }
}

void KeyEvent(s32 key, bool pressed) {
  if (!IsOn() || key < 1 || key >= kKeyCount) return;
  if (g_keys.dpadRotation && key >= 9 && key <= 12) key = ((0 + key - 9) % 4) + 9;
  u8 state = Load(g_keys.live[key]);
  if (pressed) {
    // KEY_DOWN survives vktKeyboardUpdate, so a repeat is recognised however many updates have
    // passed since the press.
    if (state & KEY_DOWN) return;  // auto-repeat gives no second press
    Store(g_keys.live[key], u8(state | KEY_DOWN | KEY_PRESSED));
  } else {
    if (!(state & KEY_DOWN)) return;
    // KEY_PRESSED is kept here, so a tap that starts and ends between two updates still reaches
    // the application as pressed and released.
    Store(g_keys.live[key], u8((state & ~KEY_DOWN) | KEY_RELEASED));
  }
  RaiseKey(key, pressed);
}

void ClearAll() {
  for (s32 i = 0; i < kKeyCount; ++i) {
    Store(g_keys.live[i], 0);
    Store(g_keys.app[i], 0);
  }
  // The lock guards only the character ring; the key states above rely on their atomic access.
  std::lock_guard<std::mutex> guard(g_ringLock);
  g_keys.ringHead = g_keys.ringCount = 0;
}

}  // namespace

s32 KeyboardInit() {
  vktStateBlockInit(STATE_KEYBOARD, &g_keys, sizeof g_keys);
  {
    ErrorSuppressScope quiet;
    // The setting disables characters and defaults to 1, so character input starts off unless the
    // configuration says otherwise.
    g_keys.charInput = ConfigGetRuntimeBoolDefault("KeyCharDisable", 1) == 0;
    g_keys.dpadRotation = ConfigGetRuntimeBoolDefault("KeyDpadRotWithSur", 0) != 0;
  }
  g_tablesBuilt = true;
  BuildAbstractTable();
  // Only the first start in the process decides these two values; a later start with other
  // bindings leaves them as they are.
  if (!g_orientationSet.exchange(true)) {
    bool leftAccept = false;
    for (const AbstractEntry& e : g_keys.abstracts) leftAccept |= e.abstract == 209 && e.key == 73;
    g_orientation17 = leftAccept ? 1 : 0;
    g_orientation18 = leftAccept ? 0 : 1;
  }
  ErrorSuppressScope quiet;
  static const char* const kCapabilities[] = {"KeyHasKeypad", "KeyHasAlphaKeys", "KeyHasDirnKeys"};
  for (s32 bit = 0; bit < 3; ++bit) {
    s32 value;
    // An absent setting leaves its bit in hasMask clear, and vktKeyboardGetInt then answers 1.
    // KeyHasAlphaKeys set to 0 sets bit 1 of hasMask but not of valueMask, so property 1 answers
    // 0.
    if (ConfigGetRuntimeInt(kCapabilities[bit], &value) != 0) continue;
    g_keys.hasMask |= u8(1 << bit);
    if (value != 0) g_keys.valueMask |= u8(1 << bit);
  }
  // Marked on last, so entries that test IsOn do not use the tables before they are filled.
  SubsystemMarkOn(SUBSYS_KEYBOARD);
  return 0;
}

void KeyboardTerminate() {
  // Switched off first, so new key events are refused before the callbacks and states are removed.
  SubsystemMarkOff(SUBSYS_KEYBOARD);
  CallbackRemoveAll(nullptr, kDevice, nullptr);
  g_tablesBuilt = false;
  ClearAll();
}

void KeyboardOrientationValues(s32* value17, s32* value18) {
  *value17 = g_orientation17;
  *value18 = g_orientation18;
}

// Splits the host's shared Shift, Control, Alt and Enter codes into left and right or keypad ones.
// Bit 24 of the flags marks an extended key.
u32 vktKeyboardTranslateVirtualKey(u32 virtualKey, s64 flags) {
  bool extended = (flags & (s64(1) << 24)) != 0;
  switch (virtualKey) {
    case 13: return extended ? 65535u : 13u;
    // The two Shift keys are told apart by the scan code in bits 16 to 23: 0x36 is the right one,
    // giving 161 and then key code 102.
    case 16: return (u32(flags >> 16) & 0xFF) == 0x36 ? 161u : 160u;
    case 17: return extended ? 163u : 162u;
    case 18: return extended ? 165u : 164u;
    default: return virtualKey;
  }
}

// Returns false when the module is off or the host key has no key code, and true otherwise, even
// for an ignored repeat.
bool vktKeyboardOnKey(u32 virtualKey, bool pressed) {
  if (!IsOn()) return false;
  s32 codes[4];
  s32 count = KeyCodesForVirtualKey(virtualKey, codes, 4);
  if (count == 0) return false;
  for (s32 i = 0; i < count; ++i) {
    if (pressed && (codes[i] == 80 || codes[i] == 81)) vktDeviceVolumeKey(codes[i] == 80);
    KeyEvent(codes[i], pressed);
  }
  return true;
}

void vktKeyboardOnChar(u16 unit) {
  // 0xFFFF is what vktKeyboardGetChar returns for an empty ring, so it must not be stored as a
  // character.
  if (unit == 0xFFFF || !IsOn() || !g_keys.charInput) return;
  CallbackEvent event;
  CallbackEventInit(&event, kDevice, 1);
  event.data = &unit;
  event.dataSize = sizeof unit;
  // Dispatched before the lock is taken: a callback that calls vktKeyboardGetChar would otherwise
  // block on the same mutex.
  CallbackDispatch(&event);
  std::lock_guard<std::mutex> guard(g_ringLock);
  // A full ring gives up its oldest character to make room for the new one.
  if (g_keys.ringCount == kCharRing) {
    g_keys.ringHead = (g_keys.ringHead + 1) % kCharRing;
    --g_keys.ringCount;
  }
  // The write position wraps: head 15 with 3 characters stored gives 18 % 16 = 2.
  g_keys.ring[(g_keys.ringHead + g_keys.ringCount) % kCharRing] = unit;
  ++g_keys.ringCount;
}

void vktKeyboardReset(bool sendKeyUps) {
  if (!IsOn()) return Unavailable();
  if (sendKeyUps) {
    // A key pressed since the application's last update is held as well:
    // it gets its key-up too, so nothing stays down after focus moves away.
    for (s32 key = 1; key < kKeyAbstractFirst; ++key)
      if ((Load(g_keys.app[key]) | Load(g_keys.live[key])) & KEY_DOWN) RaiseKey(key, false);
  }
  // Cleared after the key-ups are sent. A host release that arrives later finds KEY_DOWN clear and
  // raises no second key-up.
  ClearAll();
}

// ---- Application entries ----

s32 vktKeyboardGetState(s32 key) {
  if (!IsOn()) return Unavailable(), 0;
  if (key < 0 || key >= kKeyCount) {
    ErrorReport(VKT_MODULE_KEYBOARD, VKT_KEYBOARD_ERR_PARAM, 1, "unknown key: %d", key);
    return 0;
  }
  // An abstract key has no state of its own. The states of its bound keys are combined, so it
  // counts as down while any one of them is.
  if (key >= kKeyAbstractFirst && key <= kKeyAbstractLast) {
    u8 state = 0;
    for (const AbstractEntry& e : g_keys.abstracts)
      if (e.abstract == key && e.key > 0 && e.key < kKeyCount) state |= Load(g_keys.app[e.key]);
    return state;
  }
  return Load(g_keys.app[key]);
}

s32 vktKeyboardAnyKey() {
  for (s32 key = 0; key < kKeyAbstractFirst; ++key) {
    if (!IsOn()) {
      Unavailable();
      continue;
    }
    // With several keys pressed since the previous update, the lowest code wins. Code 0 is never
    // pressed, so 0 can stand for none.
    if (Load(g_keys.app[key]) & KEY_PRESSED) return key;
  }
  return 0;
}

s32 vktKeyboardUpdate() {
  if (!IsOn()) return 1;
  for (s32 key = 0; key < kKeyCount; ++key) {
    u8 live = Load(g_keys.live[key]);
    Store(g_keys.app[key], live);
    // Only KEY_DOWN carries over, so pressed and released are each reported for one update. After
    // a quick tap, the first update shows both flags and the next shows none.
    Store(g_keys.live[key], u8(live & KEY_DOWN));
  }
  return 0;
}

void vktKeyboardClearState() {
  if (!IsOn()) return Unavailable();
  // Held keys are forgotten without a key-up event. If the host still repeats such a key, the
  // repeat counts as a new press.
  ClearAll();
}

vktWChar vktKeyboardGetChar() {
  if (!IsOn()) return 0xFFFF;
  std::lock_guard<std::mutex> guard(g_ringLock);
  if (g_keys.ringCount == 0) return 0xFFFF;
  u16 unit = g_keys.ring[g_keys.ringHead];
  g_keys.ringHead = (g_keys.ringHead + 1) % kCharRing;
  --g_keys.ringCount;
  return unit;
}

s32 vktKeyboardGetInt(s32 property) {
  if (!IsOn()) return Unavailable(), 0;
  switch (property) {
    case 0:
    case 1:
    case 2: {
      static const u8 kBits[] = {1, 2, 4};
      u8 bit = kBits[property];
      // A capability that was not configured is reported as present.
      return (g_keys.hasMask & bit) ? ((g_keys.valueMask & bit) ? 1 : 0) : 1;
    }
    case 3: return 0;
    case 4: return g_keys.charInput ? 1 : 0;
    default: ErrorSet(VKT_MODULE_KEYBOARD, VKT_KEYBOARD_ERR_PARAM, 1); return -1;
  }
}

s32 vktKeyboardSetInt(s32 property, s32 value) {
  if (!IsOn()) return Unavailable(), 1;
  if (property != 4) {
    ErrorSet(VKT_MODULE_KEYBOARD, VKT_KEYBOARD_ERR_PARAM, 1);
    return 1;
  }
  if (value != 0 && value != 1) {
    ErrorReport(VKT_MODULE_KEYBOARD, VKT_KEYBOARD_ERR_PARAM, 1,
                "Keyboard character input can only be set to on (1) or off (0)");
    return 1;
  }
  // Switching input off stops new characters only; those already in the ring can still be read.
  g_keys.charInput = value == 1;
  return 0;
}

// The buffer's size is not passed in. It must hold the longest display name, "PrintScreen", which
// takes 12 bytes with its terminator.
s32 vktKeyboardGetDisplayName(char* buffer, s32 key, vktBool terminate) {
  if (!buffer) {
    ErrorSet(VKT_MODULE_KEYBOARD, VKT_KEYBOARD_ERR_PARAM, 1);
    return 1;
  }
  if (key >= kKeyAbstractFirst && key <= kKeyAbstractLast) {
    s32 mapped = 0;
    for (const AbstractEntry& e : g_keys.abstracts) {
      // The first binding with a real key supplies the name, so additional bindings matter only
      // when the earlier ones have key 0.
      if (e.abstract == key && e.key != 0) {
        mapped = e.key;
        break;
      }
    }
    if (mapped == 0) return 1;
    key = mapped;
  }
  const char* name = KeyDisplayName(key);
  // Unknown and out-of-range codes get this placeholder and still return 0.
  if (!name) name = "###";
  size_t length = std::strlen(name);
  std::memcpy(buffer, name, length);
  // These codes are terminated whatever the caller asked for. For other keys without the terminate
  // flag, the byte after the name is left unchanged.
  bool alwaysTerminated = (key >= 100 && key <= 124) || key == 131 || key == 132;
  if (terminate || alwaysTerminated) buffer[length] = '\0';
  return 0;
}
