// Every text of the game's layouts fits where it is shown. Each layout under
// data/gui is read with the strict layout reader; each element that shows a
// text gets every text the game puts there (its "textKey" string, or for the
// texts the screens write at run time the strings and values of the table
// below) laid out by the framework's text layout with the real font library
// at the element's font size. A text must stay inside its own box, inside
// its button, inside the panel under it and on the canvas, and must not
// cover another control or text of its layout; a pick-list slot must not lie
// under a button. Every string of strings.txt must be shown by some element,
// so a new string cannot slip past the check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/util/kv_mem_bucket.h"
#include "graphics/font/kv_zr_font.h"
#include "layout_check.h"
#include "krappcore/text/krCFontManager.h"
#include "krappcore/text/krCTextRenderData.h"
#include "krcore/krCLocalisedStrings.h"
#include "scene_fixture.h"

using namespace layout_check;

namespace {

// The longest name a player can type (the new-player field takes 16
// characters), of ordinary letters, and the widest counts the screens show.
const std::string kLongName = "Maximilian Brown";
// A working folder as a person's home gives it.
const std::string kLongFolder = "/home/maximilian/Games/Yulmarra Glenmorrow";
const std::string kCoins = "99999";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool IsControl(const GuiElement& e) {
  return e.type == "krCButtonComponent" || e.type == "krCCommodityButtonComponent" || e.type == "krCCheckBoxComponent" ||
         e.type == "krCSliderComponent";
}
bool IsSlot(const GuiElement& e) { return e.type.find("PickListEntryGui") != std::string::npos; }

class TextFit : public apptest::SceneFramework {
 protected:
  // The game's two fonts at every size its layouts use.
  std::string Config() override { return "[vkt]\nMemSize = 67108864\n"; }
  void SetUp() override {
    SceneFramework::SetUp();
    if (HasFatalFailure()) return;
    KvUtilInit();
    for (const char* font : {"fonts/dejavusans.ttf", "fonts/dejavusans-bold.ttf"}) {
      const std::string bytes = FileText(kGame / font);
      ASSERT_GT(bytes.size(), 100000u) << font << " is missing from the game folder";
      RomWrite(font, bytes);
    }
    strings = FileText(kData / "strings.txt");
    RomWrite("strings.txt", strings);
    krCLocalisedStrings::create();
    KvZrFontInit();
    krCFontManager::create();
  }
  void TearDown() override {
    if (krCFontManager::instanceGet()) krCFontManager::destroy();
    while (KvZrFontRefCount() > 0) KvZrFontTerminate();
    krCLocalisedStrings::destroy();
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    SceneFramework::TearDown();
  }

