#include "krcore/debug/krDebugReport.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "krcore/debug/krIDebug.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_static_init.h"
#include "kvcrt/kv_thread_specific.h"

namespace {

// Set while a text is on its way into log.txt: a report raised by that write
// (the file's own) must not come back into the service.
bool g_writingLog = false;
char g_noServiceBuffer[krIDebug::kFormatBytes];
// The file whose reports are being counted, innermost first: one chain per
// thread, so that a file counts only the reports of the thread reading it,
// and a report made on another thread meanwhile is told as it comes. The
// chain is kept in the runtime's per-thread values, not in a thread_local: the
// host unloads the module, and a thread-local block of an unloaded library is
// still listed on every thread that touched it. A thread the runtime does not
// know has no chain: its reports are told as they come.
s32 g_fileReportsKey = -1;

void FileReportsKeyCreate() { g_fileReportsKey = KvThreadKeyCreate(nullptr); }
KV_STATIC_INIT(FileReportsKeyCreate);

krCFileReports* FileReportsInnermost() {
  if (g_fileReportsKey < 0) return nullptr;
  return static_cast<krCFileReports*>(KvThreadSpecificGet(g_fileReportsKey));
}

bool FileReportsInnermostSet(krCFileReports* reports) {
  return g_fileReportsKey >= 0 && KvThreadSpecificSet(g_fileReportsKey, reports) == 0;
}

krStr Format(const char* format, va_list arguments) {
  if (krIDebug* debug = krIDebug::instanceFind()) return debug->stringFormatV(format, arguments);
  std::vsnprintf(g_noServiceBuffer, sizeof g_noServiceBuffer, format, arguments);
  return krStr(g_noServiceBuffer);
}

// To the log when there is one; otherwise to the runtime's debug output.
void Emit(const krStr& text) {
  krIDebug* debug = krIDebug::instanceFind();
  if (debug && !g_writingLog && debug->logOpen()) {
    g_writingLog = true;
    debug->logWrite(text);
    g_writingLog = false;
  } else {
    vktDebugOutputString(text.c_str());
  }
}

}  // namespace

namespace krNDebugReport {

void assertWrite(const char* method, const char* path, int line, const char* format, ...) {
  if (!krCFileReports::tell()) return;
  va_list arguments;
  va_start(arguments, format);
  krStr message = Format(format, arguments);
  va_end(arguments);

  krStr where = krStr("ERROR(") + method + ") ASSERT failure (" + path + " line " + krStr::s32ToStr(line) + ")\n";
  Emit(where);
  Emit("\r\n");
  Emit(krStr("ERROR(") + method + ") " + message);
  Emit("\r\n");
}

void logWrite(const char* method, const char* format, ...) {
  if (!krCFileReports::tell()) return;
  va_list arguments;
  va_start(arguments, format);
  krStr message = Format(format, arguments);
  va_end(arguments);
  Emit(krStr("LOG(") + method + ") " + message);
  Emit("\r\n");
}

void errorWrite(const char* method, const char* format, ...) {
  if (!krCFileReports::tell()) return;
  va_list arguments;
  va_start(arguments, format);
  krStr message = Format(format, arguments);
  va_end(arguments);
  Emit(krStr("ERROR(") + method + ") " + message);
  Emit("\r\n");
}

}  // namespace krNDebugReport

krCFileReports::krCFileReports(const char* method, const krStr& file)
    : mMethod(method), mFile(file), mOuter(FileReportsInnermost()) {
  mCounting = FileReportsInnermostSet(this);
}

krCFileReports::~krCFileReports() {
  if (mCounting) FileReportsInnermostSet(mOuter);
  // The count line is itself a report about the outer file, if any.
  if (mMade <= kTold || !tell()) return;
  krStr line = krStr("ERROR(") + mMethod + ") " + mFile + ": ";
  line += std::to_string(mMade - kTold);
  line += " more reports about this file were not written.\n";
  Emit(line);
  Emit("\r\n");
}

bool krCFileReports::tell() {
  krCFileReports* innermost = FileReportsInnermost();
  if (!innermost) return true;
  return ++innermost->mMade <= kTold;
}
