// The application's Register and UnRegister entries of the runtime modules,
// and the callback services of the extension kit.
#include "core/callback/callback.h"
#include "core/thread/thread.h"
#include "vkt/vkt_api.h"

namespace {

// Registrations of the application's modules: (device, number of callback ids).
constexpr u32 kDeviceAudio = VKT_MODULE_AUDIO, kLimitAudio = 3;
constexpr u32 kDeviceDebug = VKT_MODULE_DEBUG, kLimitDebug = 2;
constexpr u32 kDeviceSurface = VKT_MODULE_SURFACE, kLimitSurface = 3;
constexpr u32 kDeviceGL = VKT_MODULE_GL, kLimitGL = 2;
constexpr u32 kDeviceKeyboard = VKT_MODULE_KEYBOARD, kLimitKeyboard = 2;
constexpr u32 kDeviceVideo = VKT_MODULE_VIDEO, kLimitVideo = 3;
constexpr u32 kDeviceSocket = VKT_MODULE_SOCKET, kLimitSocket = 5;
constexpr u32 kDeviceDevice = VKT_MODULE_DEVICE, kLimitDevice = 32;

// Fixes single to false and leaves the owner to CallbackRegisterForThread. The function loses its
// type here because registrations hold a plain address; the event code casts it back or passes it
// to CallbackInvokeApp when it makes the call.
s32 Register(u32 device, u32 limit, s32 id, vktCallbackFn function, void* userData) {
  return CallbackRegisterForThread(device, static_cast<s32>(limit), id, reinterpret_cast<const void*>(function),
                                   userData, false);
}
// An id of -1 is passed through unchanged, and the registry takes it as a request to remove the
// caller's registrations for the whole device, along with the unowned ones.
s32 UnRegister(u32 device, u32 limit, s32 id, vktCallbackFn function) {
  return CallbackUnregister(device, static_cast<s32>(limit), id, reinterpret_cast<const void*>(function), nullptr);
}

// The owner of a registration an extension makes: the calling runtime thread,
// or, on the message thread, the runtime thread whose marshalled call it runs.
vktThread* ExtensionOwner() {
  if (vktThread* self = vktThreadCurrentRecord()) return self;
  return OSThreadCallCurrentCaller();
}

}  // namespace

// The module entries below add only a device and its id limit to the two helpers. Both functions
// of a pair must name the same device, or the second would not find what the first registered.
s32 vktAudioRegister(s32 id, vktCallbackFn function, void* userData) {
  return Register(kDeviceAudio, kLimitAudio, id, function, userData);
}
s32 vktAudioUnRegister(s32 id, vktCallbackFn function) { return UnRegister(kDeviceAudio, kLimitAudio, id, function); }
s32 vktSurfaceRegister(s32 id, vktCallbackFn function, void* userData) {
  return Register(kDeviceSurface, kLimitSurface, id, function, userData);
}
s32 vktSurfaceUnRegister(s32 id, vktCallbackFn function) {
  return UnRegister(kDeviceSurface, kLimitSurface, id, function);
}
s32 vktGLRegister(s32 id, vktCallbackFn function, void* userData) {
  return Register(kDeviceGL, kLimitGL, id, function, userData);
}
s32 vktGLUnRegister(s32 id, vktCallbackFn function) { return UnRegister(kDeviceGL, kLimitGL, id, function); }
s32 vktKeyboardRegister(s32 id, vktCallbackFn function, void* userData) {
  return Register(kDeviceKeyboard, kLimitKeyboard, id, function, userData);
}
s32 vktKeyboardUnRegister(s32 id, vktCallbackFn function) {
  return UnRegister(kDeviceKeyboard, kLimitKeyboard, id, function);
}
s32 vktVideoRegister(s32 id, vktCallbackFn function, void* userData) {
  return Register(kDeviceVideo, kLimitVideo, id, function, userData);
}
s32 vktVideoUnRegister(s32 id, vktCallbackFn function) { return UnRegister(kDeviceVideo, kLimitVideo, id, function); }
s32 vktDeviceRegister(s32 id, vktCallbackFn function, void* userData) {
  return Register(kDeviceDevice, kLimitDevice, id, function, userData);
}
s32 vktDeviceUnRegister(s32 id, vktCallbackFn function) {
  return UnRegister(kDeviceDevice, kLimitDevice, id, function);
}

// The debug module's entries (device 7) forward here.
s32 DebugCallbackRegister(s32 id, vktCallbackFn function, void* userData) {
  return Register(kDeviceDebug, kLimitDebug, id, function, userData);
}
s32 DebugCallbackUnRegister(s32 id, vktCallbackFn function) { return UnRegister(kDeviceDebug, kLimitDebug, id, function); }
// When CallbackRun returns 1, *lastResult has not been written, so the caller must look at the
// return value first or preset the variable.
bool DebugErrorCallbacksRun(const char* text, s32* lastResult) {
  CallbackEvent event;
  CallbackEventInit(&event, kDeviceDebug, 1);
  // dataSize stays 0 from CallbackEventInit. That is enough here because the event runs at once
  // with the caller's pointer; the byte count matters only when a queued copy is made.
  event.data = const_cast<char*>(text);
  return CallbackRun(&event, lastResult) == 0;
}

