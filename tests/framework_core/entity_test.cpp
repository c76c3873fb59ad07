// Entities and components, the two factories, listener components and
// entities, and a long soak of a tree that changes itself every frame.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

#include "framework_fixture.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntityFactory.h"
#include "krcore/krIMessageDispatcher.h"
#include "krcore/krIMessageListenerComponent.h"

namespace {

using frameworktest::DebugOutput;
using frameworktest::Framework;

// Matches on a substring, so callers need not spell out whatever surrounds a message, and a text
// holding it twice still counts once. Counts build up until DebugOutput is cleared, which is why a
// later check in the same test can expect 2 where an earlier one expected 1.
int ReportCount(const std::string& message) {
  int count = 0;
  for (const std::string& text : DebugOutput())
    if (text.find(message) != std::string::npos) ++count;
  return count;
}

// Constructors raise this and destructors lower it, so a leaked component leaves it too high and a
// double delete too low.
int gLiveComponents = 0;
// Set to the fixture's log by SetUp. Counted checks it for null, which lets the soak turn logging
// off; Derived below does not check, so it needs the log switched on.
std::vector<std::string>* gLog = nullptr;
krIMessageDispatcher* gDispatcher = nullptr;
const krCUniqueId kPing{krStr("ping")};

// The log entry is written before the hook runs, so whatever a hook triggers, such as a nested
// render, appears after the component's own entry.
struct Counted : krIComponent {
  explicit Counted(krCEntity* owner, const char* nameIn) : krIComponent(owner), name(nameIn) { ++gLiveComponents; }
  ~Counted() override { --gLiveComponents; }
  void update(s32) override {
    if (gLog) gLog->push_back("u:" + name);
    if (onUpdate) onUpdate();
  }
  void render() override {
    if (gLog) gLog->push_back("r:" + name);
  }
  std::string name;
  std::function<void()> onUpdate;
};
struct CompA : Counted {
  explicit CompA(krCEntity* owner) : Counted(owner, "A") {}
};
struct CompB : Counted {
  explicit CompB(krCEntity* owner) : Counted(owner, "B") {}
};
// Keeps the name "B", so the log cannot tell it from CompB; only its dynamic type does, which is
// what the search test relies on.
struct CompBDerived : CompB {
  explicit CompBDerived(krCEntity* owner) : CompB(owner) {}
};
struct CompC : Counted {
  explicit CompC(krCEntity* owner) : Counted(owner, "C") {}
};
// Cannot share Counted's base, so it keeps the live count itself. It answers true to a message
// while the listener entity further down answers false, so a true dispatch result has to come from
// this component.
struct Listening : krIMessageListenerComponent {
  explicit Listening(krCEntity* owner) : krIMessageListenerComponent(owner) { ++gLiveComponents; }
  ~Listening() override { --gLiveComponents; }
  void messagesRegister() override { gDispatcher->listenerRegister(kPing, this); }
  void messagesDeregister() override { gDispatcher->listenerDeregister(kPing, this); }
  bool messageProcess(const krCUniqueId&, void*) override { return true; }
};

// These are only keys for the creators. The soak registers a different class under kA, and the
// same construction plan then builds that class.
const krCUniqueId kA{krStr("CompA")}, kB{krStr("CompB")}, kBDerived{krStr("CompBDerived")}, kC{krStr("CompC")},
    kListening{krStr("Listening")};

struct TestComponentFactory : krCComponentFactory {
  static void create() { install(new TestComponentFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kA, creatorOf<CompA>);
    creatorRegister(kB, creatorOf<CompB>);
    creatorRegister(kB, creatorOf<CompC>);  // too late: the first creator stays
    creatorRegister(kBDerived, creatorOf<CompBDerived>);
    creatorRegister(kC, creatorOf<CompC>);
    creatorRegister(kListening, creatorOf<Listening>);
  }
};

struct TestEntityFactory : krCEntityFactory {
  static void create(bool callBase = true) {
    // Set before install because the override takes no arguments and can learn the caller's choice
    // only from this static. It holds its value until the next create, whose default turns the
    // base call on again.
    sCallBase = callBase;
    install(new TestEntityFactory());
  }
  void constructionPlansRegisterDo() override {
    if (sCallBase) krCEntityFactory::constructionPlansRegisterDo();
    // The order in the list is the join order: an entity named TST-something gets A first and B
    // second, and is updated and rendered in that order.
    planRegister(krStr("TST-"), {kA, kB});
  }
  static bool sCallBase;
};
bool TestEntityFactory::sCallBase = true;

class Entities : public Framework {
 protected:
  void SetUp() override {
    // Has to come first: it starts the runtime and empties the captured output that the report
    // counts are taken from.
    Framework::SetUp();
    gLiveComponents = 0;
    gLog = &log;
    gDispatcher = &dispatcher;
    krINode::staticVectorsCreate();
    TestComponentFactory::create();
    TestEntityFactory::create();
  }
  // Undoes SetUp with the factories going before the node vectors and the runtime last. Destroying
  // a factory that does not exist writes a report, so tests that destroy one themselves create it
  // again before they end.
  void TearDown() override {
    krCEntityFactory::destroy();
    krCComponentFactory::destroy();
    krINode::staticVectorsDestroy();
    gLog = nullptr;
    gDispatcher = nullptr;
    Framework::TearDown();
  }
  std::vector<std::string> log;
  krIMessageDispatcher dispatcher;
};

TEST_F(Entities, PlansBuildEntitiesWhoseComponentsRunInJoinOrder) {
  std::unique_ptr<krCEntity> entity(krCEntityFactory::instanceGet()->entityConstruct(krStr("TST-one-two")));
  ASSERT_EQ(entity->componentsGet().size(), 2u);
  EXPECT_NE(dynamic_cast<CompA*>(entity->componentGet(kA)), nullptr);
  EXPECT_NE(dynamic_cast<CompB*>(entity->componentGet(kB)), nullptr);  // first creator won
  entity->update(16);
  entity->render();
  EXPECT_EQ(log, (std::vector<std::string>{"u:A", "u:B", "r:A", "r:B"}));
  // The prefix ends with the first dash and includes it, so a name with two dashes yields PAR- and
  // not PAR-HDN-.
  EXPECT_EQ(krCEntityFactory::instanceGet()->entityPrefixGet(krStr("PAR-HDN-x")), "PAR-");

  // A name without a dash still gives an entity, only an empty one, and leaves two reports: one
  // for the absent prefix and one for the absent plan.
  std::unique_ptr<krCEntity> bare(krCEntityFactory::instanceGet()->entityConstruct(krStr("plain")));
  EXPECT_EQ(bare->componentCountGet(), 0u);
  EXPECT_EQ(ReportCount("Expected a prefix on entity name plain."), 1);
  EXPECT_EQ(ReportCount("Failed to find a construction plan to construct plain."), 1);

  EXPECT_TRUE(krCComponentFactory::instanceGet()->componentTypeExists(kC));
  EXPECT_FALSE(krCComponentFactory::instanceGet()->componentTypeExists(krCUniqueId(krStr("CompD"))));
  // An unknown type gives null and a report. The count of one also shows that the
  // componentTypeExists query just above stayed silent.
  EXPECT_EQ(entity->componentAdd(krCUniqueId(krStr("CompD"))), nullptr);
  EXPECT_EQ(ReportCount("No such component."), 1);
}

TEST_F(Entities, ComponentsAddedOrRemovedDuringTheWalkWaitForItsEnd) {
  krCEntity entity(krStr("e"));
  auto* a = static_cast<CompA*>(entity.componentAdd(kA));
  entity.componentAdd(kB);
  krIComponent* added = nullptr;
  a->onUpdate = [&] {
    added = entity.componentAdd(kC);
    EXPECT_EQ(entity.componentGet(kC), added);  // found at once, still pending
    entity.componentRemove(kB);                 // reported, done after the walk
    entity.componentRemove(kC);                 // pending only: not found after the walk
    // Clearing the function destroys this lambda while it is running, so it must be the last
    // statement; the captures are gone after it.
    a->onUpdate = nullptr;
  };
  entity.update(16);
  // B is still called in the walk that removed it; the new C only next frame.
  EXPECT_EQ(log, (std::vector<std::string>{"u:A", "u:B"}));
  // Both removals are reported when they are asked for, inside the walk. The "not found" report
  // for C comes only when the waiting removals are carried out.
  EXPECT_EQ(ReportCount("Removing a component while iterators exist."), 2);
  EXPECT_EQ(ReportCount("Component not found to remove."), 1);
  EXPECT_EQ(entity.componentGet(kB), nullptr);
  // Shows that removals are carried out before additions when the walk ends. C has not joined when
  // its own removal comes up, so that removal fails and C then joins; in the opposite order only A
  // would be left.
  EXPECT_EQ(entity.componentsGet(), (std::vector<krIComponent*>{a, added}));
  EXPECT_EQ(gLiveComponents, 2);
  log.clear();
  entity.update(16);
  EXPECT_EQ(log, (std::vector<std::string>{"u:A", "u:C"}));

  // A second of one type: reported, both run, lookups and removal take the first.
  krIComponent* second = entity.componentAdd(kA);
  EXPECT_EQ(ReportCount("Component type already exists in this entity."), 1);
  EXPECT_EQ(entity.componentGet(kA), a);
  // Takes the first A together with the type's lookup entry. The second A stays in the list and
  // goes on running, but can no longer be found or removed by type, so the next removal adds a
  // second "not found" report to the one from the walk.
  entity.componentRemove(kA);
  EXPECT_EQ(entity.componentsGet(), (std::vector<krIComponent*>{added, second}));
  EXPECT_EQ(entity.componentGet(kA), nullptr);
  entity.componentRemove(kA);
  EXPECT_EQ(ReportCount("Component not found to remove."), 2);
}

// Walks nest: a hook may walk its own entity again (a render from inside an
// update) or walk another entity. Changes wait for the outermost walk of the
// entity they touch, and only for that one.
TEST_F(Entities, NestedWalksDeferChangesToTheOutermostWalkOfTheirOwnEntity) {
  krCEntity outer(krStr("outer")), inner(krStr("inner"));
  auto* a = static_cast<CompA*>(outer.componentAdd(kA));
  outer.componentAdd(kB);
  auto* innerA = static_cast<CompA*>(inner.componentAdd(kA));
  inner.componentAdd(kB);
  krIComponent* added = nullptr;
  a->onUpdate = [&] {
    outer.componentRemove(kB);
    outer.render();  // the same entity walked again: its end is not the outermost
    EXPECT_NE(outer.componentGet(kB), nullptr);
    inner.update(16);  // another entity, walked to its end inside this walk
    EXPECT_EQ(inner.componentGet(kB), nullptr) << "its own walk has ended";
    EXPECT_EQ(inner.componentsGet().size(), 1u);
    EXPECT_NE(outer.componentGet(kC), nullptr);  // found, still pending
    EXPECT_EQ(outer.componentsGet().size(), 2u);
    a->onUpdate = nullptr;
  };
  // Runs inside inner's walk, which itself runs inside outer's. B leaves inner as soon as
  // inner.update returns, while the C added to outer has to wait for outer.update to finish.
  innerA->onUpdate = [&] {
    inner.componentRemove(kB);
    added = outer.componentAdd(kC);  // outer is walking further out: waits for it
    innerA->onUpdate = nullptr;
  };
  outer.update(16);
  // In order: outer's A, the nested render of outer's A and B, inner's A and B, and last outer's
  // B, which is still walked because its removal is waiting.
  EXPECT_EQ(log, (std::vector<std::string>{"u:A", "r:A", "r:B", "u:A", "u:B", "u:B"}));
  EXPECT_EQ(outer.componentGet(kB), nullptr);
  EXPECT_EQ(outer.componentsGet(), (std::vector<krIComponent*>{a, added}));
  EXPECT_EQ(ReportCount("Removing a component while iterators exist."), 2);
  log.clear();
  outer.update(16);
  outer.render();
  EXPECT_EQ(log, (std::vector<std::string>{"u:A", "u:C", "r:A", "r:C"}));
  // A and C in outer plus A in inner; both B components have been freed.
  EXPECT_EQ(gLiveComponents, 3);
}

// A parent's passes call the hooks of plain entities directly and those of
// a class derived from krCEntity through its own overrides, in child order;
// an invisible child is updated but not rendered.
struct Derived : krCEntity {
  explicit Derived(const char* name) : krCEntity(krStr(name)) {}
  // Logs before calling the base, so U:derived precedes the entries of its components. The base
  // call is what walks the components; without it u:B would be missing.
  void updateDo(s32 dtMs) override {
    gLog->push_back("U:derived");
    krCEntity::updateDo(dtMs);
  }
  void renderDo() override {
    gLog->push_back("R:derived");
    krCEntity::renderDo();
  }
};

TEST_F(Entities, AParentsPassesRunPlainAndDerivedEntitiesHooksInChildOrder) {
  // The root has no components and so adds nothing to the log. The children are plain new without
  // a delete because the tree frees its nodes along with the root.
  krCEntity root(krStr("root"));
  auto* plain = new krCEntity(krStr("plain"));
  plain->componentAdd(kA);
  auto* derived = new Derived("derived");
  derived->componentAdd(kB);
  auto* hidden = new krCEntity(krStr("hidden"));
  hidden->componentAdd(kC);
  hidden->visibleSet(false);
  root.childAdd(plain);
  root.childAdd(derived);
  root.childAdd(hidden);
  root.update(16);
  root.render();
  EXPECT_EQ(log, (std::vector<std::string>{"u:A", "U:derived", "u:B", "u:C", "r:A", "R:derived", "r:B"}));
  // A component added during the pass joins when the entity's walk ends.
  log.clear();
  static_cast<CompA*>(plain->componentGet(kA))->onUpdate = [&] { plain->componentAdd(kC); };
  root.update(16);
  EXPECT_EQ(plain->componentsGet().size(), 2u);
  // The single u:C belongs to the hidden entity, which is still updated. The C that plain gained
  // in this pass has joined its list but has not been walked yet.
  EXPECT_EQ(log, (std::vector<std::string>{"u:A", "U:derived", "u:B", "u:C"}));
}

// The first few components are walked from inside the entity, more from its
// vector: the walk keeps the join order as the count crosses that line both
// ways, through removals and additions that wait for the walk's end.
TEST_F(Entities, WalksKeepTheJoinOrderAcrossTheInlineLimit) {
  krCEntity entity(krStr("e"));
  auto* a = static_cast<CompA*>(entity.componentAdd(kA));
  auto* b = static_cast<CompB*>(entity.componentAdd(kB));
  auto* c = static_cast<CompC*>(entity.componentAdd(kC));
  krIComponent* secondA = entity.componentAdd(kA);  // reported, joins as the fourth
  // Returns a copy of the log for one update followed by one render. A change that waits for the
  // end of the update therefore already shows in the render half of the same frame.
  auto frame = [&] {
    log.clear();
    entity.update(16);
    entity.render();
    return log;
  };
  EXPECT_EQ(frame(), (std::vector<std::string>{"u:A", "u:B", "u:C", "u:A", "r:A", "r:B", "r:C", "r:A"}));
  // This hook needs no clearing: its B is freed when the walk ends, so it runs once.
  b->onUpdate = [&] { entity.componentRemove(kB); };  // four walked, three after
  EXPECT_EQ(frame(), (std::vector<std::string>{"u:A", "u:B", "u:C", "u:A", "r:A", "r:C", "r:A"}));
  EXPECT_EQ(entity.componentsGet(), (std::vector<krIComponent*>{a, c, secondA}));
  krIComponent* newB = nullptr;
  c->onUpdate = [&] {
    newB = entity.componentAdd(kB);  // three walked, four from the next frame
    c->onUpdate = nullptr;
  };
  // The new B misses the update that added it but is in the render that follows, at the end of the
  // order, behind the second A.
  EXPECT_EQ(frame(), (std::vector<std::string>{"u:A", "u:C", "u:A", "r:A", "r:C", "r:A", "r:B"}));
  EXPECT_EQ(frame(), (std::vector<std::string>{"u:A", "u:C", "u:A", "u:B", "r:A", "r:C", "r:A", "r:B"}));
  EXPECT_EQ(entity.componentsGet(), (std::vector<krIComponent*>{a, c, secondA, newB}));
  entity.componentRemove(kA);  // the first A: the second is no longer in the map
  entity.componentRemove(kC);
  // What remains is the second A and the new B, still in the order in which they joined.
  EXPECT_EQ(frame(), (std::vector<std::string>{"u:A", "u:B", "r:A", "r:B"}));
  entity.componentRemove(kB);
  EXPECT_EQ(frame(), (std::vector<std::string>{"u:A", "r:A"}));
  EXPECT_EQ(gLiveComponents, 1);
}

// The tree is root with B, and below it child with B and C, a plain node holding hidden with B,
// and derived with CompBDerived.
TEST_F(Entities, SearchesMatchTheExactClassAndSkipPlainNodes) {
  krCEntity root(krStr("root"));
  auto* child = new krCEntity(krStr("child"));
  auto* plain = new krINode(krStr("plain"));
  auto* hidden = new krCEntity(krStr("hidden"));
  root.childAdd(child);
  root.childAdd(plain);
  plain->childAdd(hidden);
  root.componentAdd(kB);
  child->componentAdd(kB);
  child->componentAdd(kC);
  hidden->componentAdd(kB);
  auto* derivedOnly = new krCEntity(krStr("derived"));
  root.childAdd(derivedOnly);
  derivedOnly->componentAdd(kBDerived);

  // Descendants come before the node itself, so child is found ahead of root although both hold a
  // B. Hidden has one too but is left out of the list below, because the component search does not
  // pass through a plain node.
  EXPECT_EQ(root.entityWithComponentTypeFind(typeid(CompB)), child);
  EXPECT_EQ(root.entitiesWithComponentTypeGet(typeid(CompB)), (std::vector<krCEntity*>{child, &root}));
  // One matching type is enough: child qualifies through C and derived through CompBDerived, while
  // root holds only B and is left out.
  EXPECT_EQ(root.entitiesWithComponentTypesGet({&typeid(CompC), &typeid(CompBDerived)}),
            (std::vector<krCEntity*>{child, derivedOnly}));
  EXPECT_EQ(root.entityWithComponentTypeFind(typeid(CompA)), nullptr);
  // Unlike the component search, the search by name does go through the plain node. It returns
  // entities only, so the plain node's own name gives null.
  EXPECT_EQ(root.entityFind(krStr("hidden")), hidden);
  EXPECT_EQ(root.entityFind(krStr("plain")), nullptr);
}

TEST_F(Entities, ListenerComponentsRegisterOnCreateAndEntitiesOnActivate) {
  struct ListenerEntity : krIMessageListenerEntity {
    ListenerEntity() : krIMessageListenerEntity(krStr("L"), 2) {}
    void messagesRegister() override { gDispatcher->listenerRegister(kPing, this); }
    void messagesDeregister() override { gDispatcher->listenerDeregister(kPing, this); }
    bool messageProcess(const krCUniqueId&, void*) override { return false; }
  };
  krINode root(krStr("root"));
  auto* entity = new ListenerEntity();
  root.childAdd(entity);
  // Activation is what registers the entity as a listener, whereas a component registers as soon
  // as it is created. Hence the count of 1 here and 2 after componentAdd.
  entity->hierarchyActivate();
  EXPECT_EQ(dispatcher.listenerCountGet(kPing), 1u);
  entity->componentAdd(kListening);
  EXPECT_EQ(dispatcher.listenerCountGet(kPing), 2u);
  EXPECT_TRUE(dispatcher.messageDispatch(kPing, nullptr));
  entity->componentRemove(kListening);
  EXPECT_EQ(dispatcher.listenerCountGet(kPing), 1u);
  // Added again so that the entity is destroyed while it still holds a registered component, and
  // both registrations have to go.
  entity->componentAdd(kListening);
  // Only flags the node. The entity, its component and their registrations go in
  // flaggedNodesDestroy.
  entity->destroy();
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(dispatcher.listenerCountGet(kPing), 0u);
  EXPECT_EQ(gLiveComponents, 0);
  EXPECT_TRUE(DebugOutput().empty());
}

TEST_F(Entities, FactoriesReplaceTheirSingletonAndCheckTheBaseRegistration) {
  TestComponentFactory::create();
  EXPECT_EQ(ReportCount("Already created krCComponentFactory."), 1);
  // Replaces the factory from SetUp with one that skips the base registration, so this call causes
  // two different reports.
  TestEntityFactory::create(false);
  EXPECT_EQ(ReportCount("Already created krCEntityFactory."), 1);
  EXPECT_EQ(ReportCount("All derived classes need to call super::constructionPlansRegisterDo()"), 1);
  std::unique_ptr<krCEntity> entity(krCEntityFactory::instanceGet()->entityConstruct(krStr("TST-x")));
  EXPECT_EQ(entity->componentCountGet(), 2u);  // plans registered so far stay
  krCEntityFactory::destroy();
  // A second destroy is reported and otherwise does nothing.
  krCEntityFactory::destroy();
  EXPECT_EQ(ReportCount("Not created."), 1);
  TestEntityFactory::create();
  // Entities outliving the component factory still free their components.
  krCComponentFactory::destroy();
  entity.reset();
  EXPECT_EQ(gLiveComponents, 0);
  // TearDown destroys both factories, so both have to exist again by the end of the test.
  TestComponentFactory::create();
}

// 1,000 frames of a tree that grows, prunes and recomposes itself from its
// own components' updates, checked against a model after every frame.
struct Soak {
  // What the soak expects of one entity: its parent's name and the names of its components, one
  // letter each as in Counted::name.
  struct Model {
    std::string parent;
    std::set<std::string> components;
  };
  // The fixed seed repeats the same draws on each run, so a failing frame can be reproduced.
  // Taking the raw output modulo ten avoids the standard distributions, whose results differ
  // between libraries.
  std::mt19937 random{1234};
  std::map<std::string, Model> model;  // by entity name; the root is "root"
  // Entities that have been told to destroy themselves this frame but still exist until
  // flaggedNodesDestroy.
  std::vector<std::string> flagged;
  // Pairs of parent and child name for siblings that are waiting on the new-nodes list and have no
  // model entry yet.
  std::vector<std::pair<std::string, std::string>> pending;
  int nextId = 0;

