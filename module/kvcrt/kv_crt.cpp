// Start and end of the module's C-library layer; the error display.
#include "kvcrt/kv_crt.h"

#include <cstdarg>
#include <cstdio>

#include "kvcrt/api/kv_api.h"

void KvCrtInit() { KvMallocTableKeyCreate(); }

void KvCrtTerminate() {}

s32 KvErrorShow(const char* format, ...) {
  static char message[2048];
  if (!format || !*format) return vktDebugErrorShow(0, "Error");
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof(message), format, arguments);
  va_end(arguments);
  return vktDebugErrorShow(0, message);
}
