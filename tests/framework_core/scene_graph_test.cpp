// The scene-graph node: transforms, deferred structure changes made from
// inside the update pass, the class-wide lists, the reports and the saved
// state.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "framework_fixture.h"
#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krINode.h"

namespace {

using frameworktest::DebugOutput;
using frameworktest::Framework;

// Matches by substring and counts a report once however often it holds the message. The tests
// below do not clear the output between checks, so an expected count covers the whole test up to
// that point.
int ReportCount(const std::string& message) {
  int count = 0;
  for (const std::string& text : DebugOutput())
    if (text.find(message) != std::string::npos) ++count;
  return count;
}

// A node whose update runs a test's hook and records the frame's order.
struct Probe : krINode {
  // Both pointers are optional: a null log records nothing and a null counter skips the live
  // count, so a test passes only what it checks.
  explicit Probe(const char* name, std::vector<std::string>* logIn = nullptr, int* liveIn = nullptr)
      : krINode(krStr(name)), log(logIn), live(liveIn) {
    if (live) ++*live;
  }
  ~Probe() override {
    if (live) --*live;
  }
  void updateDo(s32) override {
    if (log) log->push_back("u:" + nameGet());
    if (onUpdate) onUpdate();
  }
  void renderDo() override {
    if (log) log->push_back("r:" + nameGet());
  }
  // Counts the hook's calls, so that a test can tell which setters announce a move from those that
  // only mark the node dirty.
  void posChangedDo() override { ++posChanges; }
  std::vector<std::string>* log;
  int* live;
  int posChanges = 0;
  // Runs inside the node's update, while its ancestors are still iterating over their children;
  // that is how the tests below trigger deferred changes.
  std::function<void()> onUpdate;
};

class SceneGraph : public Framework {
 protected:
  // The class-wide lists are created after the framework is up and destroyed before it goes down,
  // so a test starts with both lists present and empty.
  void SetUp() override {
    Framework::SetUp();
    krINode::staticVectorsCreate();
  }
  void TearDown() override {
    krINode::staticVectorsDestroy();
    Framework::TearDown();
  }
  // One frame as the application runs it.
  static void Frame(krINode& root, s32 dt = 16) {
    root.update(dt);
    krINode::flaggedNodesDestroy();
    krINode::newNodesParent();
  }
};

// Rounds instead of casting, because a float result such as 115.9999 would be cut to 115.
krPoint WorldOf(const krINode& node, float x, float y) {
  const float in[2] = {x, y};
  float out[2];
  node.matrixGet().pointTransform(in, out);
  return krPoint(static_cast<s32>(std::lround(out[0])), static_cast<s32>(std::lround(out[1])));
}

TEST_F(SceneGraph, TransformsComposeWithTheParentAndInvert) {
  krINode parent(krStr("parent"));
  auto* child = new krINode(krStr("child"));
  parent.childAdd(child);
  parent.posSet(krPoint(10, 0));
  child->posSet(krPoint(100, 50));
  child->scaleSet(2.0f);
  Frame(parent);
  EXPECT_FALSE(child->isDirty());
  // The child applies first: (3,4) doubled is (6,8), plus (100,50) is (106,58), plus the parent's
  // (10,0) is (116,58).
  krPoint world = WorldOf(*child, 3, 4);
  EXPECT_EQ(world.x, 116);
  EXPECT_EQ(world.y, 58);
  // Starts from values the conversion cannot give here, so a pass shows that the output was
  // written.
  krPoint local(-1, -1);
  ASSERT_TRUE(child->posWorldToLocal(krPoint(116, 58), local));
  EXPECT_EQ(local.x, 3);
  EXPECT_EQ(local.y, 4);
  EXPECT_EQ(child->worldPosGet().x, 110);
  // Stops at the given ancestor, so the parent's own offset of 10 is left out, unlike in the world
  // position above.
  EXPECT_EQ(child->posRelativeToAncestorGet(&parent).x, 100);

  krINode turned(krStr("turned"));
  turned.angleSet(std::numbers::pi_v<float> / 2);
  Frame(turned);
  const float in[2] = {1, 0};
  float out[2];
  turned.matrixGet().pointTransform(in, out);
  // A quarter turn takes (1,0) to (0,1); the tolerance is needed because the float cosine of pi/2
  // is not exactly 0.
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[1], 1.0f, 1e-6f);

