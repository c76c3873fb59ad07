// The debug service: the framework's one sink for reports and log lines, the
// file log.txt on the writable drive, truncated at every start.
#pragma once

#include <cstdarg>

#include <boost/shared_ptr.hpp>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krStr.h"

class krIFile;

class krIDebug {
 public:
  // A second create reports and replaces the first service.
  static void create();
  static krIDebug* instanceGet();
  static void destroy();
  // The service without a report when there is none (the reports' own lookup).
  static krIDebug* instanceFind();

  // The format with its arguments, at most kFormatBytes - 1 bytes of it.
  krStr stringFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual krStr stringFormatV(const char* format, va_list arguments) = 0;
  // Every byte of the text to the log, nothing added.
  void logWrite(const krStr& text);
  bool logOpen() const;

  virtual ~krIDebug();

  static constexpr int kFormatBytes = 4096;

 protected:
  krIDebug();

  boost::shared_ptr<krIFile> mLogFile;
};
