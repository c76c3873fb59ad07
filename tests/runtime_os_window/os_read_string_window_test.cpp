// The read-string dialog as a real window: an X server without a screen (Xvfb)
// and xdotool typing into it, as a person would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include <unistd.h>

#include "core/os/os_extensions.h"
#include "platform/dialog.h"

// The X11, D-Bus and SDL2 libraries keep blocks for the life of the process that the
// leak checker cannot attribute; under AddressSanitizer only memory errors count here.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

struct VirtualDisplay {
  VirtualDisplay() {
    if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xdotool")) return;
    display = ":" + std::to_string(90 + ::getpid() % 400);
    pidFile = std::string(VKT_BINARY_DIR) + "/test_data/xvfb" + display.substr(1) + ".pid";
    std::filesystem::create_directories(std::string(VKT_BINARY_DIR) + "/test_data");
    const std::string start = "Xvfb " + display + " -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 & echo $! > " +
                              pidFile + "; for i in $(seq 50); do xdpyinfo -display " + display +
                              " >/dev/null 2>&1 && exit 0; sleep 0.1; done; exit 1";
    ready = std::system(start.c_str()) == 0;
  }
  ~VirtualDisplay() {
    if (!pidFile.empty()) std::system(("kill $(cat " + pidFile + ") 2>/dev/null; rm -f " + pidFile).c_str());
  }
  bool Drive(const std::string& xdotoolArgs) const {
    return std::system(("DISPLAY=" + display + " xdotool " + xdotoolArgs + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string display, pidFile;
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
    ASSERT_TRUE(x.Drive("search --sync --name 'Enter your name'"));
    ASSERT_TRUE(x.Drive(std::string("type --delay 5 '") + c.typed + "'"));
    ASSERT_TRUE(x.Drive(std::string("key ") + c.key));
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), c.expected ? c.expected : "(null)") << c.typed;
  }
  if (oldDriver.empty()) ::unsetenv("SDL_VIDEODRIVER");
  else ::setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
  ::unsetenv("DISPLAY");
}

}  // namespace