  // Scale 0 cannot be inverted: false, output untouched, even before a frame.
  krINode flat(krStr("flat"));
  flat.scaleSet(0.0f);
  krPoint untouched(7, 7);
  EXPECT_FALSE(flat.posWorldToLocal(krPoint(1, 1), untouched));
  EXPECT_EQ(untouched.x, 7);
  // The query neither needed an updated node nor cleared the dirty flag.
  EXPECT_TRUE(flat.isDirty());
}

TEST_F(SceneGraph, TimedRotationTakesTheShortWayAndEndsOnTheTarget) {
  krINode node(krStr("n"));
  node.angleSet(0.1f);
  node.angleTargetSet(6.2f, 1.0f);  // 1 rad/s: 0.1 -> 0 -> just below 2π -> 6.2
  bool wrapped = false;
  // A frame turns by 0.01 rad. The short way is 0.1 down to 0 plus about 0.083 from 2π to 6.2,
  // some 19 frames; the long way is 6.1 rad and could not finish within 30.
  for (int frame = 0; frame < 30 && node.angleGet() != 6.2f; ++frame) {
    Frame(node, 10);
    const float angle = node.angleGet();
    EXPECT_GE(angle, 0.0f);
    EXPECT_LT(angle, 2 * std::numbers::pi_v<float>);
    // Starting at 0.1 and heading for 6.2, an angle above 6.2 can only come from passing below 0
    // and wrapping.
    if (angle > 6.2f) wrapped = true;
  }
  EXPECT_TRUE(wrapped);
  // Compared exactly: the last step has to land on the target and not stop just beside it.
  EXPECT_EQ(node.angleGet(), 6.2f);

  node.angleTargetSet(1.0f, 1.0f);
  Frame(node, 10);
  node.angleSet(3.0f);  // stops the rotation
  // A full second at 1 rad/s would move the angle visibly if the rotation were still running.
  Frame(node, 1000);
  EXPECT_EQ(node.angleGet(), 3.0f);
}

TEST_F(SceneGraph, SettersDirtyOnlyOnChangeAndScaleReports) {
  Probe node("n");
  Frame(node);
  // These repeat the values the node already has, so they neither mark it dirty nor call the
  // position hook.
  node.posSet(krPoint(0, 0));
  node.scaleSet(1.0f);
  node.angleSet(0.0f);
  EXPECT_FALSE(node.isDirty());
  EXPECT_EQ(node.posChanges, 0);
  // Setting by coordinates marks the node dirty but does not call posChangedDo; posSet below does
  // both.
  node.posXYSet(3, 4);
  EXPECT_TRUE(node.isDirty());
  EXPECT_EQ(node.posChanges, 0);
  node.posSet(krPoint(5, 4));
  EXPECT_EQ(node.posChanges, 1);
  node.scaleXYSet(2, 3);
  // With unequal scales the single getter answers with the x scale and reports the difference.
  EXPECT_EQ(node.scaleGet(), 2.0f);
  EXPECT_EQ(ReportCount("mScaleX and mScaleY are different."), 1);
  // The x scale is 2 already, but y is still 3, so a comparison with x alone would wrongly skip
  // this call.
  node.scaleSet(2);
  EXPECT_EQ(node.scaleYGet(), 2.0f);

  krCVariableTable table;
  // A posX of 0 leaves the position at 5, while the name is replaced and the change reported.
  table.s32Set(krStr("posX"), 0);
  table.strSet(krStr("name"), krStr("renamed"));
  node.initialiseFromVariableTable(table);
  EXPECT_EQ(node.posGet().x, 5);
  EXPECT_EQ(node.nameGet(), "renamed");
  EXPECT_EQ(ReportCount("Changing the name of a node that has already been set (n -> renamed)"), 1);
}

