// The GUI layouts of the demo data: the strict layout reader on the reading
// rules of the game's layout files, the real layouts with the names the game
// looks up, and the generator's checks of what a layout or animation names.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "generator.h"
#include "demogen_test_support.h"
#include "gui_layout.h"
#include "run_program.h"

namespace fs = std::filesystem;
using demogen::GuiElement;
using demogen::GuiLayout;
using demogen::GuiLayoutRead;
using vkt_test::ReadWholeFile;
using vkt_test::TempFolder;

namespace {

using demogen_test::kData;

// Reads a layout from a string, with includes served from a map instead of the disk. The resolver
// throws a plain runtime_error for a path the map lacks, which is how the "missing include" case
// makes an include fail inside the reader.
GuiLayout Read(const std::string& text, std::map<std::string, std::string> files = {}) {
  return GuiLayoutRead(text, [files](const std::string& path) {
    auto it = files.find(path);
    if (it == files.end()) throw std::runtime_error("no such file");
    return it->second;
  });
}

// Returns the reader's message, or "" when the text reads without error. Only GuiLayoutError is
// caught, so a failure that the reader lets through as another type ends the test instead of
// passing for a refusal.
std::string ReadError(const std::string& text, std::map<std::string, std::string> files = {}) {
  try {
    Read(text, files);
  } catch (const demogen::GuiLayoutError& e) {
    return e.what();
  }
  return "";
}

// Reads a real layout of the demo data. The layout's own path and the paths in its include lines
// are both taken from the data root, not from the folder of the file that holds the include.
GuiLayout ReadDataLayout(const std::string& path) {
  return GuiLayoutRead(ReadWholeFile(kData / path),
                       [](const std::string& include) { return ReadWholeFile(kData / include); });
}

}  // namespace

// Comments, quoted words with blanks, braces and "#" inside, nesting, and
// the last value of a setting written twice.
TEST(GuiLayoutReader, ElementsSettingsCommentsAndQuotedWords) {
  // The value of text is written without blanks around "=", the others with them, so both
  // spellings are covered. The braces inside its quotes must not count, or the box would close
  // early. posX comes after the nested sprite has closed, so both values belong to the box.
  GuiLayout layout = Read(
      "# a comment\n# and another\n"
      "krCMessageBoxGui {\n"
      "\tname = \"box\"   # comment after a value\n"
      "\ttext=\"a { b } # c\"\n"
      "\tkrCSpriteComponent {\n\t\tname = \"inner\"\n\t\timage = \"x.png\"\n\t}\n"
      "\tposX = \"1\"\n\tposX = \"2\"\n"
      "}\n"
      "krCSpriteComponent { name = \"second\" }\n");
  // A fatal check, because the lines below index roots[0] and roots[1].
  ASSERT_EQ(layout.roots.size(), 2u);
  const GuiElement& box = layout.roots[0];
  EXPECT_EQ(box.type, "krCMessageBoxGui");
  EXPECT_EQ(box.get("name"), "box");
  EXPECT_EQ(box.get("text"), "a { b } # c");
  // Within an element the later value replaces the earlier one, the opposite of styles, where the
  // first definition stays.
  EXPECT_EQ(box.get("posX"), "2");
  ASSERT_EQ(box.children.size(), 1u);
  EXPECT_EQ(box.children[0].get("image"), "x.png");
  // The lookup goes by the value of the name setting, not by the element's type.
  ASSERT_NE(box.find("inner"), nullptr);
  EXPECT_EQ(layout.roots[1].get("name"), "second");
}

