/*
 * Holds the one debug service behind a file-local pointer and gives its base class the log file.
 * create, instanceGet and destroy report misuse through krReport, while the base constructor opens
 * the log and the base destructor closes it. logWrite passes text on to that file and drops empty
 * text.
 */
#include "krcore/debug/krIDebug.h"

#include "krcore/debug/krCDebug.h"
#include "krcore/krCResourceName.h"
#include "krcore/krIFile.h"

namespace {

krIDebug* g_debug = nullptr;

constexpr s32 kLogKind = 1;       // writable, on the ram drive
constexpr s32 kLogWriteMode = 1;  // "wb": a new log at every start

}  // namespace

void krIDebug::create() {
  if (g_debug) {
    krReport("krIDebug::create", "krIDebug already created krIDebug.\n");
    // Cleared first: reports made while it goes down have no service to reach.
    krIDebug* old = g_debug;
    g_debug = nullptr;
    delete old;
  }
  // The pointer is set only once the constructor has returned, so instanceFind still answers null
  // for anything that runs during construction.
  g_debug = new krCDebug();
}

krIDebug* krIDebug::instanceGet() {
  if (!g_debug) krReport("krIDebug::instanceGet", "krIDebug not created.\n");
  return g_debug;
}

void krIDebug::destroy() {
  if (!g_debug) {
    krReport("krIDebug::destroy", "krIDebug not created.\n");
    return;
  }
  krIDebug* old = g_debug;
  g_debug = nullptr;
  delete old;
}

krIDebug* krIDebug::instanceFind() { return g_debug; }

krIDebug::krIDebug() : mLogFile(krIFile::create()) {
  mLogFile->open(krCResourceName("log.txt", kLogKind), kLogWriteMode);
}

krIDebug::~krIDebug() {
  if (mLogFile) mLogFile->close();
}

krStr krIDebug::stringFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  krStr text = stringFormatV(format, arguments);
  va_end(arguments);
  return text;
}

void krIDebug::logWrite(const krStr& text) {
  if (mLogFile && !text.empty()) mLogFile->write(text.data(), static_cast<u32>(text.size()));
}

bool krIDebug::logOpen() const { return mLogFile && mLogFile->isOpen(); }
