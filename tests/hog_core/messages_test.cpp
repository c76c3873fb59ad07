// The message catalogue and the hidden-object dispatcher.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hog_fixture.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krHogMessages.h"

namespace {

using hogtest::HogCore;
using Route = krEMessageDispatcher;
using Payload = krEMessagePayload;

// Writes its name into a list shared by several listeners, so the list shows who heard a message
// and in what order. The list is not owned and must outlive the recorder.
struct Recorder : krIMessageListener {
  Recorder(std::vector<std::string>* seen, std::string name, bool handles)
      : seen(seen), name(std::move(name)), handles(handles) {}
  // Left empty because the tests register and deregister the recorders by hand.
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId&, void*) override {
    seen->push_back(name);
    // True claims the message and ends its round; false lets it go on to the next listener.
    return handles;
  }
  std::vector<std::string>* seen;
  std::string name;
  bool handles;
};

using MessagesTest = HogCore;

TEST_F(MessagesTest, EveryNameIsListedOnceWithItsIdentifierRouteAndPayload) {
  u32 count = 0;
  const krCMessageCatalogueEntry* entries = krNHogMessages::catalogueGet(&count);
  ASSERT_GT(count, 60u);
  std::set<u32> ids;
  for (u32 i = 0; i < count; ++i) {
    // An identifier must be the hash of its listed name, so a misspelt name in the catalogue shows
    // up here.
    EXPECT_EQ(entries[i].id->valueGet(), krCUniqueId::hashGet(entries[i].name)) << entries[i].name;
    ids.insert(entries[i].id->valueGet());
  }
  // The set keeps equal values once, so a name listed twice, or two names with the same hash,
  // would make it smaller than count.
  EXPECT_EQ(ids.size(), count);

  struct Expected {
    const char* name;
    Route route;
    Payload payload;
  };
  // A sample, not the whole catalogue: rows from each of the three routes, with different kinds of
  // payload.
  const Expected table[] = {
      {"levelLoadComp", Route::Hog, Payload::Empty},
      {"CompletionRequirementMet", Route::Hog, Payload::Text},
      {"CollectableEntityCollected", Route::Hog, Payload::Entity},
      {"scoreCollectionEffectComplete", Route::Hog, Payload::Score},
      {"OpenSubScene", Route::Hog, Payload::S32},
      {"FlipsawPieceSelected", Route::Hog, Payload::Sender},
      {"STDDifferenceFound", Route::Hog, Payload::S32},
      {"FadeOutComplete", Route::Gui, Payload::Empty},
      {"ProfileCreationComplete", Route::Gui, Payload::Empty},
      {"PlayerSlotSelected", Route::Gui, Payload::S32},
      {"tutorialButtonPressed", Route::Gui, Payload::Text},
      {"SliderMoved", Route::Gui, Payload::SliderState},
      {"pointerDownSteal", Route::Input, Payload::Pointer},
      {"typedChar", Route::Input, Payload::S32},
      {"keyUp", Route::Input, Payload::S32},
  };
  for (const Expected& row : table) {
    const krCMessageCatalogueEntry* entry = krNHogMessages::entryFind(row.name);
    ASSERT_NE(entry, nullptr) << row.name;
    EXPECT_EQ(entry->dispatcher, row.route) << row.name;
    EXPECT_EQ(entry->payload, row.payload) << row.name;
  }
  // Names are matched byte for byte, and a cursor key is no message.
  EXPECT_EQ(krNHogMessages::entryFind("levelloadcomp"), nullptr);
  EXPECT_EQ(krNHogMessages::entryFind("CursorDefault"), nullptr);
  // Compares addresses: the entry must point at the shared identifier itself, not at an equal
  // copy.
  EXPECT_EQ(krNHogMessages::entryFind("LevelComplete")->id, &krNIds::LevelComplete);
}

TEST_F(MessagesTest, TheDispatcherIsOneSingletonThatReportsMisuse) {
  // The fixture starts no dispatcher, so both calls meet an empty slot: instanceGet gives null,
  // destroy does nothing more than report.
  EXPECT_EQ(krCHogMessageDispatcher::instanceGet(), nullptr);
  krCHogMessageDispatcher::destroy();
  EXPECT_EQ(ReportCount("ERROR(krCHogMessageDispatcher::instanceGet) Not created."), 1) << Reports();
  EXPECT_EQ(ReportCount("ERROR(krCHogMessageDispatcher::destroy) Not created."), 1) << Reports();

  krCHogMessageDispatcher* first = krCHogMessageDispatcher::create();
  EXPECT_EQ(krCHogMessageDispatcher::instanceGet(), first);
  // A second create is reported but still takes effect. From here on first must not be used.
  krCHogMessageDispatcher* second = krCHogMessageDispatcher::create();
  EXPECT_EQ(krCHogMessageDispatcher::instanceGet(), second);
  EXPECT_EQ(ReportCount("ERROR(krCHogMessageDispatcher::create) Already created krCHogMessageDispatcher."), 1)
      << Reports();
  krCHogMessageDispatcher::destroy();
  // Still the two reports from the start of the test, so destroying an existing dispatcher adds
  // none.
  EXPECT_EQ(ReportCount("Not created."), 2);
}

TEST_F(MessagesTest, NewestListenerFirstAndAnotherDispatchersListenersNeverHear) {
  krCHogMessageDispatcher* hog = krCHogMessageDispatcher::create();
  // A dispatcher of its own beside the singleton, with its own listeners, although onGui registers
  // for the same identifier.
  krIMessageDispatcher gui;
  std::vector<std::string> seen;
  Recorder older(&seen, "older", false), newer(&seen, "newer", true), onGui(&seen, "gui", true);
  hog->listenerRegister(krNIds::LevelComplete, &older);
  hog->listenerRegister(krNIds::LevelComplete, &newer);
  gui.listenerRegister(krNIds::LevelComplete, &onGui);

  // The newest listener is asked first and claims the message, so older is not reached and the
  // dispatch returns true.
  EXPECT_TRUE(hog->messageDispatch(krNIds::LevelComplete, krNHogMessages::emptyPayloadGet()));
  EXPECT_EQ(seen, std::vector<std::string>({"newer"}));
  // With newer no longer claiming it, the same message passes through both, newest first, and the
  // dispatch returns false.
  newer.handles = false;
  seen.clear();
  EXPECT_FALSE(hog->messageDispatch(krNIds::LevelComplete, krNHogMessages::emptyPayloadGet()));
  EXPECT_EQ(seen, std::vector<std::string>({"newer", "older"}));
  seen.clear();
  // A message with no listeners counts as not handled and reaches nobody.
  EXPECT_FALSE(hog->messageDispatch(krNIds::continueGame, krNHogMessages::emptyPayloadGet()));
  EXPECT_TRUE(seen.empty());

  // The recorders are declared after gui and so destroyed before it; they are taken off first, so
  // that no dispatcher is left holding a dead listener.
  hog->listenerDeregister(krNIds::LevelComplete, &older);
  hog->listenerDeregister(krNIds::LevelComplete, &newer);
  gui.listenerDeregister(krNIds::LevelComplete, &onGui);
  krCHogMessageDispatcher::destroy();
}

}  // namespace
