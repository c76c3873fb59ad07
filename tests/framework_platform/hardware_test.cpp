// The hardware service on the host's own extensions: the start-up check, the
// pointer crossing the window's edge, the system pointer and web addresses
// handed to the desktop.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "krappcore/krIHardware.h"
#include "krappcore/krIInputManager.h"
#include "krcore/impl/velmorand/windowsMouseExt.h"

namespace fs = std::filesystem;
using apptest::AppFramework;
using apptest::MessageRecorder;

namespace {

class Hardware : public AppFramework {
 protected:
  void SetUp() override {
    AppFramework::SetUp();
    krIHardware::create();
    krIInputManager::create();
  }
  void TearDown() override {
    // Ended in the reverse of the order SetUp made them, and before the application fixture
    // beneath them goes.
    krIInputManager::destroy();
    krIHardware::destroy();
    AppFramework::TearDown();
  }
  // The pointer inside, outside, then inside the client area, one check after each.
  std::vector<std::string> CrossingMessages() {
    MessageRecorder recorder(krIInputManager::instanceGet(), {"enterClient", "leaveClient"});
    std::vector<std::string> perFrame;
    platformhost::RunApp([&] {
      platformhost::PointerMove(10, 10);
      krIHardware::instanceGet()->clientAreaPointerCheck(16);
      perFrame.push_back(Joined(recorder));
      platformhost::PointerLeave();
      krIHardware::instanceGet()->clientAreaPointerCheck(16);
      perFrame.push_back(Joined(recorder));
      platformhost::PointerMove(20, 30);
      krIHardware::instanceGet()->clientAreaPointerCheck(16);
      // The second check finds the pointer still inside: a service that sent enterClient on each
      // check would give "enterClient;enterClient;" as the third entry.
      krIHardware::instanceGet()->clientAreaPointerCheck(16);
      perFrame.push_back(Joined(recorder));
    });
    return perFrame;
  }
  // Empties the recorder as it reads it, so an entry holds just the messages since the last call:
  // one leaveClient gives "leaveClient;", none gives "".
  static std::string Joined(MessageRecorder& recorder) {
    std::string text;
    for (const std::string& name : recorder.seen) text += name + ";";
    recorder.seen.clear();
    return text;
  }
};

TEST_F(Hardware, TheHostNeverRefusesTheStart) {
  EXPECT_TRUE(windowsMouseExtAvailable());
  EXPECT_FALSE(krIHardware::instanceGet()->startUpRefused());
  EXPECT_TRUE(krIHardware::instanceGet()->isDesktop());
}

TEST_F(Hardware, PointerCrossingTheWindowEdgeSendsLeaveAndEnterOnce) {
  // The first entry is empty because the pointer counts as inside from the start, so finding it
  // there is no crossing.
  EXPECT_EQ(CrossingMessages(), (std::vector<std::string>{"", "leaveClient;", "enterClient;"}));
}

TEST_F(Hardware, WithoutTheMouseExtensionThePointerCountsAsInsideAndTheWindowHidesIt) {
  // SetUp has already created the service, so the test relies on the extension being looked up
  // when it is used, not at creation.
  ExtensionHide(kWindowsMouseExtHash);
  EXPECT_EQ(CrossingMessages(), (std::vector<std::string>{"", "", ""}));
  // The four checks of CrossingMessages share one report of the missing extension.
  EXPECT_EQ(OutputCount("error loading extension: windowsMouseExt"), 1) << Output();
  EXPECT_FALSE(krIHardware::instanceGet()->startUpRefused());
  EXPECT_EQ(krIHardware::instanceGet()->extensionTextGet(), "");

  // The pointer is hidden while the counter is below 0, so the checks that follow mean something
  // only from a start at exactly 0.
  ASSERT_EQ(platformhost::CursorCounter(), 0);
  krIHardware::instanceGet()->systemCursorShow(false);
  EXPECT_LT(platformhost::CursorCounter(), 0);
  krIHardware::instanceGet()->systemCursorShow(true);
  EXPECT_EQ(platformhost::CursorCounter(), 0);
}

TEST_F(Hardware, TheMouseExtensionHidesAndShowsTheSystemPointer) {
  // The debug service asks to show it too: shows do not pile up against a hide.
  windowsMouseExtCursorShow(1);
  windowsMouseExtCursorShow(1);
  // Had the two shows counted up to 2, the single hide below would leave 1 and the pointer still
  // visible.
  EXPECT_EQ(platformhost::CursorCounter(), 0);
  krIHardware::instanceGet()->systemCursorShow(false);
  EXPECT_LT(platformhost::CursorCounter(), 0);
  krIHardware::instanceGet()->systemCursorShow(true);
  EXPECT_EQ(platformhost::CursorCounter(), 0);
}

TEST_F(Hardware, ASecondCreateReportsAndReplacesTheService) {
  krIHardware* first = krIHardware::instanceGet();
  krIHardware::create();
  EXPECT_NE(Output().find("Already created krIHardware."), std::string::npos) << Output();
  // A comparison with the first pointer would prove nothing, since a released object's address can
  // be used again for the new one.
  EXPECT_NE(krIHardware::instanceGet(), nullptr);
  (void)first;  // released by the second create (the sanitizer build checks it)
}

// Only plain web addresses may reach the desktop's opener.
TEST(WebAddress, OnlyHttpAndHttpsWithoutBlanksOrControlBytes) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"https://example.org/x", true}, {"http://example.org", true},   {"HTTPS://Example.org/A?b=c", true},
      {"https://", false},              {"https:///etc", false},       {"calc", false},
      {"mailto:a@b", false},            {"file:///etc/passwd", false}, {"/bin/sh -c id", false},
      {"https://a b", false},           {"https://a\tb", false},       {"https://a\x01", false},
      {"https://a\x7f", false},         {"ftp://example.org", false},  {"", false},
      {" https://example.org", false},  {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(krIHardware::webAddressAcceptable(c.text), c.accepted) << c.text;
  EXPECT_FALSE(krIHardware::webAddressAcceptable(krStr(std::string("https://a\0b", 11))));
}