// The style use of the reading rules: the style opens an element, the
// settings after the use and its "}" complete it; without "{" the style's
// text is put in whole. An include continues the context it stands in, and
// the first definition of a name stays.
TEST(GuiLayoutReader, StylesAndIncludes) {
  // The second menuButton opens a krCSpriteComponent without images, so the type and image checks
  // below show which definition was used. shade holds a bare setting and no element, so it can
  // only be used without a brace. settings.txt likewise makes sense only inside an element.
  std::map<std::string, std::string> files = {
      {"styles.txt",
       "style menuButton {\n\tkrCButtonComponent {\n\t\tbuttonImage = \"b.png\"\n\t\tbuttonDownImage = \"d.png\"\n\t}\n}\n"
       "style menuButton { krCSpriteComponent { } }\n"
       "style shade {\n\tcolourRGBA = \"000000ff\"\n}\n"},
      {"settings.txt", "posY = \"7\"\n"}};
  // After a style's name the "{" may stand on the next line, while after an element type that is
  // refused. The settings here start on a line below the brace; the refusal table holds the same
  // use with a setting on the brace's own line, which is an error.
  GuiLayout layout = Read(
      "include styles.txt\n"
      "krCMainMenuGui {\n"
      "\tinclude settings.txt\n"
      "\tmenuButton\n\t{\n\t\tname = \"MainMenuQuitButton\"\n\t}\n"
      "\tkrCTextSpriteComponent {\n\t\tshade\n\t\tname = \"t\"\n\t}\n"
      "}\n",
      files);
  ASSERT_EQ(layout.roots.size(), 1u);
  const GuiElement& menu = layout.roots[0];
  EXPECT_EQ(menu.get("posY"), "7");
  // Two children, not three: the included posY is a setting of the menu, and the styled button
  // counts as one element although its text comes from two places.
  ASSERT_EQ(menu.children.size(), 2u);
  const GuiElement& button = menu.children[0];
  // The type comes from the style's text, as the layout itself writes only the style name. With
  // the second definition it would be krCSpriteComponent.
  EXPECT_EQ(button.type, "krCButtonComponent");
  EXPECT_EQ(button.get("name"), "MainMenuQuitButton");
  EXPECT_EQ(button.get("buttonImage"), "b.png");
  EXPECT_EQ(button.get("buttonDownImage"), "d.png");
  EXPECT_EQ(menu.children[1].get("colourRGBA"), "000000ff");
  // Both includes are recorded in reading order, the nested one as well as the top-level one.
  EXPECT_EQ(layout.includes, (std::vector<std::string>{"styles.txt", "settings.txt"}));
  // menuButton appears once although styles.txt defines it twice.
  EXPECT_EQ(layout.styles, (std::vector<std::string>{"menuButton", "shade"}));
}

