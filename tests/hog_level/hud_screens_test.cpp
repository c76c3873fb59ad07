// The screens over a level, built from the demo game's own layouts: the
// conversations before and after a level, the round score window, the
// congratulations over a finished puzzle and the level's HUD.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCButtonDelayComponent.h"
#include "krappcore/gui/krCCommodityButtonComponent.h"
#include "krappcore/gui/krCNotificationsGui.h"
#include "krappcore/text/krCRevealingTextSpriteComponent.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCConversationGui.h"
#include "krhogcore/components/gui/krCGameGui.h"
#include "krhogcore/components/gui/krCRoundCongratulationsGui.h"
#include "krhogcore/components/gui/krCRoundScoreGui.h"
#include "krhogcore/components/krCLevelCompleteCheckerComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "krhogcore/src/krHogMessages.h"
#include "level_fixture.h"

namespace {

namespace fs = std::filesystem;
using apptest::MessageRecorder;
using leveltest::ScenesAsked;

// Answers the messages it is given as handled, as a pick list with
// something to hint on does.
class Handler : public krIMessageListener {
 public:
  Handler(const krCUniqueId& type) : mType(type) { krCHogMessageDispatcher::instanceGet()->listenerRegister(type, this); }
  ~Handler() override { messagesDeregister(); }
  void messagesRegister() override {}
  void messagesDeregister() override {
    if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet()) hog->listenerDeregister(mType, this);
  }
  bool messageProcess(const krCUniqueId&, void*) override { return true; }

 private:
  krCUniqueId mType;
};

// Keeps the text payloads of "conversationComplete" as they were sent.
class TextRecorder : public krIMessageListener {
 public:
  TextRecorder() { krCHogMessageDispatcher::instanceGet()->listenerRegister(krNIds::conversationComplete, this); }
  ~TextRecorder() override { messagesDeregister(); }
  void messagesRegister() override {}
  void messagesDeregister() override {
    if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
      hog->listenerDeregister(krNIds::conversationComplete, this);
  }
  bool messageProcess(const krCUniqueId&, void* payload) override {
    texts.push_back(*static_cast<const krStr*>(payload));
    return false;
  }
  std::vector<std::string> texts;
};

// A component of no behaviour, standing for a spot-the-difference game's
// component where the factory has none of its own.
class Marker : public krIComponent {
 public:
  explicit Marker(krCEntity* owner) : krIComponent(owner) {}
};

// The game's factory, and the marker under the spot-the-difference game's
// type where the game has no component of that type yet.
struct ScreensFactory : krCHogComponentFactory {
  static void create() { install(new ScreensFactory()); }
  void componentCreatorsRegister() override {
    krCHogComponentFactory::componentCreatorsRegister();
    if (!componentTypeExists(krNIds::krCSpotTheDiffMinigameComponent))
      creatorRegister(krNIds::krCSpotTheDiffMinigameComponent, creatorOf<Marker>);
  }
};

const char kStrings[] =
    "tlev-pre_1m1 = \"Line one\",\r\n"
    "tlev-pre_2m2 = \"Line two\",\r\n"
    "tlev-pre_1m3 = \"Line three\",\r\n"
    "tlev-pre_2m11 = \"Line eleven\",\r\n"
    "tlev-post_2m1 = \"Goodbye\",\r\n"
    "chatm1 = \"Not a line\",\r\n"
    "tlevTitle = \"The test level\",\r\n"
    "numOfNum = \" of \",\r\n"
    "roundScoreCompletion = \"Puzzle solved\",\r\n"
    "roundScoreEagleEye = \"Hint-free bonus\",\r\n"
    "nothingToHintOn = \"Nothing to hint on\",\r\n"
    "find = \"Find \",\r\n"
    "differenceSingle = \" difference\",\r\n"
    "differencePlural = \" differences\",\r\n"
    "inTheScene = \" in the scene\",\r\n"
    "Continue = \"Continue\",\r\nReplay = \"Replay\",\r\nroundScoreTitle = \"Done\",\r\n"
    "roundScoreTrash = \"Trash\",\r\nroundScoreLostFound = \"Lost\",\r\nroundScoreTotal = \"Coins\",\r\n";

