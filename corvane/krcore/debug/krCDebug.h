// The debug service on this platform; it also logs the texts the mouse
// extension sends.
#pragma once

#include "krcore/debug/krIDebug.h"

class krCDebug : public krIDebug {
 public:
  krCDebug();
  ~krCDebug() override;

  krStr stringFormatV(const char* format, va_list arguments) override;

  // The mouse extension's callback of type 0: logs the text, hands it back.
  static s32 winMouseExtCallback(void* text, void* userData);

 private:
  char* mFormatBuffer;
};