// A stand-in for the desktop's opener on PATH that writes its arguments down.
class UrlOpen : public Hardware {
 protected:
  void SetUp() override {
    Hardware::SetUp();
    bin = fs::path(enginehost::RamFolder()) / "fakebin";
    fs::create_directories(bin);
    record = bin / "opened.txt";
    std::ofstream script(bin / "xdg-open");
    // printf repeats its format for each argument, the count first: one address gives
    // "1|address|", while an address split in two would give "2|a|b|". Appending keeps the trace
    // of every run.
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" << record.string() << "'\n";
    script.close();
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    // The fake's folder goes in front, so a search of PATH finds this xdg-open before a real one.
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a changed PATH would reach the tests that
    // run after this one.
    setenv("PATH", savedPath.c_str(), 1);
    Hardware::TearDown();
  }
  std::string Opened() const {
    // A record that was never written cannot be opened and reads as "", which is how a test sees
    // that the opener did not run.
    std::ifstream in(record);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path bin, record;
  std::string savedPath;
};

TEST_F(UrlOpen, AWebAddressReachesTheOpenerAsOneArgument) {
  EXPECT_EQ(krIHardware::instanceGet()->urlOpen("https://example.org/x"), 0);
  // Read straight after the call, so urlOpen must not return before the opener has written its
  // line.
  EXPECT_EQ(Opened(), "1|https://example.org/x|");
}

TEST_F(UrlOpen, AnythingElseIsReportedAndRunsNothing) {
  for (const char* text : {"calc", "mailto:a@b", "file:///etc/passwd", "/bin/sh -c id"}) {
    OutputClear();
    EXPECT_EQ(krIHardware::instanceGet()->urlOpen(text), 1) << text;
    EXPECT_NE(Output().find(std::string("Refused to open ") + text), std::string::npos) << Output();
  }
  EXPECT_EQ(Opened(), "");
}

}  // namespace