struct Screens : leveltest::LevelWorld {
  void SetUp() override {
    LevelWorld::SetUp();
    // The demo game's layouts and their pictures and fonts, as the game
    // folder holds them.
    for (const char* folder : {"gui/conversation", "gui/roundscore", "gui/welldone", "gui/common", "gui/hoggui",
                               "gui/notificationsgui", "fonts", "particles"}) {
      const fs::path to = fs::path(enginehost::RomFolder()) / folder;
      fs::create_directories(to);
      for (const char* from : {DEMO_DATA_DIR, GAME_DATA_DIR})
        if (fs::exists(fs::path(from) / folder))
          fs::copy(fs::path(from) / folder, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    StringsWrite("");
    krCNotificationsGui::create();
  }
  void factoryCreate() override { ScreensFactory::create(); }
  // The windows' panels and portraits take more than the level tests' heap.
  std::string Config() override { return "MemSize = 16777216\n"; }
  void StringsWrite(const std::string& extra) {
    krCLocalisedStrings::destroy();
    RomWrite("strings.txt", kStrings + extra);
    krCLocalisedStrings::create();
  }
  // scenes/<name>: a background, five bonus items and a silhouette-less
  // plan; the HUD given (the demo game's by default).
  void LevelWrite(const std::string& name, const std::string& settings = "", int bonusItems = 0,
                  const std::string& hud = "gui/hoggui/hoggui.txt") {
    const std::string folder = "scenes/" + name + "/";
    Png(folder + "background.png", MakeSolid(64, 48, {40, 40, 40, 255}));
    std::string coords = "Background.png,0,0\r\n";
    for (int i = 0; i < bonusItems; ++i) {
      const std::string item = "BNS-b" + std::to_string(i) + ".png";
      Png(folder + "bns-b" + std::to_string(i) + ".png", MakeSolid(6, 6, {200, 30, 30, 255}));
      coords += item + "," + std::to_string(4 * i) + ",4\r\n";
    }
    RomWrite(folder + "coords.txt", coords);
    RomWrite(folder + name + ".txt", "ACT1NextLev = \"tlev2\",\r\nGUI = \"" + hud + "\",\r\n" + settings);
  }
  krCHogLevel* Load(const char* name = "tlev") {
    auto* level = dynamic_cast<krCHogLevel*>(krIHogLevel::create(name));
    krINode::newNodesParent();
    return level;
  }
  static void Hog(const krCUniqueId& type, void* payload = krIMessageDispatcher::emptyPayloadGet()) {
    krCHogMessageDispatcher::instanceGet()->messageDispatch(type, payload);
  }
  static void Frames(int count) {
    platformhost::RunApp([&] {
      for (int i = 0; i < count; ++i) Frame();
    });
  }
  krCEntity* Find(const char* name) { return appDisplay->entityFind(krStr(name)); }
  static krStr TextOf(krCEntity* entity) {
    if (!entity) return krStr("<none>");
    if (auto* reveal = static_cast<krCRevealingTextSpriteComponent*>(
            entity->componentGet(krNIds::krCRevealingTextSpriteComponent)))
      return reveal->fullTextGet();
    auto* text = static_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent));
    return text ? text->textGet() : krStr("<no text>");
  }
  static krCButtonComponent* ButtonOf(krCEntity* entity) {
    if (!entity) return nullptr;
    if (auto* plain = entity->componentGet(krNIds::krCButtonComponent)) return static_cast<krCButtonComponent*>(plain);
    return static_cast<krCButtonComponent*>(entity->componentGet(krNIds::krCCommodityButtonComponent));
  }
  // A click on a button without an action: its GUI answers it.
  bool Press(const char* name) {
    krCButtonComponent* button = ButtonOf(Find(name));
    if (!button) return false;
    krIGuiComponent* gui = krIGuiComponent::parentGuiGet(button);
    return gui && gui->onButtonClicked(button);
  }
  krCGameGui* Hud() {
    krCEntity* hud = Find("hogGui");
    return hud ? static_cast<krCGameGui*>(hud->componentGet(krNIds::krCGameGui)) : nullptr;
  }
  krCRoundScoreGui* RoundScore() {
    krCEntity* window = Find("roundScoreGui");
    return window ? static_cast<krCRoundScoreGui*>(window->componentGet(krNIds::krCRoundScoreGui)) : nullptr;
  }
  static s32 Currency() { return krCHogUserSavedData::instanceGet()->s32Get(krNText::currency); }
  static krCButtonDelayComponent* Bar(krCEntity* entity) {
    return entity ? static_cast<krCButtonDelayComponent*>(entity->componentGet(krNIds::krCButtonDelayComponent))
                  : nullptr;
  }
};

// --- conversations -------------------------------------------------------------

// A first visit opens the "-pre" conversation over the level: three lines
// with the speakers' portraits (the player's by "Male"), one a click, then
// "conversationComplete" with the prefix; the key ending "m11" is never line 1.
TEST_F(Screens, TheOpeningConversationShowsItsLinesAndPortraitsThenCompletes) {
  for (const bool male : {false, true}) {
    SCOPED_TRACE(male ? "male" : "female");
    krCHogUserSavedData::instanceGet()->reset();
    krCHogUserSavedData::instanceGet()->boolSet(krNText::Male, male);
    LevelWrite("tlev");
    krCHogLevel* level = Load();
    ASSERT_NE(level, nullptr);
    krCEntity* root = Find("conversationGui");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parentGet(), appDisplay);
    auto* gui = static_cast<krCConversationGui*>(root->componentGet(krNIds::krCConversationGui));
    ASSERT_NE(gui, nullptr);
    TextRecorder done;
    krCBrushManager* brushes = krCBrushManager::instanceGet();
    auto portrait = [&] {
      return static_cast<krCSpriteComponent*>(root->entityFind(krStr("MugShot"))->componentGet(krNIds::krCSpriteComponent))
          ->brushGet();
    };
    const krStr player = male ? "gui/conversation/character1M.png" : "gui/conversation/character1F.png";
    const auto playerBrush = brushes->brushGet(krCResourceName(player, 0), false);
    const auto keeperBrush = brushes->brushGet(krCResourceName(krStr("gui/conversation/character2.png"), 0), false);
    ASSERT_NE(playerBrush, nullptr);
    ASSERT_NE(keeperBrush, nullptr);

    EXPECT_EQ(TextOf(root->entityFind(krStr("conversationText"))), "Line one");
    EXPECT_EQ(portrait(), playerBrush);
    EXPECT_TRUE(Press("conversationPanleDoneButton"));
    EXPECT_EQ(TextOf(root->entityFind(krStr("conversationText"))), "Line two");
    EXPECT_EQ(portrait(), keeperBrush);
    EXPECT_TRUE(Press("conversationPanleDoneButton"));
    EXPECT_EQ(TextOf(root->entityFind(krStr("conversationText"))), "Line three");
    EXPECT_EQ(portrait(), playerBrush);
    EXPECT_TRUE(done.texts.empty());
    EXPECT_TRUE(Press("conversationPanleDoneButton"));
    EXPECT_EQ(done.texts, std::vector<std::string>{"tlev-pre"});
    // A click in the same frame changes nothing; the GUI goes at the flush.
    EXPECT_TRUE(Press("conversationPanleDoneButton"));
    EXPECT_EQ(done.texts.size(), 1u);
    Frames(1);
    EXPECT_EQ(Find("conversationGui"), nullptr);
    EXPECT_TRUE(ScenesAsked().empty());  // a "-pre" end changes nothing

    // Back with a stored state: no conversation.
    level->levelStateStore();
    level->destroy();
    Frames(1);
    ASSERT_NE(Load(), nullptr);
    EXPECT_EQ(Find("conversationGui"), nullptr);
    krIHogLevel::instanceGet()->destroy();
    Frames(1);
  }
  // (Components of the level's items still to come are reported as unknown.)
  EXPECT_EQ(OutputCount("ASSERT failure"), OutputCount("No such component.")) << Output();
}

