/*
 * Exercises the read-string calls with no window: the dialog layer is forced headless, and each
 * test chooses whether the answer is the default text, a cancel or lines from standard input. That
 * choice and the hooks are process-wide, so TearDown resets both for the next test. The returned
 * pointer refers to storage that OSReadStringWipe can clear, so tests compare the text before
 * making another call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/os/os_extensions.h"
#include "platform/dialog.h"

namespace {

namespace fs = std::filesystem;
using vkt::platform::ReadStringSource;

struct ReadStringTest : ::testing::Test {
  void SetUp() override {
    vkt::platform::DialogForceHeadless(true);
    blocks = 0;
    static OSRuntimeHooks hooks{};
    // Each begin adds one and each end takes one away, so a balanced call leaves the counter at 0.
    hooks.threadBlockBegin = [] { ++blocks; };
    hooks.threadBlockEnd = [] { --blocks; };
    OSInstallRuntimeHooks(&hooks);
  }
  void TearDown() override {
    vkt::platform::DialogSetHeadlessReadSource(ReadStringSource::DefaultText);
    OSInstallRuntimeHooks(nullptr);
  }
  // Standard input from a file, as a person typing these lines.
  static void Type(const std::string& lines) {
    const fs::path path = fs::path(VKT_BINARY_DIR) / "test_data" / "read_string_input.txt";
    fs::create_directories(path.parent_path());
    // Binary mode keeps "\r\n" as written, and the temporary stream is closed before the file is
    // reopened as stdin.
    std::ofstream(path, std::ios::binary) << lines;
    // A fatal assertion needs a function returning void, and it leaves only Type, not the calling
    // test. The process's stdin stays on this file afterwards.
    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
  }
  static inline int blocks = 0;
};

TEST_F(ReadStringTest, HeadlessDefaultTextAnswers) {
  vkt::platform::DialogSetHeadlessReadSource(ReadStringSource::DefaultText);
  const char* text = OSReadStringWithDefault("Name", "Player One", 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Player One");
  EXPECT_EQ(blocks, 0);  // blocked for the dialog and back
  // A masked entry never shows the default text; no default is an empty text.
  EXPECT_STREQ(OSReadStringWithDefault("Password", "secret", VKT_READSTRING_MASKED), "");
  EXPECT_STREQ(OSReadString("Name", 0), "");
}

TEST_F(ReadStringTest, CancelGivesNull) {
  vkt::platform::DialogSetHeadlessReadSource(ReadStringSource::Cancel);
  // Null tells a cancel apart from an empty answer, which comes back as "".
  EXPECT_EQ(OSReadStringWithDefault("Name", "x", 0), nullptr);
}

TEST_F(ReadStringTest, StandardInputLinesAndEndOfInput) {
  vkt::platform::DialogSetHeadlessReadSource(ReadStringSource::StandardInput);
  Type("first line\r\nsecond\n");
  ::testing::internal::CaptureStderr();
  // The line ending is dropped whether it is "\r\n" or "\n". With both hints set, the prompt
  // checked below carries the e-mail wording.
  EXPECT_STREQ(OSReadString("Your e-mail", VKT_READSTRING_HINT_EMAIL | VKT_READSTRING_HINT_URL), "first line");
  EXPECT_STREQ(OSReadString("Again", VKT_READSTRING_MASKED), "second");
  EXPECT_EQ(OSReadString("Nothing left", 0), nullptr);
  const std::string prompts = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(prompts.find("Your e-mail (Please enter a valid Email address.): "), std::string::npos) << prompts;
}

TEST_F(ReadStringTest, LongTextIsCutAtAWholeCharacter) {
  vkt::platform::DialogSetHeadlessReadSource(ReadStringSource::DefaultText);
  std::string text;
  for (int i = 0; i < 600; ++i) text += "\xC3\xA9";  // é, two bytes each
  // The x shifts every é to an odd offset. Of 1 + 1200 bytes, 1 + 1022 come back, which is x and
  // 511 whole characters; one more byte would be half a character.
  const char* got = OSReadStringWithDefault("Name", ("x" + text).c_str(), 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(got), "x" + text.substr(0, 1022));  // 1023 bytes would split the last é
}

TEST_F(ReadStringTest, WipeClearsTheLastText) {
  vkt::platform::DialogSetHeadlessReadSource(ReadStringSource::DefaultText);
  const char* got = OSReadStringWithDefault("Name", "remember me", 0);
  ASSERT_NE(got, nullptr);
  OSReadStringWipe();
  // Read through the old pointer on purpose: the stored bytes themselves must be cleared, not
  // merely forgotten.
  EXPECT_STREQ(got, "");
}

}  // namespace
