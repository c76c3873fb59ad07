// The hardware service: the few questions and requests the game has for the
// machine (may the start go on, open a web address, the system pointer, is
// this a desktop with a window, is the pointer over the window).
#pragma once

#include "krcore/krStr.h"

class krIHardware {
 public:
  // A second create reports, releases the old service and replaces it.
  static void create();
  static krIHardware* instanceGet();
  static void destroy();

  virtual krStr extensionTextGet() = 0;
  virtual bool startUpRefused() = 0;
  // Opens an http or https address in the desktop's browser; anything else is
  // reported and refused. The runtime's result, 1 when refused.
  virtual s32 urlOpen(const krStr& address) = 0;
  virtual void systemCursorShow(bool visible) = 0;
  virtual bool isDesktop() = 0;
  // Once a frame: "enterClient" or "leaveClient" through the input manager
  // when the pointer crossed the window's edge.
  virtual void clientAreaPointerCheck(s32) {}
  virtual ~krIHardware() = default;

  // Whether the text may be handed to the desktop as a web address: http:// or
  // https:// followed by a host, without blanks or control characters.
  static bool webAddressAcceptable(const krStr& address);
};