// Lines are told apart by the part after the prefix; a key with no "m"
// there is no line, and a conversation without lines ends at once.
TEST_F(Screens, ConversationKeysAreReadAfterThePrefix) {
  krCEntity* root = krCConversationGui::conversationCreate(krStr("tlev-pre"));
  ASSERT_NE(root, nullptr);
  auto* gui = static_cast<krCConversationGui*>(root->componentGet(krNIds::krCConversationGui));
  EXPECT_EQ(gui->lineKeyGet(1), "tlev-pre_1m1");
  EXPECT_EQ(gui->lineKeyGet(11), "tlev-pre_2m11");
  EXPECT_EQ(gui->lineKeyGet(4), "");
  EXPECT_EQ(gui->speakerGet(krStr("tlev-pre_2m11")), 2);
  delete root;

  TextRecorder done;
  krCEntity* odd = krCConversationGui::conversationCreate(krStr("chatm"));
  ASSERT_NE(odd, nullptr);
  auto* oddGui = static_cast<krCConversationGui*>(odd->componentGet(krNIds::krCConversationGui));
  EXPECT_EQ(oddGui->lineKeyGet(1), "");
  EXPECT_EQ(oddGui->speakerGet(krStr("chatm1")), 0);
  EXPECT_TRUE(oddGui->endedGet());
  EXPECT_EQ(done.texts, std::vector<std::string>{"chatm"});
  appDisplay->childAdd(odd);
  Frames(1);
  EXPECT_EQ(Find("conversationGui"), nullptr);
}

// Without a reward screen the completed level plays its "-post"
// conversation, whose end hands over to the next level.
TEST_F(Screens, TheClosingConversationLeadsToTheNextLevel) {
  LevelWrite("tlev");
  krCHogUserSavedData::instanceGet()->strSet(krStr("LevDat:tlev"), krStr(""));
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  if (Find("conversationGui")) Find("conversationGui")->destroy();
  Frames(1);
  Hog(krNIds::LevelComplete);
  krINode::newNodesParent();
  ASSERT_NE(Find("conversationGui"), nullptr);
  EXPECT_TRUE(ScenesAsked().empty());
  EXPECT_EQ(TextOf(Find("conversationText")), "Goodbye");
  EXPECT_TRUE(Press("conversationPanleDoneButton"));
  EXPECT_EQ(ScenesAsked(), std::vector<std::string>{"tlev2"});
}

// --- round score -------------------------------------------------------------------

struct RoundScoreCase {
  const char* name;
  const char* level;
  int bonusItems;
  int bonusFound;
  s32 hintFreeLevels;  // "succesiveHintFreeLevel" when the window opens
  s32 total;
  const char* lines[3];  // the Val texts, "-" for a hidden line
};

// The window's reward and lines by the level's kind, the purse raised by the
// reward, the window hidden for 1100 ms and then typed out line by line.
TEST_F(Screens, TheRoundScoreRewardsAndFillsItsLinesByTheLevelsKind) {
  const RoundScoreCase cases[] = {
      {"puzzle, hint-free", "tp_uz", 0, 0, 1, 600, {"500", "100", "-"}},
      {"puzzle after a hint", "tp_uz", 0, 0, 0, 500, {"500", "0", "-"}},
      {"3 of 5 bonus, no silhouettes", "tlev", 5, 3, 0, 0, {"3 of 5", "-", "0"}},
      {"hint-free scene", "tlev", 0, 0, 2, 100, {"-", "-", "100"}},
  };
  for (const RoundScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
    user->reset();
    user->s32Set(krNText::currency, 40);
    LevelWrite(c.level, "rewardLayoutFile = \"gui/roundscore/roundscore.txt\",\r\n", c.bonusItems);
    krCHogLevel* level = Load(c.level);
    ASSERT_NE(level, nullptr);
    for (int i = 0; i < c.bonusFound; ++i)
      Hog(krNIds::CollectableEntityCollected, level->entityFind(krStr("BNS-b" + std::to_string(i) + ".png")));
    user->s32Set(krNText::succesiveHintFreeLevel, c.hintFreeLevels);
    Hog(krNIds::LevelComplete);
    krINode::newNodesParent();
    krCRoundScoreGui* window = RoundScore();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->scorePartsGet().back(), c.total);
    EXPECT_EQ(Currency(), 40 + c.total);
    // The HUD's purse beside the window shows the reward at once.
    EXPECT_EQ(TextOf(Find("currency")), krStr::s32ToStr(40 + c.total));
    for (int line = 0; line < 3; ++line) {
      krCEntity* val = Find(("roundScoreWindowItem" + std::to_string(line) + "Val").c_str());
      ASSERT_NE(val, nullptr);
      if (std::string(c.lines[line]) == "-") {
        EXPECT_FALSE(val->isVisible()) << line;
        continue;
      }
      EXPECT_EQ(TextOf(val), c.lines[line]) << line;
    }
    const bool puzzle = std::string(c.level) == "tp_uz";
    if (puzzle) {
      EXPECT_EQ(TextOf(Find("roundScoreWindowItem0Text")), "Puzzle solved");
      EXPECT_FALSE(Find("roundScoreReplayButton")->isVisible());
      EXPECT_EQ(Find("roundScoreContinueButton")->posGet().x, 0);
    }

    // Hidden for 1100 ms of updates, then shown and typed out.
    EXPECT_FALSE(window->entityGet()->isVisible());
    Frames(1100 / 16);
    EXPECT_FALSE(window->entityGet()->isVisible());
    Frames(2);
    EXPECT_TRUE(window->entityGet()->isVisible());
    for (int i = 0; i < 600 && window->revealIndexGet() < krCRoundScoreGui::kRevealElements; ++i) Frames(1);
    EXPECT_EQ(window->revealIndexGet(), krCRoundScoreGui::kRevealElements);
    // The purse's row, on a puzzle's window as on a scene's.
    EXPECT_TRUE(window->scoreShownGet());
    EXPECT_EQ(TextOf(Find("score")), krStr::s32ToStr(40 + c.total));

    // Saved: the three parts, then whether the purse shows.
    krStr saved;
    window->stateSave(saved);
    krCRoundScoreGui copy(nullptr);
    copy.stateLoad(saved);
    EXPECT_EQ(copy.scorePartsGet(), window->scorePartsGet());
    EXPECT_EQ(copy.scoreShownGet(), window->scoreShownGet());

    MessageRecorder flow(krCHogMessageDispatcher::instanceGet(), {"continueGame", "replayLevel"});
    EXPECT_TRUE(Press(puzzle ? "roundScoreContinueButton" : "roundScoreReplayButton"));
    EXPECT_EQ(flow.seen, std::vector<std::string>{puzzle ? "continueGame" : "replayLevel"});
    if (puzzle) {
      // Continue: the level fades out and goes, and the window with it.
      for (int i = 0; i < 60 && krIHogLevel::instanceGet(); ++i) Frames(1);
      EXPECT_EQ(krIHogLevel::instanceGet(), nullptr);
      Frames(1);
    } else {
      // Replay: the window goes at once, the level stays.
      Frames(1);
      EXPECT_EQ(Find("roundScoreGui"), nullptr);
      level->destroy();
      Frames(1);
    }
    EXPECT_EQ(Find("roundScoreGui"), nullptr);
  }
}