// What the game's reader would skip or misread is refused, with the reason.
TEST(GuiLayoutReader, WhatTheGameWouldSkipIsRefused) {
  // The error field is a fragment of the expected message, so the wording around it can change
  // without touching the table.
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  } cases[] = {
      {"stray top-level word", "hello krCSpriteComponent { }", "outside any element"},
      {"unknown type", "krCNoSuchGui { }", "outside any element"},
      {"brace on the next line", "krCSpriteComponent\n{ }", "\"{\" must follow"},
      {"skip mode", "krCSpriteComponent { image \"x.png\" }", "skip mode"},
      {"brace glued to a word", "krCSpriteComponent { name = \"a\"}}", "skip mode"},
      {"no closing brace", "krCSpriteComponent { name = \"a\"", "no closing"},
      {"value on the next line", "krCSpriteComponent { name =\n \"a\" }", "no value"},
      {"open quote", "krCSpriteComponent { name = \"a }", "closing quote"},
      {"equals for a word", "krCSpriteComponent { = \"a\" }", "\"=\" stands"},
      {"settings after a style brace", "style ab { krCSpriteComponent { } }\nkrCMapGui {\n ab { name = \"x\"\n }\n}",
       "would be dropped"},
      {"unbalanced style", "style ab { krCSpriteComponent {", "do not balance"},
      {"short style name", "style a { }", "at least two"},
      {"missing include", "include nothing.txt", "cannot include"},
      {"self include", "include self.txt", "includes itself"},
  };
  for (const Case& c : cases) {
    // self.txt is offered to each case, but only the last one includes it. nothing.txt is left out
    // of the map on purpose, so its include fails. A text that reads without error gives "", which
    // holds none of the fragments and so fails the check.
    std::string error = ReadError(c.text, {{"self.txt", "include self.txt"}});
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// The framework's dialogs and panels carry the names the game looks them up
// by, with the component each must hold; the stand-in HUD does not take the
// pointer from the level and has the elements the level finds by name.
TEST(DemoGuiLayouts, DialogsNotificationsAndHudHaveTheirNamedElements) {
  GuiLayout message = ReadDataLayout("gui/messagebox/messagebox.txt");
  ASSERT_EQ(message.roots.size(), 1u);
  EXPECT_EQ(message.roots[0].type, "krCMessageBoxGui");
  const GuiElement* text = message.roots[0].find("MessageBoxMessageText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->type, "krCTextSpriteComponent");
  // The message box closes only through its button's action.
  const GuiElement* ok = message.roots[0].find("MessageBoxOkButton");
  ASSERT_NE(ok, nullptr);
  // The action is compared with the root's own name, so renaming the message box in its layout
  // means changing the button's action too.
  EXPECT_EQ(ok->get("action"), "closeGui " + message.roots[0].get("name"));

  GuiLayout confirm = ReadDataLayout("gui/confirmbox/confirmbox.txt");
  ASSERT_EQ(confirm.roots.size(), 1u);
  EXPECT_EQ(confirm.roots[0].type, "krCConfirmBoxGui");
  ASSERT_NE(confirm.roots[0].find("ConfirmBoxMessageText"), nullptr);
  EXPECT_EQ(confirm.roots[0].find("ConfirmBoxMessageText")->type, "krCTextSpriteComponent");
  // Both answers need the same things: a button component, a picture to show and no action of its
  // own.
  for (const char* name : {"ConfirmBoxYesButton", "ConfirmBoxNoButton"}) {
    const GuiElement* button = confirm.roots[0].find(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->type, "krCButtonComponent") << name;
    EXPECT_EQ(button->get("action"), "") << name << ": the box must receive the click";
    EXPECT_FALSE(button->get("buttonImage").empty()) << name;
  }

  GuiLayout notes = ReadDataLayout("gui/notificationsgui/notificationsgui.txt");
  ASSERT_EQ(notes.roots.size(), 1u);
  EXPECT_EQ(notes.roots[0].type, "krCNotificationsGui");
  EXPECT_EQ(notes.roots[0].get("modal"), "false");
  ASSERT_NE(notes.roots[0].find("NotificationsGuiBackground"), nullptr);
  EXPECT_EQ(notes.roots[0].find("NotificationsGuiBackground")->type, "krCSpriteComponent");
  ASSERT_NE(notes.roots[0].find("NotificationsGuiText"), nullptr);
  EXPECT_EQ(notes.roots[0].find("NotificationsGuiText")->type, "krCTextSpriteComponent");

  GuiLayout hud = ReadDataLayout("gui/hoggui/hoggui.txt");
  ASSERT_EQ(hud.roots.size(), 1u);
  EXPECT_EQ(hud.roots[0].get("modal"), "false");
  // Where parent is set, the element must be below that parent: a "currency" elsewhere in the HUD
  // would not satisfy the first row.
  struct Named {
    const char* parent;  // "" for anywhere below the root
    const char* name;
    const char* type;
  } named[] = {{"topGuiBackground", "currency", "krCTextSpriteComponent"},
               {"recyclePickList", "completeSprite", "krCSpriteComponent"},
               {"", "gameGuiHintButton", "krCButtonComponent"},
               {"", "GUIMinigameHelpText", "krCTextSpriteComponent"}};
  for (const Named& n : named) {
    // An empty parent name selects the root itself, so the search then covers the whole HUD.
    const GuiElement* parent = *n.parent ? hud.roots[0].find(n.parent) : &hud.roots[0];
    ASSERT_NE(parent, nullptr) << n.parent;
    const GuiElement* element = parent->find(n.name);
    ASSERT_NE(element, nullptr) << n.name;
    EXPECT_EQ(element->type, n.type) << n.name;
  }

  GuiLayout splash = ReadDataLayout("gui/splashscreen/splashscreen.txt");
  ASSERT_EQ(splash.roots.size(), 1u);
  EXPECT_EQ(splash.roots[0].type, "krCSplashScreenGui");
}

namespace {

// A private art and data tree in a temporary folder for one generator run, with the output going
// to "out" beside them. Write the input files with file() first, then call run().
struct Fixture {
  TempFolder root{"demogen-gui"};
  // The path is relative to the temporary root, and missing parent folders are made. The stream is
  // a temporary that closes at the end of the statement, so the text is on disk before run() reads
  // it.
  void file(const std::string& path, const std::string& text) {
    fs::create_directories((root.path / path).parent_path());
    std::ofstream(root.path / path, std::ios::binary) << text;
  }
  // Returns the failure's message, or "" when the run passes. Unlike ReadError it takes any
  // std::exception, since the checks under test cover layouts, animations and strings alike. The
  // fonts come from the system's DejaVu folder, not from the temporary root.
  std::string run() {
    demogen::Generator generator(demogen::GeneratorOptions{root.path / "art", root.path / "data",
                                                           "/usr/share/fonts/truetype/dejavu", root.path / "out"});
    try {
      generator.run();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

}  // namespace

// A layout or animation that names a picture, font, animation, sound or
// string that does not exist fails the generator and writes nothing.
TEST(DemogenChecks, LayoutsAndAnimationsNameOnlyWhatExists) {
  const std::string art = "fonts\npicture gui/a.png 8 8\nfill ffffffff\npicture gui/sheet.png 16 8\nfill ffffffff\n";
  // The frame ends exactly at the edge of the 16 wide sheet, x 8 plus w 8, and must be accepted.
  // The case "frame outside its image" starts at 10 and would end at 18. The img name is bare: the
  // animation's folder and ".png" are added to it, giving gui/sheet.png.
  const std::string goodXml =
      "<sequence><img name=\"sheet\"/><framelist><frame x=\"8\" y=\"0\" w=\"8\" h=\"8\"/></framelist>"
      "<timeline name=\"main\"><key frame=\"1\"/><key lua=\"PlaySound('a.wav')\"/></timeline></sequence>";
  struct Case {
    const char* name;
    const char* layout;  // data/gui/t/t.txt
    std::string xml;     // data/gui/anim.xml, or empty
    const char* error;   // "" when the run passes
  } cases[] = {
      {"all present",
       "krCButtonComponent { buttonImage = \"gui/a.png\" font = \"fonts/dejavusans.ttf\" textKey = \"hello\" }", "",
       ""},
      {"key case folds", "krCTextSpriteComponent { textKey = \"HELLO\" }", "", ""},
      {"missing picture", "krCSpriteComponent { image = \"gui/b.png\" }", "", "image names no picture gui/b.png"},
      {"missing down picture", "krCButtonComponent { buttonImage = \"gui/a.png\" buttonDownImage = \"gui/c.png\" }",
       "", "no picture gui/c.png"},
      {"missing screen", "krCSplashScreenGui { screen0 = \"gui/a.png\" screen1 = \"gui/s.png\" }", "",
       "no picture gui/s.png"},
      {"missing font", "krCTextSpriteComponent { font = \"fonts/none.ttf\" }", "", "no font fonts/none.ttf"},
      {"missing animation", "krCAnimatingSpriteComponent { xml = \"gui/none.xml\" }", "", "no animation"},
      {"missing string", "krCTextSpriteComponent { textKey = \"bye\" }", "", "textKey \"bye\""},
      {"skip mode", "krCSpriteComponent { image }", "", "skip mode"},
      {"animation present", "krCAnimatingSpriteComponent { xml = \"gui/anim.xml\" }", goodXml, ""},
      {"animation image missing", "krCSpriteComponent { }",
       "<sequence><img name=\"none\"/><framelist><frame w=\"8\" h=\"8\"/></framelist></sequence>",
       "img names no picture file gui/none.png"},
      {"frame outside its image", "krCSpriteComponent { }",
       "<sequence><img name=\"sheet\"/><framelist><frame x=\"10\" w=\"8\" h=\"8\"/></framelist></sequence>",
       "outside gui/sheet.png"},
      {"frame brush missing", "krCSpriteComponent { }",
       "<sequence><img name=\"sheet\"/><framelist><frame texPgFn=\"gui/z.png\" w=\"8\" h=\"8\"/></framelist>"
       "</sequence>",
       "frame names no picture gui/z.png"},
      {"sound missing", "krCSpriteComponent { }",
       "<sequence><img name=\"sheet\"/><framelist><frame w=\"8\" h=\"8\"/></framelist><timeline name=\"main\">"
       "<key lua=\"PlaySound('b.wav')\"/></timeline></sequence>",
       "plays no sound file b.wav"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so no anim.xml or output of an earlier case can decide a later
    // one.
    Fixture f;
    f.file("art/a.txt", art + "sound a.wav 8000 10\n");
    f.file("data/strings.txt", "-- texts\nhello = \"Hello\",\n");
    f.file("data/gui/t/t.txt", c.layout);
    // A text file without braces beside the layout. It is present in the passing cases too, so the
    // generator must not take it for a layout and refuse it.
    f.file("data/gui/t/list.txt", "entry0 = \"not a layout\",\n");
    // Several cases pair a faulty animation with a layout that does not name it, so animations
    // must be checked on their own and not only when a layout uses them.
    if (!c.xml.empty()) f.file("data/gui/anim.xml", c.xml);
    std::string error = f.run();
    if (!*c.error) {
      EXPECT_EQ(error, "") << c.name;
      continue;
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    // Not even the empty output folder may exist, so the checks have to run before the generator
    // creates anything.
    EXPECT_FALSE(fs::exists(f.root.path / "out")) << c.name;
  }
}

// Every layout under data/gui/ reads without a word the game would skip, and
// every animation of the data has the timeline "main" that sprites start on.
TEST(DemoGuiLayouts, EveryLayoutReadsAndEveryAnimationHasItsMainTimeline) {
  int layouts = 0, animations = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kData)) {
    if (!entry.is_regular_file()) continue;
    // The generic form has "/" on every platform, which the "gui/" prefix test below relies on.
    std::string rel = fs::relative(entry.path(), kData).generic_string();
    std::string text = ReadWholeFile(entry.path());
    // The brace tells layouts from other text files under gui/, such as plain lists of settings,
    // which the strict reader would refuse.
    if (rel.rfind("gui/", 0) == 0 && entry.path().extension() == ".txt" && text.find('{') != std::string::npos) {
      ++layouts;
      // Declared outside the macro so that it can be inspected afterwards. If the read throws, it
      // stays empty and the next check fails as well.
      GuiLayout layout;
      EXPECT_NO_THROW(layout = ReadDataLayout(rel)) << rel;
      // A file that only defines styles for others to include has no roots, so either kind of
      // content is enough.
      EXPECT_TRUE(!layout.roots.empty() || !layout.styles.empty()) << rel;
    }
    if (entry.path().extension() == ".xml") {
      ++animations;
      // A plain text search: name must be the first attribute, one blank after the tag, or a valid
      // timeline is missed.
      EXPECT_NE(text.find("<timeline name=\"main\""), std::string::npos) << rel;
    }
  }
  // Lower bounds, so that a moved folder or a filter that matches nothing cannot let the loop pass
  // without checking a file.
  EXPECT_GE(layouts, 6);
  EXPECT_GE(animations, 3);
}
