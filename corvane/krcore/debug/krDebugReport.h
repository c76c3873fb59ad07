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

#include "krcore/krStr.h"

#define krReport(method, format, ...) \
  krNDebugReport::assertWrite(method, __FILE__, __LINE__, "" format __VA_OPT__(, ) __VA_ARGS__)
#define krLog(method, format, ...) krNDebugReport::logWrite(method, "" format __VA_OPT__(, ) __VA_ARGS__)
// An error line without the check's source position, for faults of data
// rather than code (an odd brush size in a texture page).
#define krError(method, format, ...) krNDebugReport::errorWrite(method, "" format __VA_OPT__(, ) __VA_ARGS__)

// The faults of one data file, told in a bounded number of lines: while one
// lives, the reports made on the thread that made it are about its file (those
// of other threads are told as they come); the first few are written as they
// come, the rest only counted, and the count is told in one line when it goes.
// A malformed file of many lines would otherwise write a report for each of
// them at every load. A file read while another is (a particle file's image,
// an animation's picture) is counted by its own when it has one, else by the
// outer file's.
//
//   krCFileReports reports("krCBrushManager::texturePageLoad", name.pathGet());
class krCFileReports {
 public:
  // Reports of one file written before the rest are only counted.
  static constexpr int kTold = 8;

  krCFileReports(const char* method, const krStr& file);
  ~krCFileReports();
  krCFileReports(const krCFileReports&) = delete;
  krCFileReports& operator=(const krCFileReports&) = delete;

  // Whether the report about to be made is written (and counts it).
  static bool tell();

 private:
  const char* mMethod;
  krStr mFile;
  krCFileReports* mOuter;
  bool mCounting = false;  // false on a thread the runtime does not know
  s64 mMade = 0;  // reports made while it lived, told or not
};

namespace krNDebugReport {

void assertWrite(const char* method, const char* path, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void logWrite(const char* method, const char* format, ...) __attribute__((format(printf, 2, 3)));
void errorWrite(const char* method, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace krNDebugReport
