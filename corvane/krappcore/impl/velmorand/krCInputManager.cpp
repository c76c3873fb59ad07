/*
 * Passes the runtime's pointer, touch and key events on to the base class's input points, typed
 * text and full-screen switch. Registration hands the runtime static callbacks together with this
 * object, which comes back as their second argument; mouse and touch events end in the same press
 * and position updates. Registration also sets the number of input points by the pointer type.
 */
#include "krappcore/impl/velmorand/krCInputManager.h"

#include <cstring>

#include "krcore/debug/krDebugReport.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_ext_clients.h"

namespace {
constexpr s32 kPointerPropertyType = 2;
constexpr s32 kPointerPropertyMultiTouch = 4;
constexpr s32 kKeyboardPropertyLetters = 1;
constexpr s32 kKeyboardPropertyCharacters = 4;
constexpr s32 kKeyReturn = 4;
constexpr s32 kKeyLeftAlt = 99;
constexpr s32 kKeyStateHeld = 0x1;

// The runtime's event records, read field by field: they are packed s32 and u16 values.
s32 Field(const void* event, int index) {
  s32 value;
  // The index counts s32 units, so index 2 reads bytes 8 to 11. Copying the bytes makes no demand
  // on the record's alignment.
  std::memcpy(&value, static_cast<const char*>(event) + index * sizeof(s32), sizeof value);
  return value;
}
}  // namespace

// Without this the runtime would keep calling back with the address of a destroyed object. Inside
// a destructor the virtual call runs this class's own version.
krCInputManager::~krCInputManager() { callbacksUnregister(); }

s32 krCInputManager::pointerTypeGet() {
  switch (vktPointerGetInt(kPointerPropertyType)) {
    case 1:
      return kPointerMouse;
    case 2:
      return vktPointerGetInt(kPointerPropertyMultiTouch) == 1 ? kPointerMultiTouch : kPointerSingleTouch;
    default:
      krReport("krCInputManager::pointerTypeGet", "Unhandled pointer type.\n");
      return kPointerMouse;
  }
}

bool krCInputManager::alphaKeysAvailableGet() { return vktKeyboardGetInt(kKeyboardPropertyLetters) == 1; }

krStr krCInputManager::textRead(const krStr& prompt, const krStr& defaultText, s32 maximumCharacters) {
  const char* read = vktOSReadStringWithDefault(prompt.c_str(), defaultText.c_str(), 0);
  if (!read) return defaultText;
  krStr text(read);
  // Line breaks go before the cut, so they take nothing from the limit: ab, a line break and cd
  // with a limit of 4 give abcd.
  text.replaceAll("\n", "");
  // A negative limit becomes 0; cast directly, -1 would turn into 4294967295 and cut nothing.
  text.truncate(maximumCharacters < 0 ? 0u : static_cast<u32>(maximumCharacters));
  return text;
}

void krCInputManager::callbacksRegister() {
  vktPointerRegister(0, &pointerButtonCb, this);
  vktPointerRegister(1, &pointerMotionCb, this);
  vktPointerRegister(2, &pointerTouchCb, this);
  vktPointerRegister(3, &pointerTouchMotionCb, this);
  switch (pointerTypeGet()) {
    case kPointerMultiTouch: mMaxInputPoints = 10; break;
    case kPointerSingleTouch: mMaxInputPoints = 1; break;
    default: mMaxInputPoints = 2; break;
  }
  vktKeyboardRegister(0, &keyCb, this);
  vktKeyboardSetInt(kKeyboardPropertyCharacters, 1);
  vktKeyboardRegister(1, &charCb, this);
  mRegistered = true;
}

void krCInputManager::callbacksUnregister() {
  if (!mRegistered) return;
  mRegistered = false;
  vktPointerUnRegister(0, &pointerButtonCb);
  vktPointerUnRegister(1, &pointerMotionCb);
  vktPointerUnRegister(2, &pointerTouchCb);
  vktPointerUnRegister(3, &pointerTouchMotionCb);
  vktKeyboardUnRegister(0, &keyCb);
  vktKeyboardUnRegister(1, &charCb);
}

s32 krCInputManager::pointerButtonCb(void* event, void* manager) {
  auto* self = static_cast<krCInputManager*>(manager);
  if (krCInputPoint* point = self->inputPointGet(Field(event, 0)))
    point->pressUpdate(krPoint(Field(event, 2), Field(event, 3)), Field(event, 1) != 0);
  return 0;
}

s32 krCInputManager::pointerMotionCb(void* event, void* manager) {
  auto* self = static_cast<krCInputManager*>(manager);
  // The motion record is read as x and y with no point number, so mouse motion moves point 0.
  if (krCInputPoint* point = self->inputPointGet(0)) point->posUpdate(krPoint(Field(event, 0), Field(event, 1)));
  return 0;
}

s32 krCInputManager::pointerTouchCb(void* event, void* manager) {
  auto* self = static_cast<krCInputManager*>(manager);
  if (krCInputPoint* point = self->inputPointGet(Field(event, 0)))
    point->pressUpdate(krPoint(Field(event, 2), Field(event, 3)), Field(event, 1) != 0);
  return 0;
}

s32 krCInputManager::pointerTouchMotionCb(void* event, void* manager) {
  auto* self = static_cast<krCInputManager*>(manager);
  if (krCInputPoint* point = self->inputPointGet(Field(event, 0)))
    point->posUpdate(krPoint(Field(event, 1), Field(event, 2)));
  return 0;
}

s32 krCInputManager::keyCb(void* event, void* manager) {
  auto* self = static_cast<krCInputManager*>(manager);
  // Only the press counts, or letting go of Return would switch straight back. The state is masked
  // so that bits other than the held one do not matter.
  if (Field(event, 0) == kKeyReturn && Field(event, 1) != 0 && (vktKeyboardGetState(kKeyLeftAlt) & kKeyStateHeld))
    self->fullScreenToggle();
  return 0;
}

s32 krCInputManager::charCb(void* event, void* manager) {
  u16 character;
  // The character is a 16-bit value, so it is copied by its own size; Field would read four bytes.
  std::memcpy(&character, event, sizeof character);
  static_cast<krCInputManager*>(manager)->typedCharAdd(character);
  return 0;
}
