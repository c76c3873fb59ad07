// The device-callback registry: callbacks the application registers per
// device and callback id with a user-data pointer, the events runtime modules
// raise for them, and the queue that carries an event to the thread that owns
// its callbacks until that thread yields.
#pragma once

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_types.h"

struct vktThread;

// Event flag: remove the registrations that were called (one-shot).
constexpr u8 kCallbackEventOneShot = 2;
constexpr u32 kCallbackEventHeaderSize = 24;

struct CallbackEvent {
  void* data;        // handed to the callbacks
  u32 dataSize;      // bytes at data; a queued copy carries its own copy
  void* key;         // matched against keyed registrations
  vktCallbackCompletionFn completion;
  void* completionArgument;
  u8 flags;
  u32 recordSize;    // header size plus data size
  u32 device;        // module id or extension name hash
  s32 callbackId;
  u64 timeStamp;     // clock milliseconds when built, renewed when queued
};

// ---- Module ----
s32 CallbacksInit();
void CallbacksTerminate();
// Releases every registration and every queued event (end of an application run).
void CallbackFreeAll();
// Removes a thread's registrations (and the unowned ones) and its queued events.
void CallbackThreadEnd(const vktThread* owner);

// ---- Registration: 0 success, 1 failure (errors under the device's module id) ----
s32 CallbackRegister(const void* function, u32 device, s32 idLimit, s32 callbackId, void* userData, bool single,
                     void* key, bool unbound, vktThread* owner);
s32 CallbackRegisterForThread(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                              bool single);
s32 CallbackRegisterForOwner(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                             bool single, vktThread* owner);
s32 CallbackRegisterKeyed(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                          bool single, void* key, vktThread* owner);
s32 CallbackRegisterWithData(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                             bool single, void* key);
s32 CallbackRegisterUnbound(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                            bool single);

// ---- Removal ----
// id -1 removes every registration of the device made by the calling thread (or by no thread).
s32 CallbackUnregister(u32 device, s32 idLimit, s32 callbackId, const void* function, void* key);
void CallbackUnregisterForThread(u32 device, void* key);
// device -1: every device; owner null: any owner.
void CallbackRemoveAll(const vktThread* owner, u32 device, void* key);

// ---- Queries and events ----
bool CallbackIsRegistered(u32 device, s32 callbackId, void* key, const vktThread* owner);
void CallbackEventInit(CallbackEvent* event, u32 device, s32 callbackId);
s32 CallbackRaise(u32 device, s32 callbackId, void* data, u32 dataSize, void* key, bool oneShot,
                  vktCallbackCompletionFn completion, void* completionArgument);
// Runs the event now or queues it for the owners of its callbacks; 1 when the
// Callbacks module is off or no application runs, else 0.
s32 CallbackDispatch(const CallbackEvent* event);
// Runs the calling thread's matching callbacks now; 1 when none matched.
s32 CallbackRun(const CallbackEvent* event, s32* lastResult);
// Queues a copy of the event for one thread without looking at the registrations.
void CallbackQueueFor(const CallbackEvent* event, vktThread* owner);
// Runs the calling thread's queued events, oldest first.
void CallbackDeliverQueued();
// The event whose callbacks the calling thread is running, or null.
const CallbackEvent* CallbackCurrentEvent();
// Number of events waiting in the queue (all threads).
s32 CallbackQueuedCount();

// Calls application code from the runtime: on the application's stack, with the
// global runtime lock released and the thread's in-yield flag cleared meanwhile.
u64 CallbackInvokeApp(const void* function, u64 a1 = 0, u64 a2 = 0, u64 a3 = 0, u64 a4 = 0, u64 a5 = 0);

// ---- Socket callbacks (device 12), for the socket module ----
s32 CallbackSocketRegister(s32 callbackId, vktCallbackFn function, void* userData);
s32 CallbackSocketUnregister(s32 callbackId, vktCallbackFn function);
s32 CallbackSocketSet(void* key, s32 callbackId, vktSocketCallbackFn function, void* userData);

// ---- Debug callbacks (device 7), for the debug module's entries ----
s32 DebugCallbackRegister(s32 callbackId, vktCallbackFn function, void* userData);
s32 DebugCallbackUnRegister(s32 callbackId, vktCallbackFn function);
// Runs the calling thread's device-7 callbacks of id 1 with the text; true when one ran.
bool DebugErrorCallbacksRun(const char* text, s32* lastResult);

// Queues the event's calls for the threads that own its registrations and runs
// the unbound ones at once on the calling thread; *result gets the last of
// their results. 1 when nothing is registered for it, else 0.
s32 CallbackEnqueue(const CallbackEvent* event, s32* result);
