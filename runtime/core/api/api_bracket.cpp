// The call bracket every thunk runs around an API entry, the bracket around
// calls back into the application, and the shared functions that serve several
// entries.
#include "core/api/api_table.h"
#include "core/device/thread_record.h"
#include "core/switchboard/switchboard.h"

VKT_API void vktDeviceLoaderCallStart(u8 lockRequest, const void* function) {
  if (lockRequest) RuntimeLockAcquire();
  ThreadCancelPoint();
  // Error texts and crash reports name the plain function the thread entered last.
  if (ThreadRecord* record = ThreadRecordGet()) record->currentEntry = function;
}

VKT_API void vktDeviceLoaderCallDone(u8 lockRequest, const void* /*function*/) {
  if (lockRequest) RuntimeLockRelease();
  if (ThreadRecord* record = ThreadRecordGet()) record->currentEntry = nullptr;
}

void ApiCallbackEnter() { RuntimeLockRelease(); }
void ApiCallbackLeave() { RuntimeLockAcquire(); }

VKT_API void vktStubNoOp(void) {}
VKT_API intptr_t vktStubReturnZero(void) { return 0; }
VKT_API vktBool vktStubReturnTrue(void) { return 1; }
VKT_API vktBool vktStubReturnFalse(void) { return 0; }
