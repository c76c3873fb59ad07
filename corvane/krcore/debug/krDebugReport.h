// Reports of failed checks and log lines. A check site names its method,
// class-qualified ("krCFile::read"); the macros add the source path and line.
// The message is a printf format literal (a non-literal does not compile) and
// is formatted with its arguments on its own, so a per cent sign in a method,
// a path or an argument's text is never taken as a conversion.
//
//   krReport("krCFile::read", "File not open.\n");
//   krLog("krCDebug::winMouseExtCallback", "%s", text);
//
// Both go to the debug service's log; with no log (no service, or log.txt not
// open) they go to the runtime's debug output instead.
#pragma once

#define krReport(method, format, ...) \
  krNDebugReport::assertWrite(method, __FILE__, __LINE__, "" format __VA_OPT__(, ) __VA_ARGS__)
#define krLog(method, format, ...) krNDebugReport::logWrite(method, "" format __VA_OPT__(, ) __VA_ARGS__)
// An error line without the check's source position, for faults of data
// rather than code (an odd brush size in a texture page).
#define krError(method, format, ...) krNDebugReport::errorWrite(method, "" format __VA_OPT__(, ) __VA_ARGS__)

namespace krNDebugReport {

void assertWrite(const char* method, const char* path, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void logWrite(const char* method, const char* format, ...) __attribute__((format(printf, 2, 3)));
void errorWrite(const char* method, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace krNDebugReport