  // The TST- prefix selects the plan with A and B, which is why new model entries start with those
  // two. Numbers are not reused, so a name stands for one entity during the whole soak.
  std::string NewName() { return "TST-" + std::to_string(nextId++); }
  bool Alive(const std::string& name) const { return model.count(name) != 0; }
  bool Flagged(const std::string& name) const {
    return std::find(flagged.begin(), flagged.end(), name) != flagged.end();
  }
  krCEntity* Build(const std::string& name) {
    return krCEntityFactory::instanceGet()->entityConstruct(krStr(name.c_str()));
  }
  // Removes a whole subtree, children first. The child names are copied out before recursing
  // because the recursion erases entries from the very map being walked.
  void ModelErase(const std::string& name) {
    std::vector<std::string> children;
    for (const auto& [other, entry] : model)
      if (entry.parent == name) children.push_back(other);
    for (const std::string& child : children) ModelErase(child);
    model.erase(name);
  }

  // Runs in the update of every entity's component A.
  void Act(krCEntity* entity) {
    // The root has no components, so the acting entity is always below it and has a parent. The
    // soak builds its tree from entities alone, which is what the static cast of the parent relies
    // on.
    const std::string self = entity->nameGet();
    auto* parent = static_cast<krCEntity*>(entity->parentGet());
    const std::string parentName = parent->nameGet();
    // Draws 0 to 5 may change something, while 6 to 9 leave the tree alone.
    switch (random() % 10) {
      case 0:  // a sibling, through the new-nodes list (the parent is iterating)
        // The limit is checked against the model, which does not include waiting siblings. Several
        // entities adding one in the same frame can therefore take the tree somewhat past 150.
        if (model.size() < 150) {
          const std::string name = NewName();
          parent->childAdd(Build(name));
          pending.emplace_back(parentName, name);
        }
        break;
      case 1:  // a child, at once (this entity is not iterating its children)
        if (model.size() < 150) {
          const std::string name = NewName();
          entity->childAdd(Build(name));
          // Entered at once, unlike a sibling, because the child already hangs in the tree and may
          // act before the frame is over.
          model[name] = {self, {"A", "B"}};
        }
        break;
      case 2:
        if (!Flagged(self)) {
          entity->destroy();
          flagged.push_back(self);
        }
        break;
      case 3:  // flagged together with an ancestor
        // The root is excluded because it has to last for the whole soak. The two Flagged checks
        // keep a name from being listed twice.
        if (!Flagged(self) && parentName != "root" && !Flagged(parentName)) {
          entity->destroy();
          parent->destroy();
          flagged.push_back(self);
          flagged.push_back(parentName);
        }
        break;
      case 4:
        if (!entity->componentGet(kC)) {
          entity->componentAdd(kC);
          model[self].components.insert("C");
        }
        break;
      case 5:
        // No case adds a B, so an entity that has lost its B stays without one.
        if (model[self].components.count("B")) {
          entity->componentRemove(kB);  // during the walk: deferred to its end
          model[self].components.erase("B");
        }
        break;
      default:
        break;
    }
  }

