// The names the new-player window may store: a quote would end the name's
// value early in global.txt and plant keys there, control characters have no
// place on screen; both go before the empty and duplicate checks.
#include <gtest/gtest.h>

#include <string>

#include "hog_fixture.h"
#include "krhogcore/components/gui/krCPlayerScreensGui.h"

namespace {

using PlayerNames = hogtest::HogCore;

TEST_F(PlayerNames, QuotesAndControlCharactersGoEverythingElseStays) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"Bo\"b", "Bob"},
      {"\"\"", ""},  // nothing left: the window then asks for a name
      {"Ann\t\r\n", "Ann"},
      {"x\x7fy\x01z", "xyz"},
      {"Zo\xc3\xab O'Neil", "Zo\xc3\xab O'Neil"},  // UTF-8, blanks and apostrophes stay
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(krCNewPlayerGui::nameStorable(krStr(c.typed))), c.stored) << c.typed;
}

}  // namespace