// A skipped mini-game's window goes on by itself after the delay and never
// shows; an achievement pop-up holds the delay while it is there. A window
// without a level, or in a level without a bonus counter, shows no count lines.
TEST_F(Screens, TheRoundScoreWaitsForAchievementsAndPassesOverASkippedGame) {
  LevelWrite("tp_uz", "rewardLayoutFile = \"gui/roundscore/roundscore.txt\",\r\n");
  krCHogLevel* level = Load("tp_uz");
  ASSERT_NE(level, nullptr);
  auto* popup = new krCEntity(krStr("achievementEffectScreenGui"));
  appDisplay->childAdd(popup);
  level->minigameSkip();
  Hog(krNIds::LevelComplete);
  krINode::newNodesParent();
  krCRoundScoreGui* window = RoundScore();
  ASSERT_NE(window, nullptr);
  MessageRecorder flow(krCHogMessageDispatcher::instanceGet(), {"continueGame"});
  Frames(100);
  EXPECT_EQ(window->startDelayGet(), krCRoundScoreGui::kStartDelayMs);
  popup->destroy();
  Frames(1100 / 16);
  EXPECT_TRUE(flow.seen.empty());
  Frames(2);
  EXPECT_EQ(flow.seen, std::vector<std::string>{"continueGame"});
  // The level fades out and goes with the window, never shown.
  EXPECT_FALSE(window->entityGet()->isVisible());
  for (int i = 0; i < 60 && krIHogLevel::instanceGet(); ++i) Frames(1);
  EXPECT_EQ(krIHogLevel::instanceGet(), nullptr);
  Frames(1);
  EXPECT_EQ(Find("roundScoreGui"), nullptr);

  krCEntity* alone = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/roundscore/roundscore.txt"), 0), nullptr, true);
  ASSERT_NE(alone, nullptr);
  krINode::newNodesParent();
  EXPECT_FALSE(alone->entityFind(krStr("roundScoreWindowItem0Val"))->isVisible());
  EXPECT_FALSE(alone->entityFind(krStr("roundScoreWindowItem1Val"))->isVisible());
  appDisplay->childAdd(alone);
  alone->destroy();
  Frames(1);
}

// A round score is paid as it is built and shows 1100 ms later. The level is
// written in between, finished, with what its round score paid: the game
// closed then continues at the level, which comes back finished and shows
// that round score again with the lines it had, paying nothing and not
// ending again; once the window shows, the next level is the one to
// continue at.
TEST_F(Screens, ARoundScorePaidButNotYetShownComesBackUnpaidWithTheLevel) {
  const struct {
    const char* level;
    int bonusItems;
    s32 total;
  } cases[] = {{"tp_uz", 0, 600}, {"tlev", 5, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
    user->reset();
    user->s32Set(krNText::currency, 40);
    leveltest::CurrentLevelsStored().clear();
    LevelWrite(c.level, "rewardLayoutFile = \"gui/roundscore/roundscore.txt\",\r\n", c.bonusItems);
    krCHogLevel* level = Load(c.level);
    ASSERT_NE(level, nullptr);
    for (int i = 0; i < c.bonusItems; i += 2)
      Hog(krNIds::CollectableEntityCollected, level->entityFind(krStr("BNS-b" + std::to_string(i) + ".png")));
    user->s32Set(krNText::succesiveHintFreeLevel, 1);
    // Celebrated (sparkles, well-done, finished), the completion goes on.
    for (int step = 0; step < 3; ++step) Hog(krNIds::LevelCompleteCongrats);
    krINode::newNodesParent();
    krCRoundScoreGui* window = RoundScore();
    ASSERT_NE(window, nullptr);
    const std::vector<s32> paid = window->scorePartsGet();
    std::vector<krStr> lines;
    for (int line = 0; line < 3; ++line)
      lines.push_back(TextOf(Find(("roundScoreWindowItem" + std::to_string(line) + "Val").c_str())));
    EXPECT_EQ(Currency(), 40 + c.total);
    EXPECT_TRUE(leveltest::CurrentLevelsStored().empty());

    // The game closed before the window showed.
    level->appShutdownHandle();
    EXPECT_TRUE(leveltest::CurrentLevelsStored().empty());
    window->entityGet()->destroy();
    level->destroy();
    Frames(1);
    ASSERT_EQ(RoundScore(), nullptr);

    MessageRecorder ends(krCHogMessageDispatcher::instanceGet(), {"LevelComplete"});
    ends.messagesRegister();
    level = Load(c.level);
    ASSERT_NE(level, nullptr);
    window = RoundScore();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->scorePartsGet(), paid);
    for (int line = 0; line < 3; ++line)
      EXPECT_EQ(TextOf(Find(("roundScoreWindowItem" + std::to_string(line) + "Val").c_str())), lines[line]) << line;
    EXPECT_EQ(Currency(), 40 + c.total);
    Frames(1100 / 16 + 2);
    EXPECT_TRUE(window->entityGet()->isVisible());
    EXPECT_EQ(leveltest::CurrentLevelsStored(), std::vector<std::string>{"tlev2"});
    EXPECT_EQ(Currency(), 40 + c.total);
    EXPECT_TRUE(ends.seen.empty());
    ends.messagesDeregister();
    window->entityGet()->destroy();
    level->destroy();
    Frames(1);
  }
}

