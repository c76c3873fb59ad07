// The GUI layout reader on the in-process runtime: layout files written into
// the data folder, read through the real file drives, built into entities
// under "AppDisplay" with the real factory, sprite and modal components.
#include <map>
#include <string>

#include "krappcore/gui/krCModalGuiComponent.h"
#include "krappcore/krIGuiComponent.h"
#include "krcore/krCVariableTable.h"
#include "scene_fixture.h"

using apptest::SceneFramework;

namespace {

// The same id names the component in code and the element word in the layout texts below: a file
// that says "TestGui {" reaches this component because the factory registers its creator under
// this id.
const krCUniqueId kTestGui{krStr("TestGui")};

// A GUI that keeps the settings it was given.
struct TestGui : krIGuiComponent {
  explicit TestGui(krCEntity* owner) : krIGuiComponent(owner) {}
  // The base class reads the table first, then the whole table is kept, so the tests can see which
  // settings reached the element after styles and includes were worked in.
  void initialiseFromVariableTableDo(const krCVariableTable& table) override {
    krIGuiComponent::initialiseFromVariableTableDo(table);
    settings = table;
  }
  krCVariableTable settings;
};

// Adds the test GUI to the components a layout file can build. The base registration runs too, so
// sprite and modal elements can be mixed with TestGui in one file.
struct LayoutFactory : krCComponentFactory {
  static void create() { install(new LayoutFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kTestGui, creatorOf<TestGui>);
  }
};

class GuiLayout : public SceneFramework {
 protected:
  // Stands in for the fixture's own factory step. Without it the word TestGui would have no
  // creator, and the layouts here would build no such element.
  void factoryCreate() override { LayoutFactory::create(); }

  // Writes the text to one fixed path, replacing the last layout, and reads it back through the
  // real reader. The output is cleared just before the read, so Output() afterwards holds reports
  // of this load. A null parent is replaced by appDisplay, so a test that wants a parentless load
  // has to call guiCreateFromFile itself.
  krCEntity* Load(const std::string& text, bool modal = true, krINode* parent = nullptr) {
    RomWrite("gui/t/t.txt", text);
    OutputClear();
    return krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/t/t.txt"), 0), parent ? parent : appDisplay,
                                              modal);
  }

  // name(x,y) with S for a sprite, M for a modal component and G for a test
  // GUI, the GUI's settings other than name and position as key=value, then
  // the children in braces.
  static std::string Dump(krINode* node) {
    std::string out = std::string(node->nameGet()) + "(" + std::to_string(node->posGet().x) + "," +
                      std::to_string(node->posGet().y) + ")";
    if (auto* entity = dynamic_cast<krCEntity*>(node)) {
      std::string kinds;
      if (entity->componentGet(krNIds::krCSpriteComponent)) kinds += "S";
      if (entity->componentGet(krNIds::krCModalGuiComponent)) kinds += "M";
      // The cast holds because the factory creates nothing but TestGui under this id. For an
      // entity without one the result is null and the settings are left out.
      if (auto* gui = static_cast<TestGui*>(entity->componentGet(kTestGui))) {
        kinds += "G";
        // Keys are compared in lower case because the table holds them that way: "SX = 5" in a
        // file is printed as "sx=5", and posX arrives as "posx".
        for (const auto& [key, value] : gui->settings.entriesGet())
          if (key != "name" && key != "posx" && key != "posy") kinds += " " + key + "=" + value;
      }
      out += "[" + kinds + "]";
    }
    if (!node->childrenGet().empty()) {
      out += "{";
      for (krINode* child : node->childrenGet()) out += Dump(child) + ";";
      out += "}";
    }
    return out;
  }
  // Dumps what lies under appDisplay without appDisplay itself, so an empty string means that
  // nothing was attached.
  std::string Tree() {
    std::string out;
    for (krINode* child : appDisplay->childrenGet()) out += Dump(child) + ";";
    return out;
  }
};

TEST_F(GuiLayout, OneSpriteElementModalAndNot) {
  const std::string file = "krCSpriteComponent {\n  name = bg\n  posX = 10\n  posY = -5\n}\n";
  krCEntity* bg = Load(file, true);
  ASSERT_NE(bg, nullptr) << Output();
  EXPECT_EQ(Tree(), "bg(10,-5)[SM];");
  // The exact count shows that the modal load adds one component to the sprite and nothing else;
  // Dump alone would not reveal a further kind.
  EXPECT_EQ(bg->componentCountGet(), 2u);
  EXPECT_TRUE(static_cast<krCModalGuiComponent*>(bg->componentGet(krNIds::krCModalGuiComponent))->modalGet());
  // Both steps are needed before the second load, or Tree() would list this bg next to the new
  // one.
  bg->destroy();
  krINode::flaggedNodesDestroy();

  bg = Load(file, false);
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(Tree(), "bg(10,-5)[S];");
  EXPECT_EQ(bg->componentCountGet(), 1u);
  EXPECT_EQ(Output(), "");
}