TEST_F(SceneGraph, UpdateRenderOrderVisibilityAndReordering) {
  std::vector<std::string> log;
  Probe root("root", &log);
  auto* a = new Probe("a", &log);
  auto* b = new Probe("b", &log);
  auto* a1 = new Probe("a1", &log);
  root.childAdd(a);
  root.childAdd(b);
  a->childAdd(a1);
  Frame(root);
  root.render();
  // Parents come before their children and siblings keep the order they were added in, for update
  // and render alike.
  EXPECT_EQ(log, (std::vector<std::string>{"u:root", "u:a", "u:a1", "u:b", "r:root", "r:a", "r:a1", "r:b"}));
  log.clear();
  a->visibleSet(false);
  // a1's own flag was not touched; a hidden ancestor is enough to make it invisible, and rendering
  // skips the whole branch.
  EXPECT_FALSE(a1->isVisible());
  a->pushToBackOfSiblings();
  b->pushToBackOfSiblings();
  root.render();
  // With a hidden, this shows that b survives the reordering, not where among its siblings it is
  // drawn.
  EXPECT_EQ(log, (std::vector<std::string>{"r:root", "r:b"}));
  root.pushToBackOfSiblings();
  EXPECT_EQ(ReportCount("Trying to reorder a node with no parent."), 1);
  // The search includes the node it starts from.
  EXPECT_EQ(root.descendantFind(krStr("root")), &root);
  EXPECT_EQ(root.descendantFind(krStr("a1")), a1);
  // The name exists, but a1 is a plain node and not an entity, so the entity search gives null.
  EXPECT_EQ(root.entityFind(krStr("a1")), nullptr);
  // a is b's sibling. The call still returns a sum, which does not matter here; the report is what
  // is checked.
  krPoint sum = b->posRelativeToAncestorGet(a);
  (void)sum;
  EXPECT_EQ(ReportCount("a is not an ancestor of b."), 1);
}

TEST_F(SceneGraph, ChildrenAddedDuringTheUpdateWaitForTheFlush) {
  std::vector<std::string> log;
  Probe root("root", &log);
  auto* a = new Probe("a", &log);
  auto* b = new Probe("b", &log);
  root.childAdd(a);
  root.childAdd(b);
  Probe* late = nullptr;
  a->onUpdate = [&] {
    late = new Probe("late", &log);
    root.childAdd(late);  // root is iterating: deferred
    // A node waiting to be attached can already be found by name, although it is not yet in
    // childrenGet().
    EXPECT_EQ(root.descendantFind(krStr("late")), late);
    a->onUpdate = nullptr;
  };
  // Calls update directly instead of Frame, so that the state between the update and the flush can
  // be checked.
  root.update(16);
  EXPECT_EQ(log, (std::vector<std::string>{"u:root", "u:a", "u:b"}));
  EXPECT_EQ(root.childrenGet().size(), 2u);
  krINode::flaggedNodesDestroy();
  krINode::newNodesParent();
  ASSERT_EQ(root.childrenGet().size(), 3u);
  EXPECT_EQ(root.childrenGet().back(), late);
  // Attached after the walk, it has not had an update yet, so its transform is still to be built.
  EXPECT_TRUE(late->isDirty());
}

TEST_F(SceneGraph, FlushDeletesOnceAndDropsPairsOfTheDead) {
  int live = 0;
  // On the heap, unlike in the other tests, so that deleting the root can be checked against the
  // live count.
  auto* root = new Probe("root", nullptr, &live);
  auto* a = new Probe("a", nullptr, &live);
  auto* a1 = new Probe("a1", nullptr, &live);
  auto* b = new Probe("b", nullptr, &live);
  root->childAdd(a);
  root->childAdd(b);
  a->childAdd(a1);
  // a1 is flagged before its ancestor a, and both are still being updated; nothing may be freed
  // until the flush.
  a1->onUpdate = [&] {
    a1->destroy();
    a->destroy();
    a1->destroy();  // reported, still once in the list
    a->childAdd(new Probe("orphan", nullptr, &live));  // a dies first: dropped and freed
    b->childAdd(new Probe("kept", nullptr, &live));    // b lives: attached
    a1->onUpdate = nullptr;
  };
  // Flagged first, then its ancestor: the descendant must not be deleted twice.
  b->onUpdate = [&] {
    b->onUpdate = nullptr;
  };
  Frame(*root);
  EXPECT_EQ(ReportCount("Already flagged for destruction."), 1);
  // Four nodes plus orphan and kept make 6; a, a1 and orphan go, which leaves 3.
  EXPECT_EQ(live, 3);  // root, b and kept: nothing of a's subtree
  EXPECT_EQ(root->descendantFind(krStr("kept"))->parentGet(), b);
  EXPECT_EQ(root->descendantFind(krStr("orphan")), nullptr);
  // Both lists must be empty after the flush, or a later one would meet pointers to freed nodes.
  EXPECT_EQ(krINode::flaggedCountGet() + krINode::newNodesCountGet(), 0u);

  // Ancestor flagged before the descendant.
  auto* c = new Probe("c", nullptr, &live);
  auto* c1 = new Probe("c1", nullptr, &live);
  root->childAdd(c);
  c->childAdd(c1);
  c->destroy();
  c1->destroy();
  // The flush deletes c and, through it, c1, whose own entry must then not be deleted again: 5
  // live nodes go back to 3.
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(live, 3);
  // A parent owns its children, so this frees b and kept as well.
  delete root;
  EXPECT_EQ(live, 0);
}