// A level stored owing its round score, whose data no longer names a round
// score window, comes back played (reset) rather than finished with nothing
// that leads on.
TEST_F(Screens, ALevelOwingARoundScoreItCannotShowComesBackPlayed) {
  LevelWrite("tp_uz", "rewardLayoutFile = \"gui/roundscore/roundscore.txt\",\r\n");
  krCHogLevel* level = Load("tp_uz");
  ASSERT_NE(level, nullptr);
  for (int step = 0; step < 3; ++step) Hog(krNIds::LevelCompleteCongrats);
  krINode::newNodesParent();
  ASSERT_NE(RoundScore(), nullptr);
  level->appShutdownHandle();
  RoundScore()->entityGet()->destroy();
  level->destroy();
  Frames(1);

  LevelWrite("tp_uz");
  level = Load("tp_uz");
  ASSERT_NE(level, nullptr);
  Frames(1);
  EXPECT_EQ(RoundScore(), nullptr);
  auto* congrats =
      static_cast<krCRoundCongratulationsGui*>(level->componentGet(krNIds::krCRoundCongratulationsGui));
  ASSERT_NE(congrats, nullptr);
  EXPECT_EQ(congrats->stateGet(), krCRoundCongratulationsGui::kIdle);
  level->destroy();
  Frames(1);
}

// --- congratulations -----------------------------------------------------------------

TEST_F(Screens, CongratulationsSparkleOrderIsByXThenYDescendingAndThinsFrom51) {
  std::vector<krCEntity*> pieces;
  const krPoint places[] = {{1, 5}, {3, 1}, {1, 9}, {3, 7}, {2, 2}};
  for (const krPoint& p : places) {
    pieces.push_back(new krCEntity(krStr(std::to_string(p.x) + "," + std::to_string(p.y))));
    pieces.back()->posSet(p);
  }
  std::vector<std::string> order;
  for (krCEntity* e : krCRoundCongratulationsGui::sparkleOrderGet(pieces)) order.push_back(e->nameGet());
  EXPECT_EQ(order, (std::vector<std::string>{"3,7", "3,1", "2,2", "1,9", "1,5"}));
  for (krCEntity* e : pieces) delete e;

  std::vector<krCEntity*> many;
  for (int i = 0; i < 60; ++i) {
    many.push_back(new krCEntity(krStr(std::to_string(i))));
    many.back()->posXYSet(-i, 0);  // already in order: x descending
  }
  const std::vector<krCEntity*> thinned = krCRoundCongratulationsGui::sparkleOrderGet(many);
  ASSERT_EQ(thinned.size(), 30u);
  EXPECT_EQ(thinned[0]->nameGet(), "1");
  EXPECT_EQ(thinned[29]->nameGet(), "59");
  const std::vector<krCEntity*> all = many;
  many.resize(50);
  EXPECT_EQ(krCRoundCongratulationsGui::sparkleOrderGet(many).size(), 50u);
  for (krCEntity* e : all) delete e;
}

