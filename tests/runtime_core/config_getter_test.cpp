/*
 * Checks how the Config getters turn stored text into numbers and strings, and what they record
 * when they fail. Each test parses a small configuration text into the fixture's fresh store and
 * reads it back by section and key, by hash, or through the helpers with a second section or a
 * default. Error texts are compared in full against ErrorText, which rebuilds the store's layout.
 * Taking the error code clears it, so the order of the checks matters.
 */
#include <string>

#include "config_fixture.h"
#include "core/text/text.h"

namespace {

// The error text as the store builds it on a thread whose current entry is null.
std::string ErrorText(const char* name, const std::string& detail) {
  // The layout is name, null entry address, then an optional detail, cut to 127 characters. An
  // empty detail leaves out the dash too.
  std::string text = std::string(name) + " in 0x0000000000000000";
  if (!detail.empty()) text += " - " + detail;
  return text.substr(0, 127);
}

TEST_F(ConfigTest, IntegerValuesTable) {
  // The number rules show in the rows: 0x10 is hex 16, 010 is octal 8, and 12abc stops at the
  // first non-digit and gives 12. The word only gives 1 because it starts with on.
  Parse("[num]\na = on\nb = TRUE\nc = 0x10\nd = 010\ne = -3\nf = 12abc\ng = Off\nh = false\ni =   +7\nj = only\n");
  struct Case {
    const char* key;
    s32 want;
  } cases[] = {{"a", 1}, {"b", 1}, {"c", 16}, {"d", 8}, {"e", -3}, {"f", 12}, {"g", 0}, {"h", 0}, {"i", 7}, {"j", 1}};
  for (const Case& c : cases) {
    // 99 is not an expected value in any row, so a getter that succeeds without writing is caught.
    s32 value = 99;
    EXPECT_EQ(vktConfigGetInt("num", c.key, &value), 0) << c.key;
    EXPECT_EQ(value, c.want) << c.key;
    value = 99;
    // The section is hashed in capitals while the text has it in small letters, so the hash must
    // ignore case.
    EXPECT_EQ(vktConfigGetIntHash(ConfigKeyHash("NUM", c.key), &value), 0) << c.key;
    EXPECT_EQ(value, c.want) << c.key;
  }
  EXPECT_EQ(vktConfigGetError(), 0);
}

TEST_F(ConfigTest, FailuresRecordExactTexts) {
  // Long enough to force the cut: 58 characters come before the key, so 69 of the 100 letters fit
  // into 127.
  std::string longKey(100, 'K');
  Parse("[vkt]\nBad = abc\n" + longKey + " = abc\n");
  s32 value = 42;
  EXPECT_EQ(vktConfigGetInt("vkt", "Bad", &value), 1);
  EXPECT_EQ(value, 42);  // left unchanged
  EXPECT_EQ(std::string(vktConfigGetErrorString()),
            ErrorText("VKT_CONFIG_ERR_PARSE", "Config ([vkt]Bad) value (abc) could not be parsed as an integer"));
  EXPECT_EQ(vktConfigGetError(), VKT_CONFIG_ERR_PARSE);
  // Reading the code has reset it, so a second call reports no error.
  EXPECT_EQ(vktConfigGetError(), 0);

  EXPECT_EQ(vktConfigGetInt("vkt", longKey.c_str(), &value), 1);
  std::string cut = vktConfigGetErrorString();
  EXPECT_EQ(cut.size(), 127u);
  EXPECT_EQ(cut, ErrorText("VKT_CONFIG_ERR_PARSE", "Config ([vkt]" + longKey + ") value (abc) could not be parsed as an integer"));

  u32 hash = ConfigKeyHash("vkt", "Bad");
  // A lookup by hash does not have the names, so its text gives the hash in place of section and
  // key.
  EXPECT_EQ(vktConfigGetIntHash(hash, &value), 1);
  char hex[16];
  vktSnprintf(hex, sizeof hex, "%x", hash);
  EXPECT_EQ(std::string(vktConfigGetErrorString()),
            ErrorText("VKT_CONFIG_ERR_PARSE", "Config (hash=0x" + std::string(hex) + ") value (abc) could not be parsed as an integer"));

  char out[256];
  EXPECT_EQ(vktConfigGetString("vkt", "Nope", out), 1);
  EXPECT_EQ(std::string(vktConfigGetErrorString()),
            ErrorText("VKT_CONFIG_ERR_NOT_FOUND", "Configuration setting [vkt] [Nope] not found"));
  EXPECT_EQ(vktConfigGetStringHash(0x1234, out), 1);
  EXPECT_EQ(std::string(vktConfigGetErrorString()),
            ErrorText("VKT_CONFIG_ERR_NOT_FOUND", "Configuration setting [hash=0x1234] not found"));
  EXPECT_EQ(vktConfigGetString(nullptr, "Nope", out), 1);
  EXPECT_EQ(std::string(vktConfigGetErrorString()), ErrorText("VKT_CONFIG_ERR_PARAM", "Null ptr"));
  EXPECT_EQ(vktConfigGetInt("vkt", "Bad", nullptr), 1);
  EXPECT_EQ(std::string(vktConfigGetErrorString()), ErrorText("VKT_CONFIG_ERR_PARAM", ""));
  EXPECT_EQ(ConfigParseText(nullptr, 0), 1);
  EXPECT_EQ(std::string(vktConfigGetErrorString()), ErrorText("VKT_CONFIG_ERR_PARAM", "Null pointer for Config file."));
}

TEST_F(ConfigTest, EitherAndRuntimeConveniences) {
  Parse("[vkt]\nMemSize = 64\nFlag = on\nText = hi\nBad = x\n[game]\nLevel = 3\n");
  s32 value = 0;
  // There is no app section, so the value comes from game. The call succeeds although the first
  // lookup has recorded an error.
  EXPECT_EQ(ConfigGetIntEither("app", "game", "Level", &value), 0);
  EXPECT_EQ(value, 3);
  // The section that lacked the key is still reported.
  EXPECT_EQ(vktConfigGetError(), VKT_CONFIG_ERR_NOT_FOUND);
  EXPECT_NE(std::string(vktConfigGetErrorString()).find("[app] [Level]"), std::string::npos);
  char out[256];
  EXPECT_EQ(ConfigGetStringEither("vkt", "game", "Text", out), 0);
  EXPECT_STREQ(out, "hi");
  // The runtime helpers look in the vkt section, and the key's case does not matter.
  EXPECT_EQ(ConfigGetRuntimeInt("MEMSIZE", &value), 0);
  EXPECT_EQ(value, 64);
  EXPECT_EQ(ConfigGetRuntimeIntDefault("Missing", 7), 7);
  // A value that cannot be parsed gives the default, just like a missing key.
  EXPECT_EQ(ConfigGetRuntimeIntDefault("Bad", 8), 8);
  EXPECT_EQ(ConfigGetRuntimeBoolDefault("Flag", 0), 1);
  EXPECT_EQ(vktConfigGetError(), 0);  // the defaulted lookups report nothing
  EXPECT_EQ(ConfigGetRuntimeString("Text", out), 0);
  EXPECT_STREQ(out, "hi");

  // A module that is down answers 1 without an error.
  SubsystemMarkOff(SUBSYS_CONFIG);
  EXPECT_EQ(vktConfigGetInt("vkt", "MemSize", &value), 1);
  // The key does not exist either, yet nothing is recorded: the check for a running module comes
  // before the lookup.
  EXPECT_EQ(vktConfigGetString("vkt", "Nope", out), 1);
  EXPECT_EQ(vktConfigGetError(), 0);
}

}  // namespace