  // Mirrors flaggedNodesDestroy followed by newNodesParent, so the erasing has to come first. If
  // TST-3 is flagged while its child asks for a sibling TST-9, the pair (TST-3, TST-9) finds its
  // parent gone and TST-9 gets no entry.
  void Flush() {
    for (const std::string& name : flagged)
      if (Alive(name)) ModelErase(name);
    flagged.clear();
    for (const auto& [parent, child] : pending)
      if (parent == "root" || Alive(parent)) model[child] = {parent, {"A", "B"}};
    pending.clear();
  }

  // Walks the real tree and looks up each node in the model. That catches extra or misplaced
  // nodes; missing ones show up when the caller compares the totals.
  void Check(krINode& node, size_t& entities, size_t& components) {
    for (krINode* child : node.childrenGet()) {
      auto* entity = dynamic_cast<krCEntity*>(child);
      ASSERT_NE(entity, nullptr);
      const std::string name = entity->nameGet();
      ASSERT_TRUE(Alive(name)) << name;
      EXPECT_EQ(model[name].parent, node.nameGet());
      std::set<std::string> held;
      // The static cast holds because the soak's factory registers only classes derived from
      // Counted under the three keys in use.
      for (krIComponent* component : entity->componentsGet()) held.insert(static_cast<Counted*>(component)->name);
      EXPECT_EQ(held, model[name].components) << name;
      ++entities;
      components += entity->componentsGet().size();
      Check(*entity, entities, components);
    }
  }
};

// Lets the components reach the running soak, since a creator passes them nothing but their owner.
Soak* gSoak = nullptr;

struct SoakComponent : Counted {
  explicit SoakComponent(krCEntity* owner) : Counted(owner, "A") {
    onUpdate = [this] { gSoak->Act(entityGet()); };
  }
};

// Puts SoakComponent under kA, so the existing TST- plan builds entities that act by themselves.
struct SoakComponentFactory : krCComponentFactory {
  static void create() { install(new SoakComponentFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kA, creatorOf<SoakComponent>);
    creatorRegister(kB, creatorOf<CompB>);
    creatorRegister(kC, creatorOf<CompC>);
  }
};

TEST_F(Entities, ThousandFrameSoakMatchesTheModel) {
  gLog = nullptr;
  SoakComponentFactory::create();
  Soak soak;
  gSoak = &soak;
  // Built directly and not through the factory, so it has no component A, does not act, and counts
  // neither as a model entry nor towards the component total.
  auto* root = new krCEntity(krStr("root"));
  for (int frame = 0; frame < 1000; ++frame) {
    // Tops the tree up to five entities so that it cannot die out. No walk is running here, so the
    // new nodes are parented at once and go straight into the model.
    while (soak.model.size() < 5) {
      const std::string name = soak.NewName();
      root->childAdd(soak.Build(name));
      soak.model[name] = {"root", {"A", "B"}};
    }
    root->update(16);
    krINode::flaggedNodesDestroy();
    krINode::newNodesParent();
    // Has to follow both framework calls, because it applies the effects of both to the model
    // before the comparison.
    soak.Flush();
    size_t entities = 0, components = 0;
    soak.Check(*root, entities, components);
    ASSERT_EQ(entities, soak.model.size()) << "frame " << frame;
    // Compares the components found in the tree with those alive anywhere, so one that leaked with
    // a dropped entity shows up in the frame where it happened.
    ASSERT_EQ(components, static_cast<size_t>(gLiveComponents)) << "frame " << frame;
    ASSERT_EQ(krINode::flaggedCountGet() + krINode::newNodesCountGet(), 0u);
  }
  // The tree is held to about 150 entities, so more than a thousand names means that most of them
  // were also destroyed.
  EXPECT_GT(soak.nextId, 1000);
  // Shut-down order: the factories go before the tree.
  krCEntityFactory::destroy();
  krCComponentFactory::destroy();
  delete root;
  EXPECT_EQ(gLiveComponents, 0);
  gSoak = nullptr;
  TestComponentFactory::create();
  TestEntityFactory::create();
  DebugOutput().clear();
}

}  // namespace
