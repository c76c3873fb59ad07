// Every text of the game's layouts fits where it is shown. Each layout under
// data/gui is read with the strict layout reader; each element that shows a
// text gets every text the game puts there (its "textKey" string, or for the
// texts the screens write at run time the strings and values of the table
// below, counts at ordinary values and at the 32-bit top the players' files
// may hold) laid out by the framework's text layout with the real font
// library at the element's font size, or shrunk as its "shrinkToFit" asks.
// A text must stay inside its own box, inside its button, inside the panel
// under it and on the canvas, and must not cover another control or text of
// its layout; a pick-list slot must not lie under a button. Every string of strings.txt must be shown by some element,
// so a new string cannot slip past the check.
//
// What shows over a screen is checked where it shows: a hover label over
// each thing it names, stretched to its text, on the panel that thing lies
// on; a message or confirm box over the screen that opens it, covering each
// of the screen's things wholly or standing clear of it. And the texts the
// demo's recipes draw into pictures stay on the shape they are drawn on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
#include "raster.h"
#include "recipe.h"
#include "krappcore/gui/krCCommodityButtonComponent.h"
#include "krappcore/text/krCFontManager.h"
#include "krappcore/text/krCTextRenderData.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCLocalisedStrings.h"
#include "krhogcore/components/krCNameComponent.h"
#include "scene_fixture.h"
#include "tests/platform/png_reader.h"

using namespace layout_check;

namespace {

// The longest name a player can type (the new-player field takes 16
// characters), of ordinary letters, and the widest counts the screens show.
const std::string kLongName = "Maximilian Brown";
// A working folder as a person's home gives it.
const std::string kLongFolder = "/home/maximilian/Games/Yulmarra Glenmorrow";
// The players' files hold their counts (coins, bought items, best scores, a
// level's finds on the map) up to the 32-bit top, as they are read.
constexpr s32 kCountTop = 2147483647;
const std::string kTop = std::to_string(kCountTop);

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
    if (Starts(name, "HighScoresScore") || name == "currency" || name == "score") return {"99999", kTop};
    if (name == "commodityCount") {
      // A bought item's count from 1 to 99, one digit or two, and at the
      // top as its button writes it.
      const GuiElement* button = placed.ancestors.empty() ? nullptr : placed.ancestors.back();
      const std::string shownMax = button ? button->get("countShownMax") : "";
      auto shown = [&](s32 count) {
        return std::string(
            krCCommodityButtonComponent::countTextGet(count, shownMax.empty() ? 0 : std::stoi(shownMax)).c_str());
      };
      std::vector<std::string> counts;
      for (s32 count = 1; count <= 99; ++count) counts.push_back(shown(count));
      counts.push_back(shown(100));
      counts.push_back(shown(kCountTop));
      return counts;
    }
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
    if (name == "ScenePopupTrashText") return {L("trashInfo") + "99" + of + "99", L("trashInfo") + kTop + of + kTop};
    if (name == "ScenePopupLostFoundText")
      return {L("lostFoundInfo") + "99" + of + "99", L("lostFoundInfo") + kTop + of + kTop};
    if (name == "ScenePopupPerfectText") return {L("perfect")};
    if (name == "ScenePopupDescriptionText") {
      std::vector<std::string> texts;
      for (const std::string& scene : NamedScenes()) texts.push_back(L(scene + "Desc"));
      return texts;
    }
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