TEST_F(SceneGraph, RemovalsAndFlushesDuringAnIterationKeepTheWalkIntact) {
  std::vector<std::string> log;
  Probe root("root", &log);
  auto* a = new Probe("a", &log);
  auto* b = new Probe("b", &log);
  auto* c = new Probe("c", &log);
  root.childAdd(a);
  root.childAdd(b);
  root.childAdd(c);
  // Removing a child does not delete it; ownership passes to the caller, and this pointer frees b
  // at the end of the test.
  std::unique_ptr<krINode> removed;
  a->onUpdate = [&] {
    root.childRemove(b);  // root is iterating: reported, and the walk never reaches b
    removed.reset(b);
    root.childAdd(new Probe("d", &log));
    krINode::newNodesParent();  // the pair's parent is iterating: it waits
    a->onUpdate = nullptr;
  };
  root.update(16);
  // The removal must not make the walk skip c, which moved into b's place, and d is not visited
  // because it is still pending.
  EXPECT_EQ(log, (std::vector<std::string>{"u:root", "u:a", "u:c"}));
  EXPECT_EQ(ReportCount("Trying to remove a child whilst in update."), 1);
  EXPECT_EQ(ReportCount("Parent node should not be in an update."), 1);
  EXPECT_EQ(root.childrenGet(), (std::vector<krINode*>{a, c}));
  // The early flush reported the pair and kept it, so the call after the update can still attach
  // d.
  EXPECT_EQ(krINode::newNodesCountGet(), 1u);
  krINode::newNodesParent();
  EXPECT_EQ(root.childrenGet().size(), 3u);
  // b is alive, held by the pointer above, but no longer a child, so the call only reports.
  root.childRemove(b);
  EXPECT_EQ(ReportCount("Child not found to remove."), 1);
}

TEST_F(SceneGraph, StaticListReports) {
  // The fixture has already created the lists, so a second creation is reported.
  krINode::staticVectorsCreate();
  EXPECT_EQ(ReportCount("Already created static vectors."), 1);
  krINode::staticVectorsDestroy();
  krINode node(krStr("n"));
  node.destroy();
  krINode::flaggedNodesDestroy();
  krINode::newNodesParent();
  // One report from each of the three calls above: without the lists they report and return.
  EXPECT_EQ(ReportCount("Not initialised static vectors."), 3);
  krINode::staticVectorsDestroy();
  EXPECT_EQ(ReportCount("Not created static vectors."), 1);
  // Puts the lists back for TearDown, which destroys them.
  krINode::staticVectorsCreate();
}

// --- saved state -------------------------------------------------------------

TEST_F(SceneGraph, SavedStateRoundTripsByNameHeaders) {
  krCEntity abc(krStr("abc"));
  auto* a = new krCEntity(krStr("a"));
  abc.childAdd(a);
  a->visibleSet(false);
  krStr text;
  abc.treeSave(text);
  // A block is the name's hash in eight hex digits, then braces holding the values, each ended by
  // a comma, and the children's blocks. For "abc" the hash equals (97 * 33 + 98) * 33 + 99 =
  // 108966, hex 1a9a6.
  EXPECT_EQ(text, "0001a9a6{1,00000061{0,}}");

  krCEntity loaded(krStr("abc"));
  auto* la = new krCEntity(krStr("a"));
  loaded.childAdd(la);
  // Both flags start opposite to the saved ones, so a load that did nothing would fail the checks.
  loaded.visibleSet(false);
  loaded.treeLoad(text);
  // Loading consumes the text from the front; an empty rest means that the whole block was read.
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(loaded.isVisible());
  EXPECT_FALSE(la->isVisible());
  EXPECT_TRUE(DebugOutput().empty());

  krINode unnamed;
  // A node without a name gets a hash of zero.
  EXPECT_EQ(unnamed.saveHeaderGet(), "00000000{");
}

