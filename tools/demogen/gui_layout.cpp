/*
 * Turns layout text into a GuiLayout by recursive descent over a single string that is rewritten
 * while it is read. GuiLayoutRead makes one Reader per text; its run loop handles the top level
 * and elementRead calls itself for nested elements, both drawing words from the same text_ and
 * at_. Includes and style uses leave no element of their own: their text is spliced in front of
 * the unread rest and read as if it had been written there. A style must therefore be defined
 * before the word that uses it. Problems go through fail, which throws GuiLayoutError.
 */
#include "gui_layout.h"

#include <set>

namespace demogen {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Unlike IsSpace this stops at a line end, which is how a "{" or "=" is tied to the line of the
// word before it.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Counts characters, not bytes, by leaving out UTF-8 continuation bytes (10xxxxxx). The bytes c3
// a9 count as 1, so that name is too short for a style.
size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

class Reader {
 public:
  Reader(std::string text, const std::function<std::string(const std::string&)>& includeRead)
      : text_(std::move(text)), includeRead_(includeRead) {}

  GuiLayout run() {
    // Style names are not looked up at this level: a style may be defined here, but using one
    // outside an element ends in the failure below.
    for (;;) {
      Word w = wordTake();
      if (!w.found) break;
      if (w.text == "include") {
        includeRun();
      } else if (w.text == "style") {
        styleDefine();
      } else if (GuiElementTypeKnown(w.text)) {
        layout_.roots.push_back(elementRead(w.text));
      } else {
        fail("the word '" + w.text + "' stands outside any element and is not an element type");
      }
    }
    return std::move(layout_);
  }

 private:
  // found tells the end of the text from a quoted empty word, since both leave text empty.
  struct Word {
    std::string text;
    bool found = false;
  };

  [[noreturn]] void fail(const std::string& message) {
    // at_ often stands behind the offending word already, so the excerpt may show what follows it.
    std::string near = text_.substr(at_, 40);
    for (char& c : near)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    throw GuiLayoutError(message + (near.empty() ? " (at the end of the text)" : " (before \"" + near + "\")"));
  }

  bool atEnd() const { return at_ >= text_.size(); }
  void spaceSkip() {
    while (!atEnd() && IsSpace(text_[at_])) ++at_;
  }
  void blanksSkip() {
    while (!atEnd() && IsBlank(text_[at_])) ++at_;
  }

  // A word where one may begin: comments and whitespace before it are
  // skipped; an unquoted word takes the blanks after it along.
  Word wordTake() {
    for (;;) {
      spaceSkip();
      if (atEnd() || text_[at_] != '#') break;
      while (!atEnd() && text_[at_] != '\n') ++at_;
    }
    if (atEnd()) return {};
    Word w;
    w.found = true;
    // A quoted word may hold spaces, "=", "#" and line ends, but no quote, as there is no escape.
    // Blanks behind it stay unread, so the "=" after a quoted setting name must touch the closing
    // quote.
    if (text_[at_] == '"') {
      size_t close = text_.find('"', at_ + 1);
      if (close == std::string::npos) fail("a quoted word has no closing quote");
      w.text = text_.substr(at_ + 1, close - at_ - 1);
      at_ = close + 1;
      return w;
    }
    // Only whitespace and "=" end an unquoted word. Braces do not: a=5} gives the value 5} and
    // leaves the element open.
    size_t start = at_;
    while (!atEnd() && !IsSpace(text_[at_]) && text_[at_] != '=') ++at_;
    // Without this, "= 5" inside an element would become a setting with an empty name.
    if (at_ == start) fail("a \"=\" stands where a word belongs");
    w.text = text_.substr(start, at_ - start);
    blanksSkip();
    return w;
  }

  // Puts text in front of what remains to be read.
  void textInsert(const std::string& inserted, size_t resumeAt) {
    // Everything before resumeAt is discarded, so any position taken before this call is void
    // after it.
    text_ = inserted + text_.substr(resumeAt);
    at_ = 0;
  }

  void includeRun() {
    Word path = wordTake();
    if (!path.found || path.text.empty()) fail("\"include\" without a path");
    // The count covers the whole read and never goes down: the 65th include fails even when no
    // file includes itself.
    if (++includes_ > 64) fail("more than 64 includes: a file includes itself");
    layout_.includes.push_back(path.text);
    std::string included;
    try {
      included = includeRead_(path.text);
    } catch (const std::exception& e) {
      fail("cannot include " + path.text + ": " + e.what());
    }
    textInsert(included, at_);
  }

