// Message dispatching: rank order, the priority listener, the reports, and
// handlers that change the listeners of the type being dispatched.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework_fixture.h"
#include "krcore/krIMessageDispatcher.h"

namespace {

using frameworktest::DebugOutput;
using frameworktest::Framework;

// The tests register Recorders with a dispatcher; each one called adds its name to a shared log,
// which is then compared with the expected order. A listener that returns true ends the dispatch,
// and messageDispatch passes that answer on. Reports of misuse are looked for in the debug output:
// this helper finds a part of a message in any entry since the output was last cleared, so the
// source position in a report does not matter.
bool Reported(const std::string& message) {
  for (const std::string& text : DebugOutput())
    if (text.find(message) != std::string::npos) return true;
  return false;
}

// A listener whose answer is fixed by handles and which can run extra code through onMessage. It
// holds a bare pointer to the log, which must outlive it.
struct Recorder : krIMessageListener {
  Recorder(std::string nameIn, s32 rank, std::vector<std::string>* logIn, bool handlesIn = false)
      : krIMessageListener(rank), name(std::move(nameIn)), log(logIn), handles(handlesIn) {}
  // Both hooks stay empty because the tests register with the dispatcher themselves.
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId&, void*) override {
    log->push_back(name);
    // The name is logged before the extra code runs, so the log shows the order of calls even when
    // that code changes the listeners.
    if (onMessage) onMessage();
    return handles;
  }
  std::string name;
  std::vector<std::string>* log;
  bool handles;
  std::function<void()> onMessage;
};

using Dispatcher = Framework;

const krCUniqueId kTap{krStr("tap")};
const krCUniqueId kOther{krStr("other")};

TEST_F(Dispatcher, RankOrderAndThePriorityListener) {
  std::vector<std::string> log;
  krIMessageDispatcher dispatcher;
  Recorder a("A", 3, &log), b("B", 0, &log), c("C", 0, &log), p("P", 0, &log);
  dispatcher.listenerRegister(kTap, &a);
  dispatcher.listenerRegister(kTap, &b);
  dispatcher.listenerRegister(kTap, &c);
  dispatcher.priorityListenerRegister(&p);
  EXPECT_FALSE(dispatcher.messageDispatch(kTap, nullptr));
  // Higher ranks come first, and among equal ranks the one registered last, so C is ahead of B.
  // The priority listener P comes after rank 3 and before rank 0.
  EXPECT_EQ(log, (std::vector<std::string>{"A", "P", "C", "B"}));

  log.clear();
  // The priority listener is not called for a type that has no listeners.
  EXPECT_FALSE(dispatcher.messageDispatch(kOther, nullptr));
  EXPECT_TRUE(log.empty());

  krIMessageDispatcher high;
  Recorder x("X", 2, &log), y("Y", 2, &log);
  high.listenerRegister(kTap, &x);
  high.listenerRegister(kTap, &y);
  high.priorityListenerRegister(&p);
  high.messageDispatch(kTap, nullptr);
  // With listeners of rank 2 alone, the turn of P does not come, although it is registered.
  EXPECT_EQ(log, (std::vector<std::string>{"Y", "X"}));

  log.clear();
  p.handles = true;
  EXPECT_TRUE(dispatcher.messageDispatch(kTap, nullptr));
  // P handles the message, so C and B are not reached; A, being of higher rank, still saw it
  // first.
  EXPECT_EQ(log, (std::vector<std::string>{"A", "P"}));
  EXPECT_TRUE(DebugOutput().empty());
}

TEST_F(Dispatcher, RegistrationReports) {
  std::vector<std::string> log;
  krIMessageDispatcher dispatcher;
  Recorder a("A", 0, &log), p("P", 0, &log), q("Q", 0, &log);
  dispatcher.listenerRegister(kTap, &a);
  dispatcher.listenerRegister(kTap, &a);
  EXPECT_TRUE(Reported("ERROR(krIMessageDispatcher::listenerRegister) Listener already registered.\n"));
  // Registering twice is reported but still adds a second entry, and one deregistration takes away
  // just one of them.
  EXPECT_EQ(dispatcher.listenerCountGet(kTap), 2u);
  dispatcher.listenerDeregister(kTap, &a);
  EXPECT_EQ(dispatcher.listenerCountGet(kTap), 1u);
  dispatcher.listenerDeregister(kOther, &p);
  EXPECT_TRUE(Reported("Listener not found. Are you sure it was registered?\n"));

  dispatcher.priorityListenerRegister(&p);
  dispatcher.priorityListenerRegister(&q);
  EXPECT_TRUE(Reported("Priority listener already set.\n"));
  // Setting a second priority listener is reported, yet the new one takes the place.
  EXPECT_EQ(dispatcher.priorityListenerGet(), &q);
  dispatcher.priorityListenerDeregister(&p);
  EXPECT_TRUE(Reported("Incorrect listener is trying to release the priority listener.\n"));
  // A listener that does not hold the place is reported and changes nothing.
  EXPECT_EQ(dispatcher.priorityListenerGet(), &q);
  dispatcher.listenerDeregister(kOther, &q);  // any type clears the priority listener
  EXPECT_EQ(dispatcher.priorityListenerGet(), nullptr);
}