// Every level celebrates: its checker sends the congratulation form of its
// completion, the sparkles run a pair every 75 ms after a second, the
// well-done picture shows for three seconds and the completion goes on.
TEST_F(Screens, CongratulationsSparklePairsThenWellDoneThenTheCompletionGoesOn) {
  // A HUD without the demo's pick list, which would be a requirement of its
  // own that this itemless level can never meet.
  RomWrite("gui/thud.txt", "krCGameGui {\n\tname = \"hogGui\"\n\tmodal = \"false\"\n}\n");
  LevelWrite("tlev", "", 0, "gui/thud.txt");
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  auto* congrats =
      static_cast<krCRoundCongratulationsGui*>(level->componentGet(krNIds::krCRoundCongratulationsGui));
  ASSERT_NE(congrats, nullptr);
  MessageRecorder hog(krCHogMessageDispatcher::instanceGet(),
                      {"LevelCompleteCongrats", "LevelComplete", "LevelCompleteWaiting"});
  krStr requirement("puzzle");
  Hog(krNIds::CompletionRequirementAdd, &requirement);
  Hog(krNIds::CompletionRequirementMet, &requirement);
  EXPECT_EQ(hog.seen, std::vector<std::string>{"LevelCompleteCongrats"});
  EXPECT_EQ(congrats->stateGet(), krCRoundCongratulationsGui::kSparkles);

  // Four pieces: the outer pair after a second, the inner pair 75 ms later.
  krCEntity* main = level->entityFind(krStr("SubScene0"));
  ASSERT_NE(main, nullptr);
  std::vector<krCEntity*> pieces;
  for (int i = 0; i < 4; ++i) {
    pieces.push_back(new krCEntity(krStr("piece" + std::to_string(i))));
    pieces.back()->posXYSet(30 - 10 * i, 0);
    main->childAdd(pieces.back());
  }
  krINode::newNodesParent();
  congrats->sparklesStart(pieces);
  auto sparkles = [&](int i) {
    int n = 0;
    for (krINode* child : main->childrenGet())
      if (child != pieces[i] && child->nameGet() == pieces[i]->nameGet()) ++n;
    return n;
  };
  Frames(62);  // 992 ms
  EXPECT_EQ(sparkles(0) + sparkles(3), 0);
  Frames(1);
  EXPECT_EQ(sparkles(0), 1);
  EXPECT_EQ(sparkles(3), 1);
  EXPECT_EQ(sparkles(1) + sparkles(2), 0);
  Frames(5);  // 80 ms
  EXPECT_EQ(sparkles(1), 1);
  EXPECT_EQ(sparkles(2), 1);
  EXPECT_EQ(congrats->stateGet(), krCRoundCongratulationsGui::kSparkles);
  Frames(5);
  EXPECT_EQ(congrats->stateGet(), krCRoundCongratulationsGui::kWellDone);
  EXPECT_NE(level->entityFind(krStr("wellDoneGui")), nullptr);
  EXPECT_TRUE(std::find(hog.seen.begin(), hog.seen.end(), "LevelComplete") == hog.seen.end());

  // Saved as the timer and the step.
  krStr saved;
  congrats->stateSave(saved);
  EXPECT_EQ(krINode::s32Load(saved), congrats->timerGet());
  EXPECT_EQ(krINode::s32Load(saved), krCRoundCongratulationsGui::kWellDone);

  Frames(3000 / 16 + 1);
  EXPECT_EQ(congrats->stateGet(), krCRoundCongratulationsGui::kFinished);
  EXPECT_EQ(hog.seen.back(), "LevelComplete");
  Frames(1);
  EXPECT_EQ(level->entityFind(krStr("wellDoneGui")), nullptr);

  // A reset starts over; the waiting form ends in "LevelCompleteWaiting",
  // and without pieces the well-done picture follows the first second.
  Hog(krNIds::resetLevel);
  EXPECT_EQ(congrats->stateGet(), krCRoundCongratulationsGui::kIdle);
  hog.seen.clear();
  Hog(krNIds::LevelCompleteWaitingCongrats);
  EXPECT_TRUE(congrats->waitingGet());
  Frames(1000 / 16 + 1);
  EXPECT_EQ(congrats->stateGet(), krCRoundCongratulationsGui::kWellDone);
  Frames(3000 / 16 + 1);
  EXPECT_EQ(hog.seen, std::vector<std::string>{"LevelCompleteWaiting"});
  EXPECT_EQ(OutputCount("ASSERT failure"), OutputCount("No such component.")) << Output();
}

// --- the HUD -------------------------------------------------------------------------------

// The recharge bars take their delays from the application settings by the
// player's mode, or 15 and 30 seconds.
TEST_F(Screens, HudBarsTakeTheirDelaysByThePlayersMode) {
  struct Case {
    bool casual;
    const char* settings;
    s32 hint, ghost;
  } cases[] = {
      {true, "", 15000, 15000},
      {false, "", 30000, 30000},
      {true, "gameGuiHintFillBarDelayCasual = \"4000\",\r\ngameGuiGhostModeFillBarDelayChallenge = \"9000\",\r\n", 4000, 15000},
      {false, "gameGuiHintFillBarDelayCasual = \"4000\",\r\ngameGuiGhostModeFillBarDelayChallenge = \"9000\",\r\n", 30000, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.casual ? "casual " : "challenge ") + c.settings);
    SettingsWrite(c.settings);
    krCHogUserSavedData::instanceGet()->reset();
    krCHogUserSavedData::instanceGet()->boolSet(krNText::Casual, c.casual);
    LevelWrite("tlev");
    krCHogLevel* level = Load();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(Hud(), nullptr);
    EXPECT_EQ(Bar(Find("gameGuiHintFillBar"))->fillDelayGet(), c.hint);
    EXPECT_EQ(Bar(Find("gameGuiGhostModeFillBar"))->fillDelayGet(), c.ghost);
    EXPECT_EQ(TextOf(Find("GUIMinigameTitleText")), "The test level");
    EXPECT_FALSE(Find("GameGuiSubSceneExitButton")->isVisible());
    level->destroy();
    Frames(1);
  }
}