  void styleDefine() {
    spaceSkip();
    Word name = wordTake();
    if (!name.found || Utf8Length(name.text) < 2) fail("a style needs a name of at least two characters");
    if (atEnd() || text_[at_] != '{') fail("style " + name.text + ": \"{\" must follow its name");
    ++at_;
    spaceSkip();
    // Braces are counted as bare characters, in comments and quoted words too, so an unpaired one
    // there shifts the end of the body. The body is kept as raw text and parsed only where it is
    // used.
    int depth = 1;
    size_t i = at_;
    for (; i < text_.size(); ++i) {
      if (text_[i] == '{') ++depth;
      if (text_[i] == '}' && --depth == 0) break;
    }
    if (i >= text_.size()) fail("style " + name.text + ": its braces do not balance");
    if (styles_.emplace(name.text, text_.substr(at_, i - at_)).second)  // the first definition stays
      layout_.styles.push_back(name.text);
    at_ = i + 1;
    spaceSkip();
  }

  // Without a "{" the body is spliced in whole. With one, the body is cut before its last "}", so
  // its element stays open for the lines at the use: a body "T { a = 1 }" used as "big {", then "b
  // = 2" and "}" on later lines, reads as T with both a and b. Lines at the use come later and so
  // override the style's settings.
  void styleUse(const std::string& name) {
    const std::string& style = styles_.at(name);
    size_t next = at_;
    while (next < text_.size() && IsSpace(text_[next])) ++next;
    if (next < text_.size() && text_[next] == '{') {
      // The rest of the "{" line is dropped: anything written there is lost.
      size_t lineEnd = text_.find('\n', next);
      size_t resume = lineEnd == std::string::npos ? text_.size() : lineEnd + 1;
      // Only whitespace passes, so even a comment after the "{" is refused.
      for (size_t k = next + 1; k < resume; ++k)
        if (!IsSpace(text_[k])) fail("style use " + name + ": text after its \"{\" on the same line would be dropped");
      size_t start = 0;
      while (start < style.size() && IsSpace(style[start])) ++start;
      size_t last = style.rfind('}');
      if (last == std::string::npos || last < start) fail("style " + name + " is used with \"{\" but holds no \"}\"");
      textInsert(style.substr(start, last - start), resume);
    } else {
      textInsert(style, at_);
    }
  }

  GuiElement elementRead(const std::string& type) {
    GuiElement element;
    element.type = type;
    // The character after the type word and its blanks is taken as the brace.
    if (atEnd() || text_[at_] != '{') fail(type + ": \"{\" must follow the element type on its line");
    ++at_;
    spaceSkip();
    for (;;) {
      Word w = wordTake();
      // Worked out anew for each word, because the name is known only once its setting has been
      // read.
      std::string where = type + (element.get("name").empty() ? "" : " " + element.get("name"));
      if (!w.found) fail(where + ": the element has no closing \"}\"");
      // The order of these tests decides what a word means: an element type, "include", "style" or
      // a defined style name wins over a setting of the same name, even when "=" follows.
      if (GuiElementTypeKnown(w.text)) {
        element.children.push_back(elementRead(w.text));
      } else if (w.text == "include") {
        includeRun();
      } else if (w.text == "style") {
        styleDefine();
      } else if (styles_.count(w.text)) {
        styleUse(w.text);
      } else if (!atEnd() && text_[at_] == '=') {
        ++at_;
        blanksSkip();
        // wordTake skips line ends and comments, so without this test a missing value would
        // swallow the first word of a later line.
        if (atEnd() || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '#')
          fail(where + ": setting " + w.text + " has no value on its line");
        // A value is one word: title = Big Door stores Big, and Door is then read as the next
        // word. Values with spaces need quotes.
        element.settings[w.text] = wordTake().text;
      } else if (w.text == "}") {
        break;
      } else {
        fail(where + ": the word '" + w.text + "' is no element, setting or style and would start skip mode");
      }
      spaceSkip();
    }
    return element;
  }

  std::string text_;
  size_t at_ = 0;
  const std::function<std::string(const std::string&)>& includeRead_;
  std::map<std::string, std::string> styles_;
  GuiLayout layout_;
  int includes_ = 0;
};

}  // namespace

// An absent setting and one set to "" look the same here; look in settings to tell them apart.
std::string GuiElement::get(const std::string& key) const {
  auto it = settings.find(key);
  return it == settings.end() ? "" : it->second;
}