// The priority listener loses its pointer (a modal window opened): it is
// told so once and loses its place, whether or not it gives it back itself,
// and the next message reaches the listeners as if none had been set.
TEST_F(Dispatcher, CancellingThePriorityListenerTellsItAndTakesItsPlace) {
  // Can give its place back from inside pointerCancel, which calls into the dispatcher while the
  // cancel is still running.
  struct Holder : Recorder {
    Holder(std::vector<std::string>* logIn, krIMessageDispatcher* dispatcherIn, bool releasesIn)
        : Recorder("P", 0, logIn), dispatcher(dispatcherIn), releases(releasesIn) {}
    void pointerCancel() override {
      log->push_back("P cancelled");
      if (releases) dispatcher->priorityListenerDeregister(this);
    }
    krIMessageDispatcher* dispatcher;
    bool releases;
  };
  for (const bool releases : {true, false}) {
    SCOPED_TRACE(releases ? "giving it back" : "keeping it");
    std::vector<std::string> log;
    krIMessageDispatcher dispatcher;
    Recorder a("A", 0, &log);
    Holder p(&log, &dispatcher, releases);
    dispatcher.listenerRegister(kTap, &a);
    dispatcher.priorityListenerRegister(&p);
    dispatcher.priorityListenerCancel();
    EXPECT_EQ(dispatcher.priorityListenerGet(), nullptr);
    dispatcher.priorityListenerCancel();  // none left: nobody is told
    dispatcher.messageDispatch(kTap, nullptr);
    // P was told once despite two cancels, and the message then reached A without it.
    EXPECT_EQ(log, (std::vector<std::string>{"P cancelled", "A"}));
  }
  // Giving the place back during the cancel is not reported as a wrong or missing listener.
  EXPECT_TRUE(DebugOutput().empty());
}

TEST_F(Dispatcher, HandlersMayChangeTheListenersOfTheTypeBeingDispatched) {
  std::vector<std::string> log;
  krIMessageDispatcher dispatcher;
  // Held by pointer so that the handler below can destroy them in the middle of the dispatch.
  auto first = std::make_unique<Recorder>("first", 0, &log);
  auto second = std::make_unique<Recorder>("second", 0, &log);
  Recorder changer("changer", 0, &log);
  Recorder newcomer("newcomer", 0, &log);
  dispatcher.listenerRegister(kTap, first.get());
  dispatcher.listenerRegister(kTap, second.get());
  dispatcher.listenerRegister(kTap, &changer);  // offered first
  for (int i = 0; i < 64; ++i) dispatcher.listenerRegister(kOther, &newcomer);  // other arrays grow too
  // While it handles the message, the listener adds one to the same type and removes and frees two
  // whose turn is still to come. They are deregistered before they are freed, so the dispatcher
  // keeps no pointer to them.
  changer.onMessage = [&] {
    dispatcher.listenerRegister(kTap, &newcomer);
    dispatcher.listenerDeregister(kTap, first.get());
    dispatcher.listenerDeregister(kTap, second.get());
    first.reset();
    second.reset();
  };
  EXPECT_FALSE(dispatcher.messageDispatch(kTap, nullptr));
  // The removed listeners are skipped, and the new one is not offered the message that was already
  // under way.
  EXPECT_EQ(log, (std::vector<std::string>{"changer"}));
  log.clear();
  // A second run would register the newcomer again and pass null pointers to listenerDeregister.
  changer.onMessage = nullptr;
  dispatcher.messageDispatch(kTap, nullptr);
  // Both have rank 0, so the one registered last goes first.
  EXPECT_EQ(log, (std::vector<std::string>{"newcomer", "changer"}));
}

}  // namespace