s32 CallbackSocketRegister(s32 id, vktCallbackFn function, void* userData) {
  return Register(kDeviceSocket, kLimitSocket, id, function, userData);
}
s32 CallbackSocketUnregister(s32 id, vktCallbackFn function) {
  return UnRegister(kDeviceSocket, kLimitSocket, id, function);
}
// A null function turns the call into a removal. The result of that removal is dropped, so
// clearing a callback that was not set still returns 0.
s32 CallbackSocketSet(void* key, s32 id, vktSocketCallbackFn function, void* userData) {
  if (function)
    return CallbackRegisterWithData(kDeviceSocket, kLimitSocket, id, reinterpret_cast<const void*>(function),
                                    userData, true, key);
  CallbackUnregister(kDeviceSocket, kLimitSocket, id, nullptr, key);
  return 0;
}

// ---- Extension kit ----

s32 vktExtKitCallbackEnqueue(u32 device, s32 id, void* data, u32 dataSize, void* key, vktBool oneShot,
                             vktCallbackCompletionFn completion, void* completionArgument) {
  // The callbacks see the caller's own buffer when the event runs at once, and a copy of dataSize
  // bytes when it is queued. The buffer may therefore be reused after the return, provided
  // dataSize covers what the callbacks read.
  return CallbackRaise(device, id, data, dataSize, key, oneShot != 0, completion, completionArgument);
}

s32 vktExtKitCallbackIsRegistered(u32 device, s32 id, void* key) {
  return CallbackIsRegistered(device, id, key, nullptr) ? 1 : 0;
}

s32 vktExtKitCallbackRegister(u32 device, s32 idLimit, s32 id, vktCallbackFn function, void* userData,
                              vktBool single) {
  const void* fn = reinterpret_cast<const void*>(function);
  if (vktThreadCurrentRecord()) return CallbackRegisterForThread(device, idLimit, id, fn, userData, single != 0);
  // Reached only on a thread without a runtime record, where the owner has to be named explicitly.
  // The first test in ExtensionOwner fails again here, so the owner is the runtime thread whose
  // marshalled call is being served.
  return CallbackRegisterForOwner(device, idLimit, id, fn, userData, single != 0, ExtensionOwner());
}

s32 vktExtKitCallbackRegisterUnbound(u32 device, s32 idLimit, s32 id, vktCallbackFn function, void* userData,
                                     vktBool single) {
  // The event code calls an unbound function directly, without the stack switch and lock release
  // that CallbackInvokeApp provides. The function must therefore be able to run on the current
  // stack, and with the runtime lock held if the caller holds it.
  return CallbackRegisterUnbound(device, idLimit, id, reinterpret_cast<const void*>(function), userData, single != 0);
}

s32 vktExtKitCallbackRegisterWithData(u32 device, s32 idLimit, s32 id, vktCallbackFn function, void* userData,
                                      vktBool single, void* key) {
  // The cast also hides a difference in signature: a registration with a non-null key is called
  // with three arguments, the event's key, the data and the user data, although the parameter type
  // here is vktCallbackFn.
  const void* fn = reinterpret_cast<const void*>(function);
  if (vktThreadCurrentRecord()) return CallbackRegisterWithData(device, idLimit, id, fn, userData, single != 0, key);
  return CallbackRegisterKeyed(device, idLimit, id, fn, userData, single != 0, key, ExtensionOwner());
}

s32 vktExtKitCallbackUnregister(u32 device, s32 idLimit, s32 id, vktCallbackFn function, void* key) {
  return CallbackUnregister(device, idLimit, id, reinterpret_cast<const void*>(function), key);
}

void vktExtKitCallbackUnregisterForThread(u32 device, void* key) { CallbackUnregisterForThread(device, key); }

// One-time calls on another runtime thread (vktThreadCallOnThread): a one-shot
// registration for the target thread, raised at once; it runs in the target's next yield.
s32 CallbackCallOnThread(vktThread* target, u32 deviceHash, u32 callbackId, void (*function)(void*, void*),
                         void* userData) {
  // Clears the top bit so that the id cannot be negative, since -1 has a meaning of its own on
  // removal. Ids that differ only in that bit coincide: 0x80000005 and 5 both give 5.
  s32 id = static_cast<s32>(callbackId & 0x7FFFFFFFu);
  // The registration has to exist before the raise, because CallbackDispatch finds the target
  // thread through it and queues nothing when there is no match. The user data travels in the
  // registration, not in the event.
  if (CallbackRegisterForOwner(deviceHash, 0x7FFFFFFF, id, reinterpret_cast<const void*>(function), userData, false,
                               target) != 0)
    return 1;
  // The event carries no data, so the function receives null as its first argument and userData as
  // its second. A result of 0 does not mean that the function has run, since the event may only
  // have been queued.
  return CallbackRaise(deviceHash, id, nullptr, 0, nullptr, true, nullptr, nullptr);
}
