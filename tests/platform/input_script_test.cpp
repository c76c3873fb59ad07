// Input scripts: what a line may say, how a bad one is named, and when the
// player hands each event out.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/input_script.h"

namespace vkt::platform {
namespace {

TEST(InputScript, LinesBecomeEvents) {
  InputScript script = InputScriptParse(
      "  # comment\r\n"
      "\n"
      "0 pointer-move 0 32767\r\n"
      "3 pointer-down middle 4 5\n"
      "3 pointer-up 2\n"
      "7 key-down Left Shift\n"
      "7 key-up ENTER\n"
      "7 key-down esc\n"
      "8 char U+1F600\n"
      "8 char two words\n"
      "9 wait 250\n"
      "9 deactivate\n"
      "9 activate\n"
      "10 close\n"
      "10 quit\n");
  ASSERT_EQ(script.errorLine, 0) << script.error;
  ASSERT_EQ(script.events.size(), 13u);
  const ScriptEvent* e = script.events.data();
  EXPECT_EQ(e[0].action, ScriptAction::PointerMove);
  EXPECT_EQ(e[0].line, 3);
  EXPECT_EQ(e[0].y, 32767);
  EXPECT_EQ(e[1].action, ScriptAction::PointerDown);
  EXPECT_EQ(e[1].button, SDL_BUTTON_MIDDLE);
  EXPECT_TRUE(e[1].hasPosition);
  EXPECT_EQ(e[1].x, 4);
  EXPECT_FALSE(e[2].hasPosition);
  EXPECT_EQ(e[3].scancode, SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(e[4].action, ScriptAction::KeyUp);
  EXPECT_EQ(e[4].scancode, SDL_SCANCODE_RETURN);
  EXPECT_EQ(e[4].keycode, SDLK_RETURN);
  EXPECT_EQ(e[5].scancode, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(e[6].text, "\xF0\x9F\x98\x80");
  EXPECT_EQ(e[7].text, "two words");
  EXPECT_EQ(e[8].waitMs, 250);
  EXPECT_EQ(e[12].action, ScriptAction::Quit);
  EXPECT_EQ(e[12].frame, 10u);
}

TEST(InputScript, AMalformedLineIsNamedAndEndsTheScript) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"x pointer-move 1 2", "begins with its frame number"},
      {"-1 close", "begins with its frame number"},
      {"5", "an event must follow"},
      {"5 jump", "unknown event \"jump\""},
      {"5 pointer-move 1", "x and y"},
      {"5 pointer-move 1 40000", "x and y"},
      {"5 pointer-move 1 2 3", "unexpected \"3\""},
      {"5 pointer-down 4", "needs a button"},
      {"5 pointer-up left 1", "optional x and y"},
      {"5 key-down", "needs a key name"},
      {"5 key-down nokey", "unknown key \"nokey\""},
      {"5 char", "needs the text"},
      {"5 char U+D800", "not a character"},
      {"5 char U+12x", "hexadecimal"},
      {"5 char \xC3", "not UTF-8"},
      {"5 char 0123456789012345678901234567890123", "more than 31 bytes"},
      {"5 wait", "milliseconds"},
      {"5 wait 600001", "milliseconds"},
      {"5 close now", "unexpected \"now\""},
      {"5 screenshot", "runtime path of the PNG"},
      {"0 screenshot ram://x.png", "frame 0 is never presented"},
      {"5 snapshot", "runtime path of the PNG"},
      {"5 wait-frames 0", "count of frames"},
      {"5 wait-frames", "count of frames"},
      {"5 wait-frames 2 3", "unexpected \"3\""},
      {"4 close", "frame 4 comes after frame 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    InputScript script = InputScriptParse(std::string("5 activate\n# note\n") + c.line + "\n9 close\n");
    EXPECT_EQ(script.errorLine, 3);
    EXPECT_NE(script.error.find(c.why), std::string::npos) << script.error;
    ASSERT_EQ(script.events.size(), 1u) << "the lines before the bad one are kept, none after it";
    EXPECT_EQ(script.events[0].action, ScriptAction::Activate);
  }
}

// A screenshot keeps the rest of its line as the path, blanks and all.
TEST(InputScript, AScreenshotTakesItsPath) {
  InputScript script = InputScriptParse(
      "1 screenshot ram://shots/a.png\n4 screenshot  ram://my shot.png \n4 snapshot ram://later shot.png\n");
  ASSERT_EQ(script.errorLine, 0) << script.error;
  ASSERT_EQ(script.events.size(), 3u);
  EXPECT_EQ(script.events[2].action, ScriptAction::Snapshot);
  EXPECT_EQ(script.events[2].text, "ram://later shot.png");
  EXPECT_EQ(script.events[0].action, ScriptAction::Screenshot);
  EXPECT_EQ(script.events[0].frame, 1u);
  EXPECT_EQ(script.events[0].text, "ram://shots/a.png");
  EXPECT_EQ(script.events[1].text, "ram://my shot.png");
}

TEST(InputScript, PlayerWaitsForFramesAndForTheClock) {
  InputScript script = InputScriptParse("0 activate\n2 close\n2 wait 100\n2 quit\n3 deactivate\n");
  ASSERT_EQ(script.errorLine, 0);
  InputScriptPlayer player;
  player.Start(script.events);
  auto t0 = InputScriptPlayer::Clock::now();
  using std::chrono::milliseconds;
  auto next = [&](InputScriptPlayer::Clock::time_point at) {
    const ScriptEvent* e = player.TakeDue(at);
    return e ? int(e->action) : -1;
  };
  EXPECT_EQ(next(t0), int(ScriptAction::Activate));
  EXPECT_EQ(next(t0), -1) << "frame 2 is not presented yet";
  player.SetFramesPresented(3);
  EXPECT_EQ(next(t0), int(ScriptAction::Close));
  EXPECT_EQ(next(t0), -1) << "the wait holds the rest";
  EXPECT_EQ(player.MsUntilWaitEnds(t0), 101);
  EXPECT_EQ(next(t0 + milliseconds(99)), -1);
  EXPECT_EQ(next(t0 + milliseconds(100)), int(ScriptAction::Quit));
  EXPECT_EQ(next(t0 + milliseconds(100)), int(ScriptAction::Deactivate));
  EXPECT_FALSE(player.Playing());
  EXPECT_EQ(player.MsUntilWaitEnds(t0), -1);
}

// A frame wait counts presents from the moment it is taken, whatever the
// clock says: a game busy loading presents nothing, and what follows waits.
TEST(InputScript, PlayerWaitsForFramesPresentedAfterAFrameWait) {
  InputScript script = InputScriptParse("2 wait 100\n2 wait-frames 3\n2 close\n2 quit\n");
  ASSERT_EQ(script.errorLine, 0) << script.error;
  InputScriptPlayer player;
  player.Start(script.events);
  auto t0 = InputScriptPlayer::Clock::now();
  using std::chrono::milliseconds;
  auto next = [&](InputScriptPlayer::Clock::time_point at) {
    const ScriptEvent* e = player.TakeDue(at);
    return e ? int(e->action) : -1;
  };
  player.SetFramesPresented(2);
  EXPECT_EQ(next(t0), -1);
  // The clock runs on without a frame: the frame wait, taken at frame 2, holds.
  EXPECT_EQ(next(t0 + milliseconds(5000)), -1);
  EXPECT_EQ(player.MsUntilWaitEnds(t0 + milliseconds(5000)), -1);
  player.SetFramesPresented(4);
  EXPECT_EQ(next(t0 + milliseconds(5000)), -1);
  player.SetFramesPresented(5);
  EXPECT_EQ(next(t0 + milliseconds(5000)), int(ScriptAction::Close));
  EXPECT_EQ(next(t0 + milliseconds(5000)), int(ScriptAction::Quit));
  EXPECT_FALSE(player.Playing());
}

// A followed script arrives in pieces: a line is read once its newline has
// come, and the rules of a whole script hold across the pieces (frames never
// go down, a malformed line stops the script for good).
TEST(InputScript, AFollowedScriptIsReadLineByLineAsItGrows) {
  InputScriptReader reader;
  InputScript first = reader.Feed("5 pointer-move 1 2\n6 key-do");
  ASSERT_EQ(first.errorLine, 0) << first.error;
  ASSERT_EQ(first.events.size(), 1u) << "the line without its newline waits";
  InputScript second = reader.Feed("wn space\n# note\n\n");
  ASSERT_EQ(second.events.size(), 1u);
  EXPECT_EQ(second.events[0].action, ScriptAction::KeyDown);
  EXPECT_EQ(second.events[0].line, 2);
  EXPECT_TRUE(reader.Feed("").events.empty());
  InputScript late = reader.Feed("6 key-up space\n4 close\n9 quit\n");
  ASSERT_EQ(late.events.size(), 1u) << "the lines before the bad one are kept";
  EXPECT_EQ(late.errorLine, 6);
  EXPECT_NE(late.error.find("frame 4 comes after frame 6"), std::string::npos) << late.error;
  EXPECT_TRUE(reader.Stopped());
  EXPECT_TRUE(reader.Feed("10 quit\n").events.empty()) << "nothing after a bad line";

  // A whole script is the same reader told that nothing more comes: its last
  // line needs no newline.
  InputScriptReader whole;
  EXPECT_EQ(whole.Feed("1 close\n2 quit", true).events.size(), 2u);
  EXPECT_EQ(InputScriptParse("1 close\n2 quit").events.size(), 2u);
}

// Events appended while the player runs play after the others, under the
// same waits; a followed player counts as playing when it has run out, so
// the window goes on asking it.
TEST(InputScript, AppendedEventsPlayAfterTheOthers) {
  InputScriptPlayer player;
  player.Start(InputScriptParse("1 activate\n1 wait 100\n").events);
  player.SetFollowing(true);
  player.SetFramesPresented(1);
  auto t0 = InputScriptPlayer::Clock::now();
  using std::chrono::milliseconds;
  const ScriptEvent* first = player.TakeDue(t0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->action, ScriptAction::Activate);
  EXPECT_EQ(player.TakeDue(t0), nullptr);
  EXPECT_TRUE(player.Playing());
  InputScriptReader reader;
  player.Append(reader.Feed("1 close\n3 quit\n").events);
  EXPECT_EQ(first->action, ScriptAction::Activate) << "an event taken stays where it was";
  EXPECT_EQ(player.TakeDue(t0 + milliseconds(50)), nullptr) << "the wait read before holds what came later";
  const ScriptEvent* close = player.TakeDue(t0 + milliseconds(100));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->action, ScriptAction::Close);
  EXPECT_EQ(player.TakeDue(t0 + milliseconds(100)), nullptr) << "frame 3 is not presented yet";
  player.SetFramesPresented(3);
  const ScriptEvent* quit = player.TakeDue(t0 + milliseconds(100));
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->action, ScriptAction::Quit);
  EXPECT_TRUE(player.Playing());
  player.SetFollowing(false);
  EXPECT_FALSE(player.Playing());
}

}  // namespace
}  // namespace vkt::platform