// Hints: a hint nobody gives shows one notification and recharges nothing;
// a given one recharges the bar. Ghost mode always ends the hint-free run.
// Bought buttons at 0 do nothing at all; a bought hint is spent only on a
// hint given.
TEST_F(Screens, HudHintAndGhostButtons) {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  user->s32Set(krNText::succesiveHintFreeLevel, 3);
  LevelWrite("tlev");
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  MessageRecorder hog(krCHogMessageDispatcher::instanceGet(), {"HintButtonPressed", "ghostHintButtonPressed"});
  krCButtonDelayComponent* hintBar = Bar(Find("gameGuiHintFillBar"));
  ASSERT_FALSE(hintBar->fillIsRunningGet());

  EXPECT_TRUE(Press("gameGuiHintButton"));
  EXPECT_TRUE(Press("gameGuiHintButton"));
  EXPECT_EQ(hog.seen, (std::vector<std::string>{"HintButtonPressed", "HintButtonPressed"}));
  EXPECT_FALSE(hintBar->fillIsRunningGet());
  EXPECT_EQ(krCNotificationsGui::instanceGet()->queuedCountGet() +
                (krCNotificationsGui::instanceGet()->showingGet() ? 1u : 0u),
            1u);
  {
    Handler giver(krNIds::HintButtonPressed);
    EXPECT_TRUE(Press("gameGuiHintButton"));
  }
  EXPECT_TRUE(hintBar->fillIsRunningGet());

  hog.seen.clear();
  EXPECT_TRUE(Press("gameGuiGhostModeButton"));
  EXPECT_EQ(hog.seen, std::vector<std::string>{"ghostHintButtonPressed"});
  EXPECT_EQ(user->s32Get(krNText::succesiveHintFreeLevel), -1);
  EXPECT_TRUE(Bar(Find("gameGuiGhostModeFillBar"))->fillIsRunningGet());
  level->destroy();
  Frames(1);

  // Bought hint and ghost buttons.
  RomWrite("gui/thud.txt",
           "krCGameGui {\n\tname = \"hogGui\"\n\tmodal = \"false\"\n"
           "\tkrCCommodityButtonComponent {\n\t\tname = \"gameGuiHintButton\"\n\t\tcommodity = \"hints\"\n\t}\n"
           "\tkrCCommodityButtonComponent {\n\t\tname = \"gameGuiGhostModeButton\"\n\t\tcommodity = \"ghosts\"\n\t}\n}\n");
  LevelWrite("tlev", "", 0, "gui/thud.txt");
  level = Load();
  ASSERT_NE(level, nullptr);
  hog.seen.clear();
  user->s32Set(krNText::succesiveHintFreeLevel, 3);
  const size_t notes = krCNotificationsGui::instanceGet()->queuedCountGet();
  EXPECT_TRUE(Press("gameGuiHintButton"));
  EXPECT_TRUE(Press("gameGuiGhostModeButton"));
  EXPECT_TRUE(hog.seen.empty());
  EXPECT_EQ(user->s32Get(krNText::succesiveHintFreeLevel), 3);
  EXPECT_EQ(krCNotificationsGui::instanceGet()->queuedCountGet(), notes);
  user->s32Set(krStr("ghosts"), 2);
  EXPECT_TRUE(Press("gameGuiGhostModeButton"));
  EXPECT_EQ(hog.seen, std::vector<std::string>{"ghostHintButtonPressed"});
  EXPECT_EQ(user->s32Get(krNText::succesiveHintFreeLevel), -1);

  // A bought hint is paid for a hint given: one that nobody gives keeps the
  // count.
  user->s32Set(krStr("hints"), 2);
  auto* bought = static_cast<krCCommodityButtonComponent*>(ButtonOf(Find("gameGuiHintButton")));
  ASSERT_NE(bought, nullptr);
  bought->onTap();
  EXPECT_EQ(user->s32Get(krStr("hints")), 2);
  {
    Handler giver(krNIds::HintButtonPressed);
    bought->onTap();
  }
  EXPECT_EQ(user->s32Get(krStr("hints")), 1);
}

// The exit button shows while close-ups are open, one click each (none for
// one that closed itself); the differences count down to an empty text; the
// purse grows by whole coins; no message is kept from the listeners after
// the HUD.
TEST_F(Screens, HudExitButtonDifferencesAndPurse) {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  user->s32Set(krNText::currency, 999990);
  // Five difference entities in the level before the HUD is set up.
  LevelWrite("tlev", "", 5);
  MessageRecorder later(krCHogMessageDispatcher::instanceGet(),
                        {"SubExitButtonShow", "STDDifferenceFound", "scoreCollectionEffectComplete"});
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  for (int i = 0; i < 5; ++i)
    level->entityFind(krStr("BNS-b" + std::to_string(i) + ".png"))->componentAdd(krNIds::krCSpotTheDiffMinigameComponent);
  // The level's own HUD, set up before the differences were marked, goes.
  Find("hogGui")->destroy();
  Frames(1);
  // A HUD set up now counts them.
  krCEntity* hudRoot = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/hoggui/hoggui.txt"), 0), nullptr, false);
  ASSERT_NE(hudRoot, nullptr);
  hudRoot->nameSet(krStr("hud2"));
  level->childAdd(hudRoot);
  krINode::newNodesParent();
  auto* hud = static_cast<krCGameGui*>(hudRoot->componentGet(krNIds::krCGameGui));
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->differencesTotalGet(), 2);
  krCEntity* differences = hudRoot->entityFind(krStr("GameGuiDifferencesText"));
  EXPECT_EQ(TextOf(differences), "Find 2 differences in the scene");
  s32 index = 0;
  Hog(krNIds::STDDifferenceFound, &index);
  EXPECT_EQ(TextOf(differences), "Find 1 difference in the scene");
  Hog(krNIds::STDDifferenceFound, &index);
  EXPECT_EQ(TextOf(differences), "");
  Hog(krNIds::STDDifferenceFound, &index);
  EXPECT_EQ(TextOf(differences), "");

  // Two close-ups need two clicks.
  MessageRecorder closes(krCHogMessageDispatcher::instanceGet(), {"CloseTopSubScene"});
  krCEntity* exit = hudRoot->entityFind(krStr("GameGuiSubSceneExitButton"));
  Hog(krNIds::SubExitButtonShow);
  Hog(krNIds::SubExitButtonShow);
  EXPECT_TRUE(exit->isVisible());
  auto* exitButton = ButtonOf(exit);
  EXPECT_TRUE(hud->onButtonClicked(exitButton));
  EXPECT_TRUE(exit->isVisible());
  EXPECT_TRUE(hud->onButtonClicked(exitButton));
  EXPECT_FALSE(exit->isVisible());
  EXPECT_EQ(closes.seen.size(), 2u);

  // Whole coins, saturating, shown and stored as integers.
  krCScoreMessage score;
  score.points = 20;
  Hog(krNIds::scoreCollectionEffectComplete, &score);
  EXPECT_EQ(TextOf(hudRoot->entityFind(krStr("currency"))), "1000010");
  EXPECT_EQ(user->strGet(krNText::currency), "1000010");
  user->strSet(krNText::currency, krStr("7.5"));
  score.points = 10;
  Hog(krNIds::scoreCollectionEffectComplete, &score);
  EXPECT_EQ(Currency(), 17);
  user->s32Set(krNText::currency, 0x7ffffff0);
  Hog(krNIds::scoreCollectionEffectComplete, &score);
  Hog(krNIds::scoreCollectionEffectComplete, &score);
  EXPECT_EQ(Currency(), 0x7fffffff);
  user->s32Set(krNText::currency, 5);
  krCGuiMessageDispatcher::instanceGet()->messageDispatch(krNIds::itemPurchased, krIMessageDispatcher::emptyPayloadGet());
  EXPECT_EQ(TextOf(hudRoot->entityFind(krStr("currency"))), "5");

  // The listeners registered before the HUD still heard everything.
  EXPECT_EQ(std::count(later.seen.begin(), later.seen.end(), "STDDifferenceFound"), 3);
  EXPECT_EQ(std::count(later.seen.begin(), later.seen.end(), "SubExitButtonShow"), 2);
  EXPECT_EQ(std::count(later.seen.begin(), later.seen.end(), "scoreCollectionEffectComplete"), 4);

  // A close-up that closed itself needs its click no more; one more such
  // word than close-ups open leaves nothing to take away.
  Hog(krNIds::SubExitButtonShow);
  Hog(krNIds::SubExitButtonShow);
  Hog(krNIds::SubExitButtonHide);
  EXPECT_TRUE(exit->isVisible());
  Hog(krNIds::SubExitButtonHide);
  EXPECT_FALSE(exit->isVisible());
  Hog(krNIds::SubExitButtonHide);
  EXPECT_EQ(hud->subSceneExitCountGet(), 0);
  Hog(krNIds::SubExitButtonShow);
  EXPECT_TRUE(exit->isVisible());
  EXPECT_TRUE(hud->onButtonClicked(exitButton));
  EXPECT_FALSE(exit->isVisible());
  EXPECT_EQ(closes.seen.size(), 3u);
}