// Each case: a file, the tree it builds under "AppDisplay" (modal load) and
// a report it must give (empty: no report at all).
struct GrammarCase {
  const char* what;
  std::string file;
  std::string tree;
  // Compared as exact text, line end included, and expected once. When it is empty the whole
  // output must be empty, so such a case also fails on an unexpected report.
  std::string report;
};

TEST_F(GuiLayout, GrammarTable) {
  // Both files must exist before the loop, as cases name them in include lines. This one holds
  // bare settings without an element, so it makes sense only inside one: there posX = 7 moves r to
  // (7,0).
  RomWrite("gui/t/inc.txt", "posX = 7\nnote = \"from include\"\n");
  RomWrite("gui/t/self.txt", "include gui/t/self.txt\nTestGui { name = s }\n");
  // Expected trees follow from reading word by word. In the comment case, "c2 = #ff" loses
  // everything from # to the line end, so the next word, c3, becomes the value of c2; the "= x"
  // left over sets nothing, which gives "c1=#ff c2=c3". In the case with a word before }, the posY
  // = 4 after the lost brace reaches neither a nor b, so both stay at (0,0).
  const GrammarCase cases[] = {
      {"quoted value with blanks and =", "TestGui {\n name = \"a = b  c\"\n}\n", "a = b  c(0,0)[MG];", ""},
      {"name=x without blanks", "TestGui {\nname=x\nsize=3\n}\n", "x(0,0)[MG size=3];", ""},
      {"quoted # value, unquoted # starts a comment",
       "TestGui {\n name = g\n c1 = \"#ff\"\n c2 = #ff\n c3 = x\n}\n", "g(0,0)[MG c1=#ff c2=c3];", ""},
      {"= as the last character stores an empty value", "TestGui {\n name = e\n last =", "e(0,0)[MG last=];", ""},
      {"}} is one unknown word: skip mode eats the text up to the end",
       "TestGui {\n name = a\n TestGui {\n  name = b\n }}\n posX = 3\n}\n", "a(0,0)[MG]{b(0,0)[G];};", ""},
      {"a word before } loses that brace to skip mode",
       "TestGui {\n name = a\n TestGui { name = b junk }\n posY = 4\n}\n}\n", "a(0,0)[MG]{b(0,0)[G];};", ""},
      {"style used with { : the rest of that line goes, settings after it apply",
       "style btn {\n TestGui {\n  kind = button\n }\n}\nTestGui {\n name = root\n btn { name = dropped\n  name = "
       "kept\n }\n}\n",
       "root(0,0)[MG]{kept(0,0)[G kind=button];};", ""},
      {"style used without { : its settings apply to the element",
       "style look { tint = red posY = 2 }\nTestGui {\n name = r\n look\n}\n", "r(0,2)[MG tint=red];", ""},
      {"first definition of a style wins; names keep their case",
       "style sx { posX = 1 }\nstyle sx { posX = 2 }\nTestGui {\n name = r\n sx\n SX = 5\n}\n", "r(1,0)[MG sx=5];", ""},
      {"a style name at the top level is skipped", "style st { TestGui { name = n } }\nst\nTestGui { name = r }\n",
       "r(0,0)[MG];", ""},
      {"an include inside an element applies its settings there",
       "TestGui {\n name = r\n include gui/t/inc.txt\n}\n", "r(7,0)[MG note=from include];", ""},
      {"a top-level = is dropped and reading goes on", "= x\nname = y\nTestGui { name = r }\n", "r(0,0)[MG];", ""},
      {"a stray = inside an element is dropped", "TestGui { = name = r }\n", "r(0,0)[MG];", ""},
      {"a self-include is reported, not expanded", "include gui/t/self.txt\n",
       "s(0,0)[MG];", "File gui/t/self.txt includes itself; the include is skipped.\n"},
      {"unbalanced style never reads past the text", "TestGui { name = r }\nstyle open {\n TestGui { x = 1 ",
       "r(0,0)[MG];", "Missing '}' in style definition open.\n"},
      {"a one-character style name is reported and defined", "style q { posX = 9 }\nTestGui { name = r q }\n",
       "r(9,0)[MG];", "Expected a longer name for a style than 'q'.\n"},
      {"a style used with { but without braces is reported",
       "style plain { posX = 4 }\nTestGui {\n name = r\n plain {\n}\n", "r(4,0)[MG];",
       "Expected style plain definition to include a '{' '}' section so values can be inserted into it.\n"},
      {"a style that uses itself is reported, not expanded", "style loop { loop posY = 1 }\nTestGui { name = r loop }\n",
       "r(0,1)[MG];", "Style loop is used inside its own definition; the use is skipped.\n"},
      {"two top-level elements are both attached", "TestGui { name = one }\nTestGui { name = two }\n",
       "one(0,0)[MG];two(0,0)[MG];", ""},
      {"a top-level modal element holds one modal component", "krCModalGuiComponent { name = m }\n", "m(0,0)[M];",
       ""},
      {"an element without its } ends with the text", "TestGui { name = r\n TestGui { name = c\n", "r(0,0)[MG]{c(0,0)[G];};",
       ""},
  };
  for (const GrammarCase& c : cases) {
    SCOPED_TRACE(c.what);
    krCEntity* last = Load(c.file);
    // Every case builds at least one element, even those that expect a report. The check is not
    // fatal, so a failing case still reaches the clean-up and the later ones run.
    EXPECT_NE(last, nullptr) << Output();
    EXPECT_EQ(Tree(), c.tree);
    if (c.report.empty())
      EXPECT_EQ(Output(), "");
    else
      EXPECT_EQ(OutputCount(c.report), 1) << Output();
    // The cases share one appDisplay, so whatever this one built has to go before the next tree is
    // compared.
    for (krINode* child : appDisplay->childrenGet()) child->destroy();
    krINode::flaggedNodesDestroy();
  }
}

