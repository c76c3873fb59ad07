// The read-string dialog as a real window: an X server without a screen (Xvfb)
// and xdotool typing into it, as a person would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/os/os_extensions.h"
#include "platform/dialog.h"
#include "tests/support/xvfb_server.h"


namespace {

// A private X server and xdotool driving it. A dialog that never shows is told
// by the suite's limit, not by a clock: a loaded machine takes its time to
// bring up the dialog's window with the software renderer.
struct VirtualDisplay {
  VirtualDisplay() {
    if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xdotool")) return;
    server = std::make_unique<vkt_test::XvfbServer>("640x480x24");
    ready = server->Ready();
    if (ready) display = server->Display();
  }
  bool Drive(const std::string& xdotoolArgs) const {
    return std::system(("DISPLAY=" + display + " xdotool " + xdotoolArgs + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::unique_ptr<vkt_test::XvfbServer> server;
  std::string display;
  bool ready = false;
};

TEST(ReadStringWindow, TypedTextComesBackAndMaskedEntryStartsEmpty) {
  VirtualDisplay x;
  if (!x.ready) GTEST_SKIP() << "no Xvfb/xdotool here";
  const std::string oldDriver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("DISPLAY", x.display.c_str(), 1);
  vkt::platform::DialogForceHeadless(false);

  struct Case {
    u32 flags;
    const char* typed;
    const char* key;
    const char* expected;  // null: cancelled
  } cases[] = {
      {0, "One", "Return", "PlayerOne"},
      {VKT_READSTRING_MASKED, "s3cret", "Return", "s3cret"},
      {0, "ignored", "Escape", nullptr},
  };
  for (const Case& c : cases) {
    auto answer = std::async(std::launch::async, [&] {
      const char* text = OSReadStringWithDefault("Enter your name", "Player", c.flags);
      return text ? std::string(text) : std::string("(null)");
    });
    // Keys go to the window that has the keyboard, and without a window
    // manager that is the one under the pointer: wait for a viewable window,
    // not one that merely exists, and click into it, as a person would,
    // before typing.
    bool driven = x.Drive("search --sync --onlyvisible --name 'Enter your name' mousemove --window %1 --sync 5 5 "
                          "click 1") &&
                  x.Drive(std::string("type --delay 5 '") + c.typed + "'") && x.Drive(std::string("key ") + c.key);
    if (!driven) {
      // Take the server away so the dialog's connection ends and the test fails instead of hanging.
      x.server.reset();
      FAIL() << "the dialog did not take the typed text: " << c.typed;
    }
    EXPECT_EQ(answer.get(), c.expected ? c.expected : "(null)") << c.typed;
  }
  if (oldDriver.empty()) ::unsetenv("SDL_VIDEODRIVER");
  else ::setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
  ::unsetenv("DISPLAY");
}

}  // namespace