  // The text laid out in the element's box with its font, size and alignment,
  // shrunk as the text sprite shrinks it; the size used.
  static s32 TextLayout(const GuiElement& e, const std::string& text, krCTextRenderData* layout) {
    const krCResourceName fontName(krStr(e.get("font").c_str()), 0);
    const s32 size = std::stoi(e.get("fontSize"));
    krIFont* font = krCFontManager::instanceGet()->fontGet(fontName, size);
    EXPECT_NE(font, nullptr) << e.get("font");
    layout->textFontSet(krStr(text.c_str()), font);
    layout->formattingRectSizeSet(std::stoi(e.get("width")), std::stoi(e.get("height")));
    const std::string h = e.get("alignmentH"), v = e.get("alignmentV");
    layout->alignmentSet(h == "left" ? krITextRenderData::kAlignLeft : h == "right" ? krITextRenderData::kAlignRight
                                                                                   : krITextRenderData::kAlignCentre,
                         v == "top" ? krITextRenderData::kAlignTop : v == "bottom" ? krITextRenderData::kAlignBottom
                                                                                  : krITextRenderData::kAlignMiddle);
    if (e.get("shrinkToFit") != "true") return size;
    return krCTextSpriteComponent::shrinkToFit(*layout, fontName, size);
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
    const s32 size = TextLayout(e, text, &layout);
    if (layout.characterCountGet() == 0) return false;
    const float* c = layout.localCornersGet();
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (s32 i = 0; i < 4 * layout.characterCountGet(); ++i) {
      r.left = std::min(r.left, c[2 * i]), r.right = std::max(r.right, c[2 * i]);
      r.top = std::min(r.top, c[2 * i + 1]), r.bottom = std::max(r.bottom, c[2 * i + 1]);
    }
    const float em = float(size) * 160.0f / 72.0f;
    const float margin = std::max(0.0f, (float(layout.engineFontGet()->lineHeight) - em) / 2.0f);
    *out = Rect{r.left + p.x, r.top + margin + p.y, r.right + p.x, r.bottom - margin + p.y};
    return true;
  }