TEST_F(GuiLayout, NothingBuiltIsReportedAndNull) {
  // Comments, unknown words and unmatched closing braces at the top level build nothing, and the
  // caller gets null together with a report naming the file.
  EXPECT_EQ(Load("# only a comment\n# and another\nwords at the top level } }\n"), nullptr);
  EXPECT_EQ(OutputCount("No GUI elements created from file gui/t/t.txt\n"), 1) << Output();
  EXPECT_EQ(Tree(), "");
  OutputClear();
  // Called directly because Load would write the file first. A missing file ends in the same null
  // and the same report as one without elements.
  EXPECT_EQ(krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/t/missing.txt"), 0), appDisplay, true),
            nullptr);
  EXPECT_EQ(OutputCount("No GUI elements created from file gui/t/missing.txt\n"), 1) << Output();
}

TEST_F(GuiLayout, TheLastTopLevelElementIsReturned) {
  krCEntity* last = Load("TestGui { name = one }\nTestGui { name = two }\n", false);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->nameGet(), "two");
  // Without a parent the caller attaches: nothing went under AppDisplay.
  RomWrite("gui/t/u.txt", "TestGui { name = loose }\n");
  // Load would put appDisplay in place of the null parent, so the reader is called directly.
  krCEntity* loose = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/t/u.txt"), 0), nullptr, false);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->parentGet(), nullptr);
  // No parent holds this entity, so the test has to delete it.
  delete loose;
}

TEST_F(GuiLayout, IncludesNestSixteenDeep) {
  // c0 includes c1 ... each file also holds one element; c17 and later are
  // never read.
  for (int i = 0; i < 20; ++i)
    RomWrite("gui/t/c" + std::to_string(i) + ".txt", "include gui/t/c" + std::to_string(i + 1) +
                                                         ".txt\nTestGui { name = e" + std::to_string(i) + " }\n");
  OutputClear();
  krCEntity* last = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/t/c0.txt"), 0), appDisplay, false);
  ASSERT_NE(last, nullptr);
  // The include stands before the element in each file, so the deepest element is built first and
  // e0, from the outermost file, last.
  EXPECT_EQ(last->nameGet(), "e0");
  // Seventeen is c0 plus the sixteen nested files c1 to c16. The include refused is the one in c16
  // that names c17.
  EXPECT_EQ(appDisplay->childrenGet().size(), 17u);
  EXPECT_EQ(OutputCount("Includes nest deeper than 16 at gui/t/c17.txt; the include is skipped.\n"), 1) << Output();
  EXPECT_EQ(appDisplay->descendantFind("e17"), nullptr);
}