// Whether a stored text is the node's own block, before any of it is read.
TEST_F(SceneGraph, ASavedStateParsesOnlyAsTheNodesOwnWholeBlock) {
  krCEntity abc(krStr("abc"));
  abc.childAdd(new krCEntity(krStr("a")));
  krStr saved;
  abc.treeSave(saved);
  EXPECT_TRUE(abc.treeStateParses(saved));
  // Values are not interpreted here: an empty one, a word and a negative number pass, and so does
  // the block of a child this tree lacks.
  EXPECT_TRUE(abc.treeStateParses(krStr("0001a9a6{1,,word,-5,00000061{0,}00000062{}}")));
  // In order: nothing, no header, another node's block, a brace too few, a brace too many, text
  // after the end, a value without its comma, a seven-digit header, a digit that is not hex,
  // upper-case hex, a block without a header, and an unfinished value.
  for (const char* text : {"", "x", "1,", "00000061{0,}", "0001a9a6{1,00000061{0,}", "0001a9a6{1,00000061{0,}}}",
                           "0001a9a6{1,00000061{0,}}x", "0001a9a6{1,00000061{0}}", "0001a9a6{1,0000006{0,}}",
                           "0001a9a6{1,0000006G{0,}}", "0001A9A6{1,}", "0001a9a6{1,{0,}}", "0001a9a6{1"})
    EXPECT_FALSE(abc.treeStateParses(krStr(text))) << text;
  // Any depth is only counted.
  krStr deep("0001a9a6{");
  for (int i = 0; i < 100000; ++i) deep += "00000061{";
  // Runs once more than the loop above, because the root's own brace needs closing too.
  for (int i = 0; i <= 100000; ++i) deep += "}";
  EXPECT_TRUE(abc.treeStateParses(deep));
  EXPECT_TRUE(DebugOutput().empty());
}

TEST_F(SceneGraph, SameNamedSiblingsLoadInSavedOrderAndUnknownChildrenReport) {
  krCEntity root(krStr("r"));
  auto* first = new krCEntity(krStr("x"));
  auto* second = new krCEntity(krStr("x"));
  root.childAdd(first);
  root.childAdd(second);
  second->visibleSet(false);
  krStr text;
  root.treeSave(text);
  // Swaps the two flags after saving, so only a load that matches the equal names in saved order
  // restores them.
  first->visibleSet(false);
  second->visibleSet(true);
  // Added after the save, so the text has no block for it; that is reported and the others still
  // load.
  auto* stranger = new krCEntity(krStr("new"));
  root.childAdd(stranger);
  root.treeLoad(text);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(ReportCount("No saved data for entity new exists."), 1);
}

// An entity that stores a number besides its visible flag.
struct Counting : krCEntity {
  explicit Counting(const char* name) : krCEntity(krStr(name)) {}
  // The base writes its flag first and the number follows; stateLoadDo has to read in the same
  // order, since values carry no names.
  void stateSaveDo(krStr& text) override {
    krCEntity::stateSaveDo(text);
    s32Save(text, count);
  }
  void stateLoadDo(krStr& text) override {
    krCEntity::stateLoadDo(text);
    count = s32Load(text);
  }
  s32 count = 0;
};