  std::string L(const std::string& key) {
    used.insert(Lower(key));
    return std::string(krCLocalisedStrings::localisedStringGet(krStr(key.c_str())).c_str());
  }
  // Every key of strings.txt that passes the test, localised.
  std::vector<std::string> Keys(const std::function<bool(const std::string&)>& take) {
    std::vector<std::string> texts;
    for (const std::string& key : SettingKeys(strings))
      if (take(key)) texts.push_back(L(key));
    return texts;
  }
  static bool Starts(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
  static bool Ends(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  // The scenes of the level plan that have a name of their own in the strings.
  std::vector<std::string> NamedScenes() {
    std::vector<std::string> scenes;
    const std::vector<std::string> keys = SettingKeys(strings);
    for (const auto& entry : fs::directory_iterator(kData / "scenes"))
      if (entry.is_directory() && std::count(keys.begin(), keys.end(), entry.path().filename().string()))
        scenes.push_back(entry.path().filename().string());
    std::sort(scenes.begin(), scenes.end());
    return scenes;
  }
  // The item names of the kinds the element's pick list lists.
  std::vector<std::string> ListedItems(const Placed& placed) {
    std::vector<std::string> kinds;
    for (const GuiElement* a : placed.ancestors)
      if (a->type == "krCPickListGui")
        for (const char* setting : {"priorityEntityTypes", "randomEntityTypes"}) {
          // Prefixes stand apart by blanks.
          std::istringstream words(a->get(setting));
          for (std::string kind; words >> kind;) kinds.push_back(kind);
        }
    std::vector<std::string> keys;
    for (const std::string& key : SettingKeys(strings))
      for (const std::string& kind : kinds)
        if (Starts(key, kind) && !Ends(key, "RO")) keys.push_back(key);
    return keys;
  }
  // The display names of findable items, by their kind prefix.
  bool ItemName(const std::string& key) {
    for (const char* prefix : {"PCK-", "HDN-", "REQ-", "HOT-", "TSK-", "BNS-", "BSL-", "BNSL-"})
      if (Starts(key, prefix) && !Ends(key, "RO")) return true;
    return false;
  }

  // The texts the screens write into an element at run time, by its name
  // (and the layout's file where one name means different things).
  std::vector<std::string> RuntimeTexts(const std::string& file, const Placed& placed) {
    const std::string name = placed.Name();
    const std::string of = L("numOfNum");
    if (name == "MainMenuWelcomeMessage") return {ReplaceAll(L("welcomemsg"), "$NAME", kLongName)};
    if (name == "NewPlayerTextEntry" || name == "PlayerSlotNameText" || Starts(name, "HighScoresName"))
      return {kLongName};
    if (Starts(name, "HighScoresScore") || name == "currency" || name == "score") return {kCoins};
    if (name == "commodityCount") return {"99"};
    if (name == "itemCountText") return {"99 / 99"};
    if (name == "MessageBoxMessageText")
      return {L("emptynamewarning"), ReplaceAll(L("duplicatenamewarning"), "%NAME", kLongName)};
    if (name == "ConfirmBoxMessageText") return {ReplaceAll(L("deleteprofilewarning"), "%NAME", kLongName)};
    if (name == "NotificationsGuiText") {
      std::vector<std::string> texts =
          Keys([&](const std::string& k) { return k == "nothingToHintOn" || Starts(k, "HINT-"); });
      // A save that failed names the folder the game tried.
      texts.push_back(ReplaceAll(L("saveFailed"), "%FOLDER", kLongFolder));
      return texts;
    }
    if (name == "tutorialDialogueTextBox") return Keys([&](const std::string& k) { return Starts(k, "tutorial-"); });
    if (name == "conversationText")
      return Keys([&](const std::string& k) { return k.find("-pre_") != std::string::npos || k.find("-post_") != std::string::npos; });
    if (name == "inGameCheatButton") {
      std::vector<std::string> scenes;
      for (const auto& entry : fs::directory_iterator(kData / "scenes"))
        if (entry.is_directory()) scenes.push_back(entry.path().filename().string());
      return scenes;
    }
    if (name == "GUIMapSceneNameText" || name == "ScenePopupDestintationText") {
      std::vector<std::string> texts;
      for (const std::string& scene : NamedScenes()) texts.push_back(L(scene));
      return texts;
    }
    if (name == "GUIMapSceneDescriptionText") {
      const std::string end = file.find("firstvisit") != std::string::npos ? "Desc" : "-desc";
      std::vector<std::string> texts;
      for (const std::string& scene : NamedScenes()) texts.push_back(L(scene + end));
      return texts;
    }
    if (name == "mapRollOverText") {
      // The map's scene buttons ("<scene>RO") and its close-ups ("SUB<n>RO").
      std::vector<std::string> scenes;
      for (const auto& entry : fs::directory_iterator(kData / "scenes")) scenes.push_back(entry.path().filename().string());
      return Keys([&](const std::string& k) {
        if (!Ends(k, "RO")) return false;
        const std::string base = k.substr(0, k.size() - 2);
        return std::count(scenes.begin(), scenes.end(), base) > 0 ||
               (Starts(base, "SUB") && base.find_first_not_of("0123456789", 3) == std::string::npos);
      });
    }
    if (name == "achievementsRollOverText" || name == "lostAndFoundRollOverText") {
      // The dictionary's numbered entries name the items; "<name>RO" is the label.
      const bool awards = name[0] == 'a';
      const std::string prefix = awards ? "achievement" : "wildlife";
      const std::string dictionary =
          FileText(kData / "gui" / (awards ? "achievements/achievementsmap.txt" : "lostandfound/lostandfoundmap.txt"));
      std::vector<std::string> texts;
      for (const std::string& key : SettingKeys(dictionary))
        if (Starts(key, prefix) && key.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
          texts.push_back(L(SettingValue(dictionary, key) + "RO"));
      return texts;
    }
    if (name == "ScenePopupRoundScore") return {""};
    if (name == "ScenePopupTrashText") return {L("trashInfo") + "99" + of + "99"};
    if (name == "ScenePopupLostFoundText") return {L("lostFoundInfo") + "99" + of + "99"};
    if (name == "ScenePopupPerfectText") return {L("perfect")};
    if (name == "GUIMinigameHelpText") return Keys([&](const std::string& k) { return Ends(k, "-help"); });
    if (name == "GUIMinigameTitleText") return Keys([&](const std::string& k) { return Ends(k, "Title") && k.find("round") != 0 && k != "achievementsTitle" && k != "lostAndFoundTitle" && k != "shopTitle"; });
    if (name == "GameGuiDifferencesText")
      return {L("find") + "9" + L("differencePlural") + L("inTheScene"), L("find") + "1" + L("differenceSingle") + L("inTheScene")};
    if (name == "PickListEntryText") {
      // The names of the kinds its pick list lists, alone and with the
      // number of a group ("key(2)").
      std::vector<std::string> texts;
      for (const std::string& key : ListedItems(placed)) texts.push_back(L(key));
      const size_t names = texts.size();
      for (size_t i = 0; i < names; ++i) texts.push_back(texts[i] + "(9)");
      return texts;
    }
    if (name == "pickListEntryText") {
      // A list whose slots stay hidden (the bonus finds) shows no text.
      for (const GuiElement* a : placed.ancestors)
        if (a->type.find("PickListEntryGui") != std::string::npos && a->get("visible") == "false") return {""};
      // The grouped list's sentences: "find", the number left, the item's
      // word for one or more, "inTheScene".
      std::vector<std::string> texts;
      for (const std::string& key : ListedItems(placed)) {
        std::string word = Lower(key.substr(key.rfind('-') + 1));
        texts.push_back(L("find") + "9 " + L(word + "Plural") + L("inTheScene"));
        texts.push_back(L("find") + "1 " + L(word + "Single") + L("inTheScene"));
      }
      return texts;
    }
    if (name == "shopItemNameText") return Keys([&](const std::string& k) { return Starts(k, "shopItem_"); });
    if (name == "shopItemDescriptionText") return Keys([&](const std::string& k) { return Starts(k, "shopDesc_"); });
    if (name == "shopItemPriceText") {
      std::vector<std::string> texts = {L("soldOut"), L("noPrice")};
      for (const std::string& key : SettingKeys(FileText(kData / "shop" / "goods.txt")))
        if (Ends(key, "itemCost")) texts.push_back(SettingValue(FileText(kData / "shop" / "goods.txt"), key) + " " + L("coins"));
      return texts;
    }
    if (Starts(name, "roundScoreWindowItem") && Ends(name, "Val")) return {"99" + of + "99", "500", "100", "0"};
    if (Starts(name, "roundScoreWindowItem") && Ends(name, "Text"))
      return {L("roundScoreTrash"), L("roundScoreLostFound"), L("roundScoreCompletion"), L("roundScoreEagleEye"),
              L("roundScoreTotal")};
    return {};
  }

  // The text laid out in the element's box with its font, size and alignment.
  static void TextLayout(const GuiElement& e, const std::string& text, krCTextRenderData* layout) {
    krIFont* font = krCFontManager::instanceGet()->fontGet(krCResourceName(krStr(e.get("font").c_str()), 0),
                                                         std::stoi(e.get("fontSize")));
    EXPECT_NE(font, nullptr) << e.get("font");
    layout->textFontSet(krStr(text.c_str()), font);
    layout->formattingRectSizeSet(std::stoi(e.get("width")), std::stoi(e.get("height")));
    const std::string h = e.get("alignmentH"), v = e.get("alignmentV");
    layout->alignmentSet(h == "left" ? krITextRenderData::kAlignLeft : h == "right" ? krITextRenderData::kAlignRight
                                                                                   : krITextRenderData::kAlignCentre,
                         v == "top" ? krITextRenderData::kAlignTop : v == "bottom" ? krITextRenderData::kAlignBottom
                                                                                  : krITextRenderData::kAlignMiddle);
  }
  // The width the text sprite reports for the text laid out in its box.
  static float TextWidth(const GuiElement& e, const std::string& text) {
    krCTextRenderData layout;
    TextLayout(e, text, &layout);
    return float(layout.textWidthGet());
  }
  // The laid-out text's extent in the canvas, the element's box around its
  // position; false when the text lays out to nothing. Each laid-out line is
  // as tall as the font's glyph cell, which reaches well beyond the letters:
  // the extent kept is the ink's, the lines less the cell's margin above
  // the first and below the last (half the cell less the em, a font size
  // being points at 160 dpi).
  bool Extent(const Placed& p, const std::string& text, Rect* out) {
    const GuiElement& e = *p.element;
    krCTextRenderData layout;
    TextLayout(e, text, &layout);
    if (layout.characterCountGet() == 0) return false;
    const float* c = layout.localCornersGet();
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (s32 i = 0; i < 4 * layout.characterCountGet(); ++i) {
      r.left = std::min(r.left, c[2 * i]), r.right = std::max(r.right, c[2 * i]);
      r.top = std::min(r.top, c[2 * i + 1]), r.bottom = std::max(r.bottom, c[2 * i + 1]);
    }
    const float em = std::stof(e.get("fontSize")) * 160.0f / 72.0f;
    const float margin = std::max(0.0f, (float(layout.engineFontGet()->lineHeight) - em) / 2.0f);
    *out = Rect{r.left + p.x, r.top + margin + p.y, r.right + p.x, r.bottom - margin + p.y};
    return true;
  }


  std::string strings;
  std::set<std::string> used;
};

// The layouts whose root a screen places itself (a shop item's button, a
// collection slot, a cheat button): their place on the canvas is not theirs.
bool PlacedByAScreen(const std::string& file) {
  for (const char* piece : {"shop/itembutton.txt", "lostandfound/slot.txt", "debugwindow/ingamecheatbutton.txt"})
    if (file == piece) return true;
  return false;
}

// Controls that never show together, though they share a place.
bool NeverTogether(const std::string& a, const std::string& b) {
  static const std::set<std::pair<std::string, std::string>> pairs = {
      {"MainMenuContinueButton", "MainMenuNewGameButton"},
      // A lost-and-found animal lies only in scenes, the help text is a puzzle's.
      {"lostAndFoundPickList.pickItem0", "GUIMinigameHelpText"},
  };
  return pairs.count({a, b}) || pairs.count({b, a});
}

TEST_F(TextFit, EveryTextOfEveryLayoutFitsItsBoxButtonPanelAndCanvasAndCoversNoOtherControl) {
  std::vector<std::string> faults;
  const std::vector<std::string> files = LayoutFiles();
  ASSERT_GT(files.size(), 30u);
  size_t textsLaidOut = 0;
  for (const std::string& file : files) {
    const GuiLayout layout = LayoutRead(file);
    for (const std::string& word : layout.includes) used.insert(Lower(word));
    const std::vector<Placed> placed = LayoutPlaced(layout);

    // Each text element's extents, all its texts joined.
    std::map<const GuiElement*, Rect> textExtent;
    for (const Placed& p : placed) {
      const GuiElement& e = *p.element;
      if (e.get("font").empty()) continue;
      const std::string who = file + " " + e.type + " " + p.Name();
      std::vector<std::string> texts = RuntimeTexts(file, p);
      if (!e.get("textKey").empty()) texts.push_back(L(e.get("textKey")));
      if (texts.empty()) {
        faults.push_back(who + ": no text known for it (give it a textKey or its run-time texts in this test)");
        continue;
      }
      const Rect box = Centred(p.x, p.y, std::stof(e.get("width")), std::stof(e.get("height")));
      // The smallest picture under the text's box (its button, a panel), other than its own children's.
      const Placed* under = nullptr;
      for (const Placed& q : placed) {
        if (&q == &p || OwnPicture(*q.element).empty() || q.Below(p)) continue;
        const Rect picture = PictureRect(q);
        if (!picture.ContainsPoint(p.x, p.y)) continue;
        if (!under || picture.Area() < PictureRect(*under).Area()) under = &q;
      }
      for (const std::string& shown : texts) {
        Rect extent;
        if (!Extent(p, shown, &extent)) continue;
        ++textsLaidOut;
        const std::string what = who + " \"" + shown + "\" at " + Show(extent);
        if (!box.Contains(extent)) faults.push_back(what + " leaves its box " + Show(box));
        if (!OwnPicture(e).empty() && !PictureRect(p).Contains(extent))
          faults.push_back(what + " leaves its button " + Show(PictureRect(p)));
        else if (under && !PictureRect(*under).Contains(extent))
          faults.push_back(what + " leaves " + under->Name() + " " + Show(PictureRect(*under)) + " under it");
        if (!PlacedByAScreen(file) && !Rect{-kCanvasHalfW, -kCanvasHalfH, kCanvasHalfW, kCanvasHalfH}.Contains(extent))
          faults.push_back(what + " leaves the canvas");
        auto joined = textExtent.find(&e);
        if (joined == textExtent.end())
          textExtent[&e] = extent;
        else
          joined->second.Join(extent);
      }
    }

    // Texts, controls and pick-list slots of one layout do not cover each other.
    struct Thing {
      const Placed* placed;
      Rect rect;
      std::string kind;
    };
    std::vector<Thing> things;
    for (const Placed& p : placed) {
      const GuiElement& e = *p.element;
      if (IsHoverLabel(p)) continue;
      auto text = textExtent.find(&e);
      if (text != textExtent.end()) things.push_back({&p, text->second, "text"});
      if (IsControl(e) && !OwnPicture(e).empty()) things.push_back({&p, PictureRect(p), "control"});
      // A slot is its box, or, without one, the tag picture it draws.
      if (IsSlot(e) && !e.get("width").empty())
        things.push_back({&p, Centred(p.x, p.y, std::stof(e.get("width")), std::stof(e.get("height"))), "slot"});
      else if (IsSlot(e) && !OwnPicture(e).empty())
        things.push_back({&p, PictureRect(p), "slot"});
    }
    for (size_t i = 0; i < things.size(); ++i)
      for (size_t j = i + 1; j < things.size(); ++j) {
        const Thing& a = things[i];
        const Thing& b = things[j];
        if (a.placed == b.placed || a.placed->Below(*b.placed) || b.placed->Below(*a.placed)) continue;
        if (NeverTogether(a.placed->ListedName(), b.placed->ListedName())) continue;
        // A text wholly on a control's picture is its label.
        if ((a.kind == "text" && b.kind == "control" && b.rect.Contains(a.rect)) ||
            (b.kind == "text" && a.kind == "control" && a.rect.Contains(b.rect)))
          continue;
        if (a.rect.Overlaps(b.rect))
          faults.push_back(file + ": " + a.kind + " " + a.placed->Name() + " " + Show(a.rect) + " covers " + b.kind + " " +
                           b.placed->Name() + " " + Show(b.rect));
      }
  }
  EXPECT_GT(textsLaidOut, 200u);
  std::string report;
  for (const std::string& fault : faults) report += fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts or controls out of place:\n" << report;

  // Every string is shown somewhere. Not counted: the names and words of
  // item kinds that no pick list of these layouts lists (hidden items, hot
  // spots, tasks, bonus items: a level's pick list may name them), and the
  // shop's category names (the shop shows one category's goods without it).
  std::vector<std::string> unseen;
  for (const std::string& key : SettingKeys(strings)) {
    const bool itemWord = (Ends(key, "Single") || Ends(key, "Plural")) && !Starts(key, "difference");
    if (!used.count(Lower(key)) && !ItemName(key) && !itemWord && !Starts(key, "shopCat_")) unseen.push_back(key);
  }
  EXPECT_TRUE(unseen.empty()) << "strings no layout or screen of this check shows: " << ::testing::PrintToString(unseen);
}

}  // namespace