void GuiElement::walk(const std::function<void(const GuiElement&)>& visit) const {
  visit(*this);
  for (const GuiElement& child : children) child.walk(visit);
}

// Searches each child's whole subtree before the next child, so a deep match in the first child
// beats a direct second child. An empty name matches the first element without a name. The pointer
// leads into this tree and lasts only while the children vectors stay unchanged.
const GuiElement* GuiElement::find(const std::string& name) const {
  for (const GuiElement& child : children) {
    if (child.get("name") == name) return &child;
    if (const GuiElement* below = child.find(name)) return below;
  }
  return nullptr;
}

// The Reader holds includeRead by reference and moves its layout out, so it serves one read and
// ends within this call.
GuiLayout GuiLayoutRead(const std::string& text, const std::function<std::string(const std::string&)>& includeRead) {
  return Reader(text, includeRead).run();
}

// The match is exact, including case. A component type missing from this set makes the reader
// refuse layouts that use it, so a newly registered type has to be added here.
bool GuiElementTypeKnown(const std::string& word) {
  // Every component type that one of the game's component factories registers.
  static const std::set<std::string> kTypes = {
      // the framework's
      "krCAnimatingSpriteComponent", "krCArcLineTrailComponent", "krCButtonComponent", "krCButtonDelayComponent",
      "krCCheckBoxComponent", "krCCheckBoxGroupComponent", "krCCommodityButtonComponent", "krCConfirmBoxGui",
      "krCDragDropComponent", "krCHookedLineTrailComponent", "krCMessageBoxGui", "krCModalGuiComponent",
      "krCNotificationsGui", "krCParticleEmitterComponent", "krCRevealingTextSpriteComponent", "krCRollOverGui",
      "krCScreenFadeComponent", "krCSliderComponent", "krCSplashScreenGui", "krCSpriteComponent",
      "krCStraightLineTrailComponent", "krCTextEntryComponent", "krCTextSpriteComponent",
      // the hidden-object game's
      "krCAnimCollectionEffectComponent", "krCBonusComponent", "krCBonusEntityCountComponent",
      "krCBonusListComponent", "krCBonusSilhouetteComponent", "krCChoosePlayerGui", "krCConversationGui",
      "krCDraggableKeyComponent", "krCDropOffPickListEntryGui", "krCEndMenuGui", "krCFadeCollectionEffectComponent",
      "krCFlipsawMinigameComponent", "krCGameGui", "krCGhostSpriteComponent", "krCHiddenPickableComponent",
      "krCHighScoresGui", "krCHogLevelLoaderComponent", "krCHotComponent", "krCInGameCheatMenu",
      "krCInstantInventoryMiniGameLogicComponent", "krCJigsawMinigameComponent", "krCJoinTheDotsMinigameComponent",
      "krCLevelCompleteCheckerComponent", "krCLockComponent", "krCMainMenuGui", "krCMapGui", "krCMapPopUpFVGui",
      "krCMapPopUpGui", "krCNameComponent", "krCNavigateComponent", "krCNewPlayerGui", "krCOptionsGui",
      "krCPairsMinigameComponent", "krCParticleCollectionEffectComponent", "krCPauseMenuGui", "krCPickListGui",
      "krCPickListTrailCollectionEffectComponent", "krCPlayerSlotGui", "krCRandomPickableComponent",
      "krCRequiredPickableComponent", "krCRollOverSubSceneGui", "krCRotateMinigameComponent",
      "krCRoundCongratulationsGui", "krCRoundScoreGui", "krCScoreTrailCollectionEffectComponent",
      "krCSilhouettePickListEntryGui", "krCSingleItemPickListEntryGui", "krCSlidasquareMinigameComponent",
      "krCSpinningCollectionEffectComponent", "krCSpotTheDiffMinigameComponent", "krCSubSceneComponent",
      "krCSubSceneExitComponent", "krCSubSceneNavigateComponent", "krCSubSceneViewComponent",
      "krCTappableCollectableComponent", "krCTaskComponent", "krCTutorialComponent", "krCTutorialGui",
      "krCTutorialSequencerComponent",
      // the game's own
      "krCAchievementsScreen", "krCBonusCollectionScreen", "krCInGameShopGui", "krCInGameShopItemPopupGui",
      "CAchievementEffectScreen", "CGameSpecificAchievementsComponent", "CGameSpecificCollectionListener"};
  return kTypes.count(word) != 0;
}

}  // namespace demogen