  // Each text element's extent in the canvas, all the texts the game puts
  // there joined.
  std::map<const GuiElement*, Rect> TextExtents(const std::string& file, const std::vector<Placed>& placed) {
    std::map<const GuiElement*, Rect> extents;
    for (const Placed& p : placed) {
      if (p.element->get("font").empty()) continue;
      std::vector<std::string> texts = RuntimeTexts(file, p);
      if (!p.element->get("textKey").empty()) texts.push_back(L(p.element->get("textKey")));
      for (const std::string& shown : texts) {
        Rect extent;
        if (!Extent(p, shown, &extent)) continue;
        auto joined = extents.find(p.element);
        if (joined == extents.end())
          extents[p.element] = extent;
        else
          joined->second.Join(extent);
      }
    }
    return extents;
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
      // The map's pop-up counts what a scene holds, or describes the game's
      // end, which holds nothing.
      {"ScenePopupDescriptionText", "ScenePopupTrashText"},
      {"ScenePopupDescriptionText", "ScenePopupLostFoundText"},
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
      // The smallest picture under the text's box (its button, a panel), other than its own children's
      // (a hover label's panel stretches to its text: the label is checked where it shows).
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
        else if (under && !IsHoverLabel(p) && !PictureRect(*under).Contains(extent))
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

std::string Report(const std::vector<std::string>& faults) {
  std::string report;
  for (const std::string& fault : faults) report += fault + "\n";
  return report;
}

// The first element below the given one, depth first with an element's
// children before the element, that the test accepts (as a hover label finds
// its text and its panel).
const GuiElement* FirstBelow(const GuiElement& element, const std::function<bool(const GuiElement&)>& test) {
  for (const GuiElement& child : element.children) {
    if (const GuiElement* found = FirstBelow(child, test)) return found;
    if (test(child)) return &child;
  }
  return nullptr;
}

const Placed* PlacedOf(const std::vector<Placed>& placed, const GuiElement* element) {
  for (const Placed& p : placed)
    if (p.element == element) return &p;
  return nullptr;
}

// The pixels of a picture of the game folder that the rectangle (the
// picture placed in the canvas) shows inside the area, by their alpha.
int OpaquePixelsIn(const fs::path& picture, const Rect& placed, const Rect& area) {
  vkt::test::PngImage image;
  if (!vkt::test::PngReadFile(picture.string(), &image).empty()) return 0;
  int pixels = 0;
  for (int j = 0; j < image.height; ++j)
    for (int i = 0; i < image.width; ++i)
      pixels += image.Pixel(i, j)[3] >= 128 && area.ContainsPoint(placed.left + i + 0.5f, placed.top + j + 0.5f);
  return pixels;
}

// How many pixels wide the picture's frame is at its left and right edges:
// the pixels of its middle row, from either edge, unlike its centre's.
int SideFrameWidth(const fs::path& picture) {
  vkt::test::PngImage image;
  EXPECT_EQ(vkt::test::PngReadFile(picture.string(), &image), "") << picture;
  if (image.width == 0) return 0;
  const int row = image.height / 2;
  const uint8_t* centre = image.Pixel(image.width / 2, row);
  auto same = [&](int x) { return std::equal(centre, centre + 4, image.Pixel(x, row)); };
  int left = 0, right = 0;
  while (left < image.width / 2 && !same(left)) ++left;
  while (right < image.width / 2 && !same(image.width - 1 - right)) ++right;
  return std::min(left, right);
}

// A hover label shows over the thing the pointer is on, 70 above its centre,
// its panel stretched across by the width of the text over that of the
// label's "maxStr". For every thing a screen or a level gives a label (the
// achievements' icons, the collection's slots, the map's buttons and
// close-up buttons), the label's panel lies on the panel the thing lies on
// (the screen's panel, the main picture or the close-up's picture) clear of
// its frame, its text on the label's panel with a margin at either side and
// the panel's own frame there at least a pixel wide, and the panel leaves
// the thing it names in view (and a map button's medal).
TEST_F(TextFit, HoverLabelsStayOnThePanelTheThingTheyNameLiesOn) {
  constexpr float kAbove = 70;
  // The frame of the panel under the thing, and a little air.
  constexpr float kInset = 8;
  // Between the text and the label panel's edge at either side.
  constexpr float kSideMargin = 6;
  std::vector<std::string> faults;
  size_t labels = 0;
  for (const std::string& file : LayoutFiles()) {
    const GuiLayout layout = LayoutRead(file);
    const std::vector<Placed> placed = LayoutPlaced(layout);
    for (const Placed& label : placed) {
      if (label.element->type != "krCRollOverGui" && label.element->type != "krCRollOverSubSceneGui") continue;
      const Placed* text = PlacedOf(placed, FirstBelow(*label.element, [](const GuiElement& e) {
                                      return e.type == "krCTextSpriteComponent";
                                    }));
      const Placed* panel =
          PlacedOf(placed, FirstBelow(*label.element, [](const GuiElement& e) { return e.type == "krCSpriteComponent"; }));
      ASSERT_TRUE(text && panel) << file << " " << label.Name();
      const float measure = TextWidth(*text->element, label.element->get("maxStr"));
      ASSERT_GT(measure, 0) << file << " " << label.Name();

      // What the label is shown for: its picture, the ground it lies on,
      // its text, and the place the label takes as the thing's (its
      // position in its parent, which a close-up's items take relative to
      // the close-up's picture).
      struct Entry {
        std::string name;
        Rect picture, ground;
        std::string text;
        float x, y;
        // The pictures the label must leave in view, placed where the label's place is taken.
        std::vector<std::pair<fs::path, Rect>> things;
      };
      auto centred = [](const std::string& name, const Rect& picture, const Rect& ground, const std::string& text,
                        const fs::path& file) {
        return Entry{name, picture, ground, text, (picture.left + picture.right) / 2,
                     (picture.top + picture.bottom) / 2, {{file, picture}}};
      };
      std::vector<Entry> entries;
      const GuiElement* screen = nullptr;
      for (const GuiElement* a : label.ancestors)
        if (a->type == "krCAchievementsScreen" || a->type == "krCBonusCollectionScreen") screen = a;
      // The smallest picture of the layout, not a hover label's, that holds the thing.
      auto ground = [&](const Rect& thing, const GuiElement* itself) {
        Rect best = kCanvas;
        for (const Placed& q : placed)
          if (q.element != itself && !OwnPicture(*q.element).empty() && !IsHoverLabel(q) &&
              PictureRect(q).Contains(thing) && PictureRect(q).Area() < best.Area())
            best = PictureRect(q);
        return best;
      };
      if (screen) {
        const Placed& at = *PlacedOf(placed, screen);
        const std::string key = screen->get("achievementKey").empty() ? "achievement" : screen->get("achievementKey");
        const std::string dictionary = FileText(kData / Lower(screen->get("achievementDictionary")));
        if (screen->type == "krCAchievementsScreen") {
          // The layout's own numbered icons, up to the first number missing.
          for (int n = 1;; ++n) {
            const GuiElement* icon = screen->find(key + std::to_string(n));
            if (!icon) break;
            const Rect picture = PictureRect(*PlacedOf(placed, icon));
            entries.push_back(centred(icon->get("name"), picture, ground(picture, icon),
                                      L(SettingValue(dictionary, key + std::to_string(n)) + "RO"),
                                      kGame / Lower(OwnPicture(*icon))));
          }
        } else {
          // The first page's slots the screen builds from the catalogue, in
          // rows of "achievementStride".
          auto number = [&](const char* setting) {
            return screen->get(setting).empty() ? 0.0f : std::stof(screen->get(setting));
          };
          const std::string catalogue = screen->get("catalogue");
          const std::string folder = Lower(catalogue.substr(0, catalogue.rfind('/') + 1));
          const std::string slots = FileText(kData / Lower(catalogue));
          const int stride = int(number("achievementStride"));
          for (int n = 0; n < int(number("maxNumAchievements")); ++n) {
            const int row = stride ? n / stride : 0, column = stride ? n % stride : n;
            const float x = at.x + number("firstAchievementPosX") + column * number("achievementPosIncX") +
                            row * number("achievementPosStrideIncX");
            const float y = at.y + number("firstAchievementPosY") + column * number("achievementPosIncY") +
                            row * number("achievementPosStrideIncY");
            const std::string slot = key + std::to_string(n + 1), base = SettingValue(slots, slot);
            if (base.empty()) continue;
            const fs::path file = kGame / (folder + Lower(base) + ".png");
            const std::pair<int, int> size = PngSize(file);
            const Rect picture = Centred(x, y, float(size.first), float(size.second));
            entries.push_back(
                centred(slot, picture, ground(picture, nullptr), L(SettingValue(dictionary, slot) + "RO"), file));
          }
        }
      } else {
        // A level's HUD: the buttons to other scenes and to close-ups of
        // every level that names this layout, on the picture they lie on.
        for (const std::string& scene : Scenes()) {
          if (SceneHud(scene) != file) continue;
          Rect on = kCanvas;
          CoordsLine background{"", 0, 0};
          for (const CoordsLine& line : Coords(scene)) {
            std::string base = line.name.substr(0, line.name.rfind('.'));
            if (Starts(base, "Background")) {
              const std::pair<int, int> size = LevelPictureSize(scene, line.name);
              on = Centred(float(line.x), float(line.y), float(size.first), float(size.second));
              background = line;
              continue;
            }
            const bool toScene = Starts(base, "NAV-");
            const bool toCloseUp = Starts(base, "SUB") && base.size() > 3 &&
                                   base.find_first_not_of("0123456789", 3) == std::string::npos;
            if (!toScene && !toCloseUp) continue;
            // A second copy of a button ("-m1") names the same scene.
            const size_t copy = base.rfind("-m");
            if (copy != std::string::npos && copy + 2 < base.size() &&
                base.find_first_not_of("0123456789", copy + 2) == std::string::npos)
              base = base.substr(0, copy);
            const std::pair<int, int> size = LevelPictureSize(scene, line.name);
            Entry entry{scene + " " + line.name,
                        Centred(float(line.x), float(line.y), float(size.first), float(size.second)),
                        on,
                        L((toScene ? base.substr(4) : base) + "RO"),
                        float(line.x - background.x),
                        float(line.y - background.y),
                        {}};
            // The button, and beside a scene's button its medal.
            auto thing = [&](const CoordsLine& of) {
              const std::pair<int, int> ofSize = LevelPictureSize(scene, of.name);
              entry.things.push_back({kGame / "scenes" / scene / Lower(of.name),
                                      Centred(float(of.x - background.x), float(of.y - background.y),
                                              float(ofSize.first), float(ofSize.second))});
            };
            thing(line);
            for (const CoordsLine& medal : Coords(scene))
              if (toScene && medal.name == "MASK-" + base.substr(4) + "-p.png") thing(medal);
            entries.push_back(entry);
          }
        }
      }
      ASSERT_FALSE(entries.empty()) << file << " " << label.Name() << ": nothing it is shown for";

      for (const Entry& entry : entries) {
        ++labels;
        // The label's elements stand where the layout puts them below it.
        const float labelX = entry.x - label.x, labelY = entry.y - kAbove - label.y;
        const std::pair<int, int> size = PngSize(kGame / Lower(OwnPicture(*panel->element)));
        const float stretch = TextWidth(*text->element, entry.text) / measure;
        const Rect shown = Centred(panel->x + labelX, panel->y + labelY, size.first * stretch, float(size.second));
        const std::string what =
            file + " " + label.Name() + " over " + entry.name + " \"" + entry.text + "\": its panel " + Show(shown);
        const Rect inner{entry.ground.left + kInset, entry.ground.top + kInset, entry.ground.right - kInset,
                         entry.ground.bottom - kInset};
        if (!inner.Contains(shown))
          faults.push_back(what + " runs into the frame of the panel " + Show(entry.ground) + " under it");
        if (!kCanvas.Contains(shown)) faults.push_back(what + " leaves the canvas");
        Placed textThere = *text;
        textThere.x += labelX, textThere.y += labelY;
        Rect extent;
        if (Extent(textThere, entry.text, &extent)) {
          if (!shown.Contains(extent)) faults.push_back(what + " does not hold its text " + Show(extent));
          if (extent.left - shown.left < kSideMargin || shown.right - extent.right < kSideMargin)
            faults.push_back(what + " leaves no margin beside its text " + Show(extent));
        }
        const float frame = float(SideFrameWidth(kGame / Lower(OwnPicture(*panel->element)))) * stretch;
        if (frame < 1) faults.push_back(what + " has side borders " + std::to_string(frame) + " pixels wide");
        for (const auto& [picture, at] : entry.things)
          if (const int covered = OpaquePixelsIn(picture, at, shown))
            faults.push_back(what + " covers " + std::to_string(covered) + " pixels of " +
                             fs::path(picture).filename().string() + " " + Show(at));
      }
    }
  }
  EXPECT_GE(labels, 10u);
  EXPECT_TRUE(faults.empty()) << faults.size() << " hover labels out of place:\n" << Report(faults);
}

// Each level's names list with the names that level lists: every item its
// pick list takes (by the list's kinds, from the level's coordinates, a close-
// up's items too), under its display name, grouped as the list groups them
// ("Key(2)", or "Find 2 keys in the scene"). In each slot of the list each
// name stands on one line, in its own box, and keeps a gap to the other
// slots' tags and boxes and to the count ("4 / 4" for a level of four).
TEST_F(TextFit, EachLevelsNamesListShowsEveryNameOnOneLineInItsSlotClearOfTheOtherSlotsAndTheCount) {
  constexpr float kGap = 8;
  std::vector<std::string> faults;
  size_t namesLaidOut = 0;
  std::set<std::string> levelsWithNames;
  for (const std::string& scene : Scenes()) {
    const std::string file = SceneHud(scene);
    if (!fs::is_regular_file(kData / "gui" / file)) continue;
    const GuiLayout layout = LayoutRead(file);
    const std::vector<Placed> placed = LayoutPlaced(layout);
    for (const Placed& list : placed) {
      const GuiElement& l = *list.element;
      if (l.type != "krCPickListGui") continue;
      // The slots that show a name, each with its text element.
      struct Slot {
        const Placed* entry;
        const Placed* text;
        bool sentence;
      };
      std::vector<Slot> slots;
      const Placed* count = nullptr;
      for (const Placed& p : placed) {
        if (!p.Below(list)) continue;
        if (p.Name() == "itemCountText") count = &p;
        const GuiElement* parent = p.ancestors.empty() ? nullptr : p.ancestors.back();
        if (!parent || parent->type.find("PickListEntryGui") == std::string::npos || parent->get("visible") == "false")
          continue;
        if (p.Name() == "PickListEntryText" || p.Name() == "pickListEntryText")
          slots.push_back({PlacedOf(placed, parent), &p, p.Name() == "pickListEntryText"});
      }
      if (slots.empty()) continue;

      // The level's items of the list's kinds, by display name, with the
      // number of items each entry stands for.
      std::vector<std::string> kinds;
      for (const char* setting : {"priorityEntityTypes", "randomEntityTypes"}) {
        std::istringstream words(l.get(setting));
        for (std::string kind; words >> kind;) kinds.push_back(kind);
      }
      std::vector<std::pair<std::string, std::string>> items;  // display name, item name
      for (const CoordsLine& line : Coords(scene)) {
        const krStr base = krCNameComponent::baseNameFromEntityName(krStr(line.name.c_str()));
        if (std::none_of(kinds.begin(), kinds.end(), [&](const std::string& k) { return Starts(base.c_str(), k); }))
          continue;
        krStr shown;
        if (!krCLocalisedStrings::localisedStringGetIfExists(base, shown)) {
          shown = krCNameComponent::itemNameFromBaseName(base);
          shown.replaceAll("_", " ");
        }
        used.insert(Lower(base.c_str()));
        items.push_back({shown.c_str(), krCNameComponent::itemNameFromBaseName(base).c_str()});
      }
      if (items.empty()) continue;
      levelsWithNames.insert(scene);
      std::map<std::string, int> entries;  // display name -> items it stands for
      std::map<std::string, std::string> itemName;
      for (const auto& [shown, item] : items) {
        entries[shown] = l.get("groupEntries") == "true" ? entries[shown] + 1 : 1;
        itemName[shown] = item;
      }
      std::vector<std::string> texts;
      for (const auto& [shown, n] : entries) {
        for (int left = n; left >= 1; --left) {
          texts.push_back(slots[0].sentence
                              ? L("find") + " " + std::to_string(left) + " " +
                                    L(itemName[shown] + (left == 1 ? "Single" : "Plural")) + L("inTheScene")
                              : left > 1 ? shown + "(" + std::to_string(left) + ")" : shown);
        }
      }
      // The count at its widest for the level: every item found.
      const std::string total = SettingValue(SceneSettings(scene), "numHogItems").empty()
                                    ? std::to_string(slots.size())
                                    : SettingValue(SceneSettings(scene), "numHogItems");
      Rect countExtent{0, 0, 0, 0};
      const bool counted = count && Extent(*count, total + " / " + total, &countExtent);

      for (const Slot& slot : slots) {
        const GuiElement& e = *slot.text->element;
        const Rect box = Centred(slot.text->x, slot.text->y, std::stof(e.get("width")), std::stof(e.get("height")));
        for (const std::string& text : texts) {
          Rect extent;
          if (!Extent(*slot.text, text, &extent)) continue;
          ++namesLaidOut;
          const std::string what =
              scene + " " + file + " " + slot.entry->ListedName() + " \"" + text + "\" at " + Show(extent);
          krCTextRenderData lines;
          TextLayout(e, text, &lines);
          if (lines.layoutGet().GetNumLines() != 1)
            faults.push_back(what + " takes " + std::to_string(lines.layoutGet().GetNumLines()) + " lines");
          if (!box.Contains(extent)) faults.push_back(what + " leaves its box " + Show(box));
          const Rect clear{extent.left - kGap, extent.top, extent.right + kGap, extent.bottom};
          for (const Slot& other : slots) {
            if (other.entry == slot.entry) continue;
            const GuiElement& o = *other.text->element;
            if (!OwnPicture(*other.entry->element).empty() && clear.Overlaps(PictureRect(*other.entry)))
              faults.push_back(what + " runs into the tag of " + other.entry->Name() + " " +
                               Show(PictureRect(*other.entry)));
            const Rect otherBox =
                Centred(other.text->x, other.text->y, std::stof(o.get("width")), std::stof(o.get("height")));
            if (clear.Overlaps(otherBox))
              faults.push_back(what + " runs into the box of " + other.entry->Name() + " " + Show(otherBox));
          }
          if (counted && clear.Overlaps(countExtent))
            faults.push_back(what + " runs into the count " + Show(countExtent));
        }
      }
    }
  }
  // The library's names and the cellar's task.
  EXPECT_GE(levelsWithNames.size(), 2u) << ::testing::PrintToString(levelsWithNames);
  EXPECT_GT(namesLaidOut, 20u);
  EXPECT_TRUE(faults.empty()) << faults.size() << " names out of their slots:\n" << Report(faults);
}

// The boxes the screens open over themselves, each a child of the screen
// (its root where the screen's root is): the box's panel covers each control,
// text and picture of the screen wholly or stands clear of it, or lies
// wholly on it (the screen's own panel), so that its edge cuts nothing in two.
TEST_F(TextFit, ABoxOverItsScreenCoversEachThingOfItWhollyOrStandsClear) {
  const struct {
    const char* screen;
    const char* box;
  } cases[] = {
      {"chooseplayer/chooseplayer.txt", "confirmbox/confirmbox.txt"},  // before a player is deleted
      {"newplayer/newplayer.txt", "messagebox/messagebox.txt"},       // for an empty or a taken name
      {"pausemenu/pausemenu.txt", "achievements/achievements.txt"},   // the pause menu's Awards
  };
  std::vector<std::string> faults;
  for (const auto& c : cases) {
    const GuiLayout screenLayout = LayoutRead(c.screen), boxLayout = LayoutRead(c.box);
    const std::vector<Placed> screen = LayoutPlaced(screenLayout);
    ASSERT_FALSE(screen.empty()) << c.screen;
    const std::vector<Placed> box = LayoutPlaced(boxLayout, screen.front().x, screen.front().y);
    // The box's panel is its largest picture short of the canvas: a shade
    // over the whole canvas dims the screen and cuts nothing in two.
    Rect panel{0, 0, 0, 0};
    for (const Placed& p : box)
      if (!OwnPicture(*p.element).empty() && PictureRect(p).Area() > panel.Area() && !PictureRect(p).Contains(kCanvas))
        panel = PictureRect(p);
    ASSERT_GT(panel.Area(), 0) << c.box;
    const std::string where = std::string(c.box) + " " + Show(panel) + " over " + c.screen + ": ";
    if (!kCanvas.Contains(panel)) faults.push_back(where + "leaves the canvas");

    std::vector<std::pair<std::string, Rect>> things;
    for (const auto& [element, extent] : TextExtents(c.screen, screen))
      things.push_back({"text " + element->get("name"), extent});
    for (const Placed& p : screen)
      if (!OwnPicture(*p.element).empty()) things.push_back({"picture of " + p.Name(), PictureRect(p)});
    for (const auto& [name, rect] : things)
      if (rect.Overlaps(panel) && !panel.Contains(rect) && !rect.Contains(panel))
        faults.push_back(where + "its edge cuts the " + name + " " + Show(rect));
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " things cut by a box:\n" << Report(faults);
}

// Every text a recipe draws into a picture (an icon's letters, a medal's
// number) stays on the shape it is drawn on: the last shape drawn before it
// that covers the start of its baseline. Each shape and the text are drawn
// alone, opaque, in a picture of that size; every pixel the text inks must
// be one the shape covers.
TEST(PictureLabels, EachTextOfAPictureStaysOnTheShapeItIsDrawnOn) {
  const fs::path art = fs::path(VKT_SOURCE_DIR) / "tools" / "demogen" / "art";
  std::vector<fs::path> recipes;
  for (const auto& entry : fs::directory_iterator(art))
    if (entry.path().extension() == ".txt") recipes.push_back(entry.path());
  std::sort(recipes.begin(), recipes.end());
  const demogen::Rgba opaque{255, 255, 255, 255};
  std::vector<std::string> faults;
  int labels = 0;
  for (const fs::path& recipe : recipes) {
    std::string picture;
    int width = 0, height = 0;
    std::vector<demogen::RecipeLine> shapes;  // of the open picture, in drawing order
    for (const demogen::RecipeLine& line : demogen::RecipeParse(recipe.filename().string(), FileText(recipe))) {
      const std::string& op = line.words[0];
      if (op == "picture") {
        picture = line.words[1], width = demogen::WordInt(line, 2), height = demogen::WordInt(line, 3), shapes.clear();
      } else if (op == "fill" || op == "rect" || op == "disc" || op == "ellipse" || op == "gradient") {
        // A shape in a clear colour cuts a hole; nothing is drawn on it.
        demogen::Rgba colour;
        if (demogen::RgbaParse(line.words[op == "fill" ? 1 : op == "disc" ? 4 : 5], &colour) && colour.a > 0)
          shapes.push_back(line);
      } else if (op == "label" && !picture.empty()) {
        ++labels;
        const int x = demogen::WordInt(line, 1), y = demogen::WordInt(line, 2);
        demogen::Canvas text(width, height);
        demogen::LabelDraw(text, (kGame / demogen::Word(line, 4)).string(), demogen::WordInt(line, 3), x, y, opaque,
                           demogen::Word(line, 6));
        for (auto shape = shapes.rbegin(); shape != shapes.rend(); ++shape) {
          demogen::Canvas under(width, height);
          const std::string& kind = shape->words[0];
          auto n = [&](size_t i) { return demogen::WordInt(*shape, i); };
          if (kind == "fill") under.rect(0, 0, width, height, opaque);
          if (kind == "rect" || kind == "gradient") under.rect(n(1), n(2), n(3), n(4), opaque);
          if (kind == "disc") under.ellipse(n(1), n(2), n(3), n(3), opaque);
          if (kind == "ellipse") under.ellipse(n(1), n(2), n(3), n(4), opaque);
          if (x < 0 || x >= width || y < 1 || y > height || under.at(x, y - 1).a < 128) continue;
          int outside = 0;
          for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) outside += text.at(i, j).a >= 128 && under.at(i, j).a < 128;
          if (outside > 0)
            faults.push_back(line.where() + " \"" + demogen::Word(line, 6) + "\" in " + picture + ": " +
                             std::to_string(outside) + " pixels off the " + kind + " of " + shape->where());
          break;
        }
      } else if (op != "label") {
        picture.clear(), shapes.clear();  // any other command ends the picture
      }
    }
  }
  EXPECT_GT(labels, 50);
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts off their shapes:\n" << Report(faults);
}

// A row of the round score that bears an award's name reads as that award
// won: no row's text is the name an award's label gives it (the part before
// its colon).
TEST(RoundScoreWords, NoRowOfTheRoundScoreBearsTheNameOfAnAward) {
  const std::string strings = FileText(kData / "strings.txt");
  const std::string awards = FileText(kData / "gui" / "achievements" / "achievementsmap.txt");
  std::set<std::string> names;
  for (const std::string& key : SettingKeys(awards)) {
    if (key.rfind("achievement", 0) != 0 || key.find_first_not_of("0123456789", 11) != std::string::npos) continue;
    const std::string label = SettingValue(strings, SettingValue(awards, key) + "RO");
    ASSERT_NE(label.find(':'), std::string::npos) << key << ": " << label;
    names.insert(Lower(label.substr(0, label.find(':'))));
  }
  EXPECT_GE(names.size(), 6u);
  int rows = 0;
  for (const std::string& key : SettingKeys(strings)) {
    if (key.rfind("roundScore", 0) != 0 || key == "roundScoreTitle") continue;
    ++rows;
    EXPECT_EQ(names.count(Lower(SettingValue(strings, key))), 0u) << key << " = \"" << SettingValue(strings, key)
                                                                  << "\" is the name of an award";
  }
  EXPECT_GE(rows, 4);
}

// A button of the menus a player meets in play that opens a screen bears
// that screen's name: each word of its text stands in the screen's title, so
// that "Awards" does not open "Achievements".
TEST(ScreenWords, AMenuButtonThatOpensAScreenBearsItsTitle) {
  const std::string strings = FileText(kData / "strings.txt");
  auto words = [](const std::string& text) {
    std::set<std::string> found;
    std::string word;
    for (const char c : Lower(text) + " ") {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        word += c;
      } else if (!word.empty()) {
        found.insert(word);
        word.clear();
      }
    }
    return found;
  };
  int buttons = 0;
  for (const char* menu : {"mainmenu/mainmenu.txt", "pausemenu/pausemenu.txt", "maphud/maphud.txt"}) {
    const GuiLayout layout = LayoutRead(menu);
    for (const GuiElement& root : layout.roots)
      root.walk([&](const GuiElement& button) {
        const std::string action = button.get("action");
        if (action.rfind("loadGui ", 0) != 0 || button.get("textKey").empty()) return;
        const std::string screen = Lower(action.substr(8)).substr(4);  // below "gui/"
        const GuiLayout opened = LayoutRead(screen);
        std::string titleKey;
        for (const GuiElement& top : opened.roots)
          top.walk([&](const GuiElement& e) {
            const std::string key = e.get("textKey");
            if (titleKey.empty() && key.size() > 5 && Lower(key.substr(key.size() - 5)) == "title") titleKey = key;
          });
        const std::string text = SettingValue(strings, button.get("textKey"));
        const std::string title = SettingValue(strings, titleKey);
        ASSERT_FALSE(title.empty()) << menu << ": " << screen << " has no title";
        ++buttons;
        const std::set<std::string> titleWords = words(title);
        for (const std::string& word : words(text))
          EXPECT_EQ(titleWords.count(word), 1u) << menu << ": \"" << text << "\" opens \"" << title << "\"";
      });
  }
  EXPECT_GE(buttons, 8);
}

}  // namespace
