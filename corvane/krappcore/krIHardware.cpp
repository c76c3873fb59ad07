#include "krappcore/krIHardware.h"

#include "krappcore/impl/velmorand/krCHardware.h"
#include "krcore/debug/krDebugReport.h"

namespace {
krIHardware* g_hardware = nullptr;

bool PrefixFolded(const krStr& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}
}  // namespace

void krIHardware::create() {
  if (g_hardware) {
    krReport("krIHardware::create", "Already created krIHardware.\n");
    delete g_hardware;
  }
  g_hardware = new krCHardware();
}

krIHardware* krIHardware::instanceGet() {
  if (!g_hardware) krReport("krIHardware::instanceGet", "Not created.\n");
  return g_hardware;
}

void krIHardware::destroy() {
  if (!g_hardware) {
    krReport("krIHardware::destroy", "Not created.\n");
    return;
  }
  delete g_hardware;
  g_hardware = nullptr;
}

bool krIHardware::webAddressAcceptable(const krStr& address) {
  size_t start = 0;
  if (PrefixFolded(address, "https://"))
    start = 8;
  else if (PrefixFolded(address, "http://"))
    start = 7;
  else
    return false;
  if (address.size() <= start) return false;
  // The address reaches the desktop's opener as one argument; a blank, a
  // control byte or a zero byte could only be a mistake or a trick.
  for (unsigned char byte : address)
    if (byte <= 0x20 || byte == 0x7F) return false;
  return address[start] != '/';
}