// Whether a stored text is this tree's whole state before any of it is read:
// r (hash 00000072) holds a (00000061), which stores a number, and b
// (00000062), which stores only its visible flag.
TEST_F(SceneGraph, AStoredStateFitsOnlyATreeOfItsShape) {
  Counting r("r");
  auto* a = new Counting("a");
  r.childAdd(a);
  r.childAdd(new krCEntity(krStr("b")));
  krStr own;
  r.treeSave(own);
  ASSERT_EQ(own, "00000072{1,0,00000061{1,0,}00000062{1,}}");
  // A misfit is expected to come with its reason. Only a direct child's block counts, so a block
  // for a inside 00000078 is the same as none.
  const struct {
    const char* text;
    const char* why;  // empty: it fits
  } cases[] = {
      {"00000072{1,5,00000061{1,6,}00000062{0,}}", ""},
      // Blocks of nodes the tree does not hold (an effect that has gone) are
      // left unread; b, which stores nothing but its flag, may be missing.
      {"00000072{1,5,00000078{1,}00000061{1,6,00000079{}}}", ""},
      {"00000072{1,5,00000062{0,}}", "no block for a"},
      {"00000072{1,5,00000078{1,00000061{1,6,}}00000062{0,}}", "no block for a"},
      {"00000072{1,5,00000061{1,6,7,}00000062{0,}}", "the block of a holds 3 values, not 2"},
      {"00000072{1,}", "the block of r holds 1 value, not 2"},
      {"00000072{1,5,00000061{1,6,}00000062{0,}", "does not parse"},
      {"00000061{1,6,}", "does not parse"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a text that fits must leave it empty.
    krStr why;
    EXPECT_EQ(r.treeStateFits(krStr(c.text), why), *c.why == '\0') << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
  krStr again;
  // Saving again shows that the checks changed nothing in the tree.
  r.treeSave(again);
  EXPECT_EQ(again, own);
  EXPECT_TRUE(DebugOutput().empty());
}

// A child finds its block among its parent's children only; one the text
// holds none for keeps what it was built with rather than reading another
// node's values.
TEST_F(SceneGraph, AChildLoadsOnlyItsOwnBlock) {
  Counting r("r");
  auto* a = new Counting("a");
  auto* b = new krCEntity(krStr("b"));
  r.childAdd(a);
  r.childAdd(b);
  a->count = 3;
  // The only block for a sits inside that of an unknown node; its 0 and 6 must not reach a.
  krStr nested("00000072{1,5,00000078{1,00000061{0,6,}}}");
  r.treeLoad(nested);
  EXPECT_EQ(r.count, 5);
  EXPECT_EQ(a->count, 3);
  EXPECT_TRUE(a->isVisible());
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(ReportCount("No saved data for entity a exists."), 1);
  // Loading reports b as well, although treeStateFits accepts a text without a block for it.
  EXPECT_EQ(ReportCount("No saved data for entity b exists."), 1);
}

TEST_F(SceneGraph, ValueWritersAndReaders) {
  krStr text;
  krINode::s32Save(text, -5);
  krINode::boolSave(text, true);
  krINode::strSave(text, krStr("word"));
  krINode::pointSave(text, krPoint(3, -4));
  // A point is written as two plain values, and the readers below take them off the front in the
  // order of writing.
  EXPECT_EQ(text, "-5,1,word,3,-4,");
  EXPECT_EQ(krINode::s32Load(text), -5);
  EXPECT_TRUE(krINode::boolLoad(text));
  EXPECT_EQ(krINode::strLoad(text), "word");
  krPoint p = krINode::pointFromStr(text);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, -4);
  EXPECT_TRUE(text.empty());
  // The text is used up: each of these three reads returns its type's empty value and makes one
  // report.
  EXPECT_EQ(krINode::s32Load(text), 0);
  EXPECT_FALSE(krINode::boolLoad(text));
  EXPECT_EQ(krINode::strLoad(text), "");
  EXPECT_EQ(ReportCount("Expected to find a ',' in the saved data."), 3);
  // Not any non-zero number reads as true.
  krStr yes("2,");
  EXPECT_FALSE(krINode::boolLoad(yes));

  krINode a(krStr("a"));
  // Two braces open and none closes: the rest after the header is returned, the text is emptied
  // and the fault reported.
  krStr broken("00000061{1,{");
  EXPECT_EQ(a.myLoadStringGet(broken), "1,{");
  EXPECT_TRUE(broken.empty());
  EXPECT_EQ(ReportCount("Failed to match '{' with '}' in saved data."), 1);
  krStr plain;
  a.treeSave(plain);
  // A plain node stores no values; the visible flag seen in the other texts comes from krCEntity.
  EXPECT_EQ(plain, "00000061{}");
}

}  // namespace
