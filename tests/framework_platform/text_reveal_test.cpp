// Revealing text: one piece a step while more than the step's time has
// gathered (an ASCII byte, a whole UTF-8 sequence or a whole tag), never past
// the end of the text; delayed start and trigger.
#include "text_fixture.h"

using apptest::TextFramework;

namespace {

class Reveal : public TextFramework {
 protected:
  krCRevealingTextSpriteComponent* Typed(const std::string& settings) {
    return TextEntity<krCRevealingTextSpriteComponent>(
        "typed", krNIds::krCRevealingTextSpriteComponent,
        "font = \"fonts/dejavusans.ttf\", fontSize = \"12\", width = \"300\", alignmentH = \"left\", " + settings);
  }
};

TEST_F(Reveal, OnePieceAStepAndCompleteTheStepAfter) {
  // Localised texts lose their tags; markup comes in at run time.
  krCRevealingTextSpriteComponent* typed = Typed("msPerChar = \"100\",");
  typed->textSet(krStr("H\xC3\xA9<b>y"));
  EXPECT_EQ(typed->fullTextGet(), "H\xC3\xA9<b>y");
  EXPECT_EQ(typed->textGet(), "");  // starts out empty
  EXPECT_TRUE(typed->isRunning());
  const struct {
    const char* shown;
    bool complete;
  } steps[] = {
      {"", false}, {"H", false}, {"H\xC3\xA9", false}, {"H\xC3\xA9<b>", false}, {"H\xC3\xA9<b>y", false},
      {"H\xC3\xA9<b>y", true}, {"H\xC3\xA9<b>y", true},
  };
  int update = 1;
  for (const auto& s : steps) {
    typed->update(100);
    EXPECT_EQ(typed->textGet(), s.shown) << "update " << update;
    EXPECT_EQ(typed->renderDataGet().textGet(), s.shown) << "update " << update;
    EXPECT_EQ(typed->isComplete(), s.complete) << "update " << update;
    ++update;
  }
  EXPECT_TRUE(typed->isRunning());
  EXPECT_EQ(typed->fullTextGet(), "H\xC3\xA9<b>y");
  EXPECT_EQ(Output(), "");
}

TEST_F(Reveal, ALongUpdateRevealsSeveralAndCarriesTheRest) {
  krCRevealingTextSpriteComponent* typed = Typed("textKey = \"twelve\", msPerChar = \"100\",");
  typed->update(1000);
  EXPECT_EQ(typed->textGet(), "abcdefghi");
  typed->update(1);  // 100 ms were kept: 101 is past the step
  EXPECT_EQ(typed->textGet(), "abcdefghij");
  typed->update(0);
  EXPECT_EQ(typed->textGet(), "abcdefghij");
}

TEST_F(Reveal, TheInkNeverShrinksWhileRevealing) {
  krCRevealingTextSpriteComponent* typed = Typed("textKey = \"twelve\", msPerChar = \"100\",");
  s32 width = typed->textWidthGet();
  EXPECT_EQ(width, 0);
  while (!typed->isComplete()) {
    typed->update(101);
    EXPECT_GE(typed->textWidthGet(), width) << typed->textGet();
    width = typed->textWidthGet();
  }
  EXPECT_EQ(typed->textGet(), "abcdefghijkl");
  EXPECT_GT(width, 60);
}

TEST_F(Reveal, DelayedStartWaitsForTrigger) {
  const struct {
    const char* value;
    bool delayed;
  } cases[] = {{"true", true}, {"True", false}, {"1", false}, {"", false}};
  for (const auto& c : cases) {
    krCRevealingTextSpriteComponent* typed =
        Typed(std::string("textKey = \"hello\", msPerChar = \"10\", delayedStart = \"") + c.value + "\",");
    EXPECT_EQ(typed->delayedStartGet(), c.delayed) << c.value;
    EXPECT_EQ(typed->isRunning(), !c.delayed) << c.value;
    typed->update(50);
    EXPECT_EQ(typed->textGet().empty(), c.delayed) << c.value;
  }
  OutputClear();
  krCRevealingTextSpriteComponent* typed = Typed("textKey = \"hello\", msPerChar = \"10\", delayedStart = \"true\",");
  typed->update(500);
  EXPECT_EQ(typed->textGet(), "");
  EXPECT_FALSE(typed->isComplete());
  typed->trigger();
  EXPECT_EQ(Output(), "");
  EXPECT_TRUE(typed->isRunning());
  typed->update(25);
  EXPECT_EQ(typed->textGet(), "He");
  // Triggered again while running: reported, then from the start; the shown
  // text changes at the next step.
  typed->trigger();
  EXPECT_EQ(OutputCount("ERROR(krCRevealingTextSpriteComponent::trigger) Already running."), 1);
  EXPECT_EQ(typed->textGet(), "He");
  typed->update(11);
  EXPECT_EQ(typed->textGet(), "H");
  // A new text restarts and, with delayed start, waits again.
  typed->textSet(krStr("Bye"));
  EXPECT_EQ(typed->textGet(), "");
  EXPECT_FALSE(typed->isRunning());
  EXPECT_EQ(typed->fullTextGet(), "Bye");
}

TEST_F(Reveal, PiecesCutShortByTheEndStopThere) {
  const struct {
    const char* text;
    std::vector<std::string> shown;  // after each 11 ms step
  } cases[] = {
      {"x<b", {"x", "x<b", "x<b"}},
      {"ab\xE2\x82", {"a", "ab", "ab", "ab"}},  // a sequence announcing more bytes than are left
      {"\xF0\x9F\x98\x80!", {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80!"}},
  };
  for (const auto& c : cases) {
    krCRevealingTextSpriteComponent* typed = Typed("msPerChar = \"10\",");
    typed->textSet(krStr(c.text));
    for (size_t i = 0; i < c.shown.size(); ++i) {
      typed->update(11);
      EXPECT_EQ(typed->textGet(), c.shown[i]) << c.text << " step " << i;
    }
    typed->update(11);
    EXPECT_TRUE(typed->isComplete()) << c.text;
  }
}

TEST_F(Reveal, DefaultsAndNoTimePerCharacter) {
  krCRevealingTextSpriteComponent* typed = Typed("textKey = \"hello\",");
  EXPECT_EQ(typed->msPerCharGet(), 1000);
  typed->update(1000);
  EXPECT_EQ(typed->textGet(), "");
  typed->update(1);
  EXPECT_EQ(typed->textGet(), "H");
  // No time per character: everything left in one update, and complete.
  krCRevealingTextSpriteComponent* at0 = Typed("textKey = \"twelve\", msPerChar = \"0\",");
  at0->update(16);
  EXPECT_EQ(at0->textGet(), "abcdefghijkl");
  EXPECT_TRUE(at0->isComplete());
  // Never given a text: done at its first step.
  krCEntity entity(krStr("bare"));
  auto* bare = static_cast<krCRevealingTextSpriteComponent*>(
      entity.componentAdd(krNIds::krCRevealingTextSpriteComponent));
  bare->update(300);
  EXPECT_TRUE(bare->isComplete());
}

}  // namespace
