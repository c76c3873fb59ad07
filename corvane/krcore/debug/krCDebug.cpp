/*
 * Formats report texts through one buffer that lives as long as the service, and keeps the mouse
 * extension's message callback registered for the same time.
 */
#include "krcore/debug/krCDebug.h"

#include <cstdio>

#include "krcore/impl/velmorand/windowsMouseExt.h"

namespace {
constexpr s32 kMouseExtMessageCallback = 0;
}

krCDebug::krCDebug() : mFormatBuffer(new char[kFormatBytes]) {
  mFormatBuffer[0] = '\0';
  windowsMouseExtRegister(kMouseExtMessageCallback, &krCDebug::winMouseExtCallback, nullptr);
  windowsMouseExtCursorShow(1);
}

krCDebug::~krCDebug() {
  windowsMouseExtUnRegister(kMouseExtMessageCallback, &krCDebug::winMouseExtCallback);
  delete[] mFormatBuffer;
}

krStr krCDebug::stringFormatV(const char* format, va_list arguments) {
  // vsnprintf cuts a longer text at kFormatBytes - 1 bytes and ends it.
  std::vsnprintf(mFormatBuffer, kFormatBytes, format, arguments);
  return krStr(mFormatBuffer);
}

s32 krCDebug::winMouseExtCallback(void* text, void* /*userData*/) {
  krLog("krCDebug::winMouseExtCallback", "%s", text ? static_cast<const char*>(text) : "");
  // Handed back only after krLog has formatted the text, as the pointer is not used again after
  // this.
  windowsMouseExtMessageDone(text);
  return 0;
}
