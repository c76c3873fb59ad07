/*
 * Keeps the single dispatcher in a file-local pointer that create fills, instanceGet hands out and
 * destroy empties; asking for it before create gives a report and null.
 */
#include "krhogcore/src/krCHogMessageDispatcher.h"

#include "krcore/debug/krDebugReport.h"

namespace {
krCHogMessageDispatcher* g_dispatcher = nullptr;
}

krCHogMessageDispatcher* krCHogMessageDispatcher::create() {
  if (g_dispatcher) {
    krReport("krCHogMessageDispatcher::create", "Already created krCHogMessageDispatcher.\n");
    // Listeners hold no reference to the dispatcher, so the old one can go.
    delete g_dispatcher;
  }
  g_dispatcher = new krCHogMessageDispatcher();
  return g_dispatcher;
}

krCHogMessageDispatcher* krCHogMessageDispatcher::instanceGet() {
  if (!g_dispatcher) krReport("krCHogMessageDispatcher::instanceGet", "Not created.\n");
  return g_dispatcher;
}

void krCHogMessageDispatcher::destroy() {
  if (!g_dispatcher) {
    krReport("krCHogMessageDispatcher::destroy", "Not created.\n");
    return;
  }
  delete g_dispatcher;
  // Cleared so that a second destroy only reports, and a later create does not delete freed
  // memory.
  g_dispatcher = nullptr;
}
