// The "vktTest" extension through the real host's extension table and thunks.
#include "probe_report.h"
#include "vkt/vkt_test_ext.h"

namespace {

int g_orderCalls = 0;
s32 InOrder(s32 base, s32 p1, s32 p2, s32 p3, s32 zero) {
  ++g_orderCalls;
  return p1 == base + 1 && p2 == base + 2 && p3 == base + 3 && zero == 0 ? base * 10 : -100;
}

intptr_t Sum(intptr_t a, intptr_t b) { return a + b; }

int g_ownEvents = 0;
s32 OnOwnEvent(void*, void*) {
  ++g_ownEvents;
  return 0;
}

}  // namespace

void TestExtChecks() {
  vktTestExt t;
  std::memset(&t, 0, sizeof t);
  Report("testext.get", "%d", vktExtGet("vktTest", &t, sizeof t));
  if (!t.crossThreadCallbackCheck) return;

  u64 start = vktTimerGetMs();
  vktBool crossed = t.crossThreadCallbackCheck();
  u64 took = vktTimerGetMs() - start;
  Report("testext.22", "%d %d", crossed, took < 1000 ? 1 : 0);

  s32 result = t.argumentOrder(&InOrder, 7, 8, 9, 10, 11, 12, 13);
  Report("testext.14.order", "%d %d", result, g_orderCalls);
  result = t.argumentOrder(&InOrder, 7, 8, 9, 99, 11, 12, 13);
  Report("testext.14.wrong", "%d %d", result, g_orderCalls);
  Report("testext.14.null", "%d", t.argumentOrder(nullptr, 7, 8, 9, 10, 11, 12, 13));

  start = vktTimerGetMs();
  intptr_t async = t.osThreadCall(&Sum, 1, 2, 3);
  Report("testext.19.async", "%ld %d", static_cast<long>(async), vktTimerGetMs() - start < 500 ? 1 : 0);
  Report("testext.19.sync", "%ld", static_cast<long>(t.osThreadCall(&Sum, 0, 20, 22)));
  s32 zero = t.osThreadReturn0();
  Report("testext.23_24", "%d %d", zero, t.osThreadReturn1());
  Report("testext.reserved", "%d %d %d %d", t.reserved17(), t.reserved27(), t.reserved29(), t.reserved32());

  t.configSet("probe", "fromext", "42");
  s32 value = 0;
  vktConfigGetInt("probe", "fromext", &value);
  Report("testext.5", "%d", value);

  t.registerCallback(0, &OnOwnEvent, nullptr);
  s32 raised = t.raiseOwnEvent();
  YieldUntil([] { return g_ownEvents > 0; }, 1000);
  Report("testext.15", "%d %d", raised, g_ownEvents);
  t.unregisterCallback(0, &OnOwnEvent);

  Report("testext.16", "%d", t.postWindowMessage());
  // The window module answers 1093 with a pause and a resume: let them pass.
  for (int i = 0; i < 30; ++i) vktDeviceYield(10);
  Report("testext.20", "%d", t.sendWindowMessage(0, 0));
}

// Asks the window module for a pause and its resume as the very last thing
// before the application ends: the message thread is then inside the pause
// handshake while the host winds down.
vktBool PauseResumeAskedAtTheEnd() {
  vktTestExt t;
  std::memset(&t, 0, sizeof t);
  if (vktExtGet("vktTest", &t, sizeof t) != 0 || !t.postWindowMessage) return 0;
  return t.postWindowMessage();
}