TEST_F(GuiLayout, ModalSettingAndNestedElements) {
  // The load is modal, yet the file turns the setting off for r and on for the nested c.
  krCEntity* root = Load("TestGui {\n name = r\n modal = false\n TestGui { name = c modal = true }\n}\n");
  ASSERT_NE(root, nullptr);
  auto* modal = static_cast<krCModalGuiComponent*>(root->componentGet(krNIds::krCModalGuiComponent));
  ASSERT_NE(modal, nullptr);
  // "modal = false" clears the flag but leaves the component in place, so code must ask modalGet()
  // and not just test for the component.
  EXPECT_FALSE(modal->modalGet());
  // A nested element gets no modal component, even with "modal = true" in its settings.
  EXPECT_EQ(root->entityFind("c")->componentGet(krNIds::krCModalGuiComponent), nullptr);
}

TEST_F(GuiLayout, ParentGuiIsTheNearestGuiAbove) {
  // Three levels: the GUI r, a plain sprite panel, and the sprite b inside it.
  krCEntity* root = Load("TestGui {\n name = r\n krCSpriteComponent { name = panel\n  krCSpriteComponent { name = b }\n }\n}\n");
  ASSERT_NE(root, nullptr);
  krCEntity* button = root->entityFind("b");
  ASSERT_NE(button, nullptr);
  krIComponent* sprite = button->componentGet(krNIds::krCSpriteComponent);
  // The search from b passes over panel, which has no GUI component, and stops at r.
  EXPECT_EQ(krIGuiComponent::parentGuiGet(sprite), root->componentGet(kTestGui));
  EXPECT_EQ(krIGuiComponent::guiComponentGet(root), root->componentGet(kTestGui));
  // The GUI's own component does not find itself.
  EXPECT_EQ(krIGuiComponent::parentGuiGet(root->componentGet(kTestGui)), nullptr);
  krCEntity* lone = Entity("lone", 0, 0, 1, 1, nullptr);
  // With no GUI above it the answer is null, so callers have to check for that.
  EXPECT_EQ(krIGuiComponent::parentGuiGet(lone->componentGet(krNIds::krCSpriteComponent)), nullptr);
}

TEST_F(GuiLayout, DeepElementNestingIsCut) {
  std::string file;
  // A hundred elements are opened and none closed; the end of the text closes them.
  for (int i = 0; i < 100; ++i) file += "TestGui {\n";
  krCEntity* root = Load(file, false);
  ASSERT_NE(root, nullptr);
  // The number of reports is left open; one is enough.
  EXPECT_GT(OutputCount("Elements nest deeper than 64"), 0) << Output();
  int depth = 0;
  for (krINode* node = root; !node->childrenGet().empty(); node = node->childrenGet()[0]) ++depth;
  // The loop counts steps below the root, so 64 nested elements give 63.
  EXPECT_EQ(depth, 63);
}

}  // namespace

namespace {

// A GUI loaded modally keeps the pointer from what registered before it; one
// whose file sets "modal" to false claims nothing.
TEST_F(GuiLayout, AModalGuiClaimsThePointerFromWhatLiesBeneath) {
  // Registered before any GUI is loaded, which is what puts the recorder beneath.
  apptest::MessageRecorder beneath(krIInputManager::instanceGet(), {"pointerDown", "pointerMove", "pointerUp"});
  krCEntity* gui = Load("TestGui { name = box }\n");
  ASSERT_NE(gui, nullptr);
  platformhost::RunApp([] { Click(160, 120); });
  // Neither the press nor the move that comes with a click may get through.
  EXPECT_TRUE(beneath.seen.empty());
  // The first GUI has to be gone before the second half, or it would go on keeping the pointer
  // from the recorder.
  gui->destroy();
  krINode::flaggedNodesDestroy();

  gui = Load("TestGui { name = panel modal = false }\n");
  ASSERT_NE(gui, nullptr);
  ASSERT_FALSE(static_cast<krCModalGuiComponent*>(gui->componentGet(krNIds::krCModalGuiComponent))->modalGet());
  // The recorder is one of the two listeners, so the messages below reach it while another
  // listener is registered as well.
  EXPECT_EQ(krIInputManager::instanceGet()->listenerCountGet(krNIds::pointerDown), 2u);
  platformhost::RunApp([] { Click(100, 100); });
  // The recorder was still empty after the first click, so this is the second click alone: a move
  // to the point, then press and release.
  EXPECT_EQ(beneath.seen, (std::vector<std::string>{"pointerMove", "pointerDown", "pointerUp"}));
}

}  // namespace