// The continue button holds a complete level until the player presses it.
TEST_F(Screens, HudContinueButtonHoldsTheCompletion) {
  RomWrite("gui/thud.txt",
           "krCGameGui {\n\tname = \"hogGui\"\n\tmodal = \"false\"\n"
           "\tkrCButtonComponent {\n\t\tname = \"playerControlledContinueBtn\"\n\t}\n"
           "\tkrCButtonComponent {\n\t\tname = \"gameGuiSkipButton\"\n\t}\n}\n");
  LevelWrite("tlev", "", 0, "gui/thud.txt");
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  krCEntity* button = Find("playerControlledContinueBtn");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isVisible());
  MessageRecorder hog(krCHogMessageDispatcher::instanceGet(),
                      {"LevelComplete", "LevelCompleteWaiting", "LevelCompleteWaitingCongrats"});
  krStr requirement("items");
  Hog(krNIds::CompletionRequirementAdd, &requirement);
  // Before the requirement is met a press changes nothing.
  EXPECT_TRUE(Press("playerControlledContinueBtn"));
  EXPECT_TRUE(hog.seen.empty());
  Hog(krNIds::CompletionRequirementMet, &requirement);
  EXPECT_EQ(hog.seen, std::vector<std::string>{"LevelCompleteWaitingCongrats"});
  // The celebration ends in the waiting form, which shows the button.
  Frames(4100 / 16 + 2);
  EXPECT_EQ(hog.seen.back(), "LevelCompleteWaiting");
  EXPECT_TRUE(button->isVisible());
  hog.seen.clear();
  EXPECT_TRUE(Press("playerControlledContinueBtn"));
  EXPECT_EQ(hog.seen.back(), "LevelComplete");
  EXPECT_FALSE(button->isVisible());
  // A stored state that showed the button is hidden again after loading.
  button->visibleSet(true);
  Hud()->stateLoadComplete();
  EXPECT_FALSE(button->isVisible());
  // The skip button skips the level's games.
  EXPECT_FALSE(level->minigameSkippedGet());
  EXPECT_TRUE(Press("gameGuiSkipButton"));
  EXPECT_TRUE(level->minigameSkippedGet());
}

// Without a level or a checker the celebration holds nothing back; a stored
// step starts again, its timer anew, once the level runs.
TEST_F(Screens, CongratulationsWithoutACheckerAndFromAStoredState) {
  auto* loose = new krCEntity(krStr("loose"));
  auto* congrats =
      static_cast<krCRoundCongratulationsGui*>(loose->componentAdd(krNIds::krCRoundCongratulationsGui));
  ASSERT_NE(congrats, nullptr);
  appDisplay->childAdd(loose);
  krStr stored;
  krINode::s32Save(stored, 10);
  krINode::s32Save(stored, krCRoundCongratulationsGui::kWellDone);
  congrats->stateLoad(stored);
  congrats->stateLoadComplete();
  EXPECT_EQ(congrats->stateGet(), krCRoundCongratulationsGui::kWellDone);
  Frames(1);
  EXPECT_NE(loose->entityFind(krStr("wellDoneGui")), nullptr);
  EXPECT_GT(congrats->timerGet(), 2900);
  MessageRecorder hog(krCHogMessageDispatcher::instanceGet(), {"LevelComplete"});
  Frames(3000 / 16 + 1);
  EXPECT_EQ(hog.seen, std::vector<std::string>{"LevelComplete"});
  loose->destroy();
  Frames(1);
}

}  // namespace
