/*
 * The screens find their elements by name, the achievement key plus a slot number, and take
 * colours and hover texts for them from the achievement manager. Set-up has a fixed order: a
 * manager is found or made, the dictionary loaded, the page built, and only then are the elements
 * coloured and given hover texts, since both steps look up what is on the page. The collection
 * screen reads its grid settings and catalogue before entering that sequence, and repeats the last
 * three steps for each page turn. The first index ties it together: a page's slots start one above
 * it.
 */
#include "krachievements/krCAchievementsScreen.h"

#include "krachievements/krCAchievementManager.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCRollOverGui.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"

namespace {
constexpr u32 kDataFile = 0;

// Depth first, an entity's children before the entity.
krCRollOverGui* rollOverGuiIn(krINode* node) {
  for (krINode* child : node->childrenGet())
    if (krCRollOverGui* found = rollOverGuiIn(child)) return found;
  auto* entity = dynamic_cast<krCEntity*>(node);
  // A node that is no entity, or an entity without the component, gives null, and the caller's
  // loop goes on to the next sibling.
  return entity ? dynamic_cast<krCRollOverGui*>(entity->componentGet(krNIds::krCRollOverGui)) : nullptr;
}
}  // namespace

krCAchievementsScreen::~krCAchievementsScreen() {
  // The label was handed pointers to this screen's elements, so it is emptied before the screen
  // goes.
  if (krCRollOverGui* rollOver = rollOverGuiFind()) rollOver->entriesClear();
  // The comparison matters when another manager has taken the place of the one made here: that one
  // belongs to somebody else and is left alone.
  if (mOwnManager && krCAchievementManager::instanceGet() == mOwnManager) krCAchievementManager::destroy();
}

krCRollOverGui* krCAchievementsScreen::rollOverGuiFind() const { return rollOverGuiIn(entityGet()); }

void krCAchievementsScreen::rollOverTextsSet() {
  krCRollOverGui* rollOver = rollOverGuiFind();
  const krCAchievementManager* manager = krCAchievementManager::instanceGet();
  if (!rollOver || !manager) return;
  std::vector<krCRollOverGui::Entry> entries;
  for (s32 slot = mFirstIndex + 1;; ++slot) {
    const krStr elementName = elementNameGet(slot);
    krCEntity* element = entityGet()->entityFind(elementName);
    if (!element) break;
    // The dictionary turns the element's name into the achievement's name, and "RO" is added to
    // that. If "achievement1" stands for "hawkEye", the localised string asked for is "hawkEyeRO".
    entries.push_back({krCLocalisedStrings::localisedStringGet(manager->dictionaryTextGet(elementName) + "RO"), element});
  }
  rollOver->rollOverEntriesSet(entries);
}

void krCAchievementsScreen::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  // The present key is the default, so a table without the entry keeps "achievement".
  mAchievementKey = table.strGetOrDefault("achievementKey", mAchievementKey);
  krCAchievementManager* manager = krCAchievementManager::instanceGet();
  if (!manager) {
    krCAchievementManager::create();
    // Remembered so that the destructor removes a manager only if this screen made it.
    manager = mOwnManager = krCAchievementManager::instanceGet();
    if (!manager) return;
  }
  // Loaded before the colours and hover texts, which both translate element names through the
  // dictionary.
  const krStr dictionary = table.strGet("achievementDictionary");
  if (!dictionary.empty()) manager->dictionaryLoad(dictionary);
  // A virtual call: an override finds only those of its own settings that it read before calling
  // this method.
  pageBuild();
  entriesColour();
  rollOverTextsSet();
}

void krCAchievementsScreen::entriesColour() {
  const krCAchievementManager* manager = krCAchievementManager::instanceGet();
  if (!manager) return;
  for (s32 slot = mFirstIndex + 1;; ++slot) {
    const krStr elementName = elementNameGet(slot);
    krCEntity* element = entityGet()->entityFind(elementName);
    if (!element) return;
    // An empty dictionary text makes isUnlocked answer false, so such an element is drawn as
    // locked.
    const bool unlocked = manager->isUnlocked(manager->dictionaryTextGet(elementName), mAchievementKey);
    // Picture and text are coloured independently, and an element may have just one of them.
    if (auto* sprite = static_cast<krCSpriteComponent*>(element->componentGet(krNIds::krCSpriteComponent)))
      sprite->colourSet(unlocked ? krCColour(1.0f, 1.0f, 1.0f, 1.0f) : krCColour(0.0f, 0.0f, 0.0f, 0.25f));
    if (auto* text = static_cast<krCTextSpriteComponent*>(element->componentGet(krNIds::krCTextSpriteComponent)))
      text->colourSet(unlocked ? krCColour(1.0f, 1.0f, 1.0f, 1.0f) : krCColour(0.0f, 0.0f, 0.0f, 0.0f));
  }
}

bool krCAchievementsScreen::onButtonClicked(krCButtonComponent* button) {
  if (button->entityGet()->nameGet() != "AchievementsScreenDoneButton") return false;
  entityGet()->destroy();
  return true;
}

void krCBonusCollectionScreen::initialiseFromVariableTableDo(const krCVariableTable& table) {
  mFirstAchievementPos = krPoint(table.s32Get("firstAchievementPosX"), table.s32Get("firstAchievementPosY"));
  mAchievementPosInc = krPoint(table.s32Get("achievementPosIncX"), table.s32Get("achievementPosIncY"));
  mAchievementPosStrideInc = krPoint(table.s32Get("achievementPosStrideIncX"), table.s32Get("achievementPosStrideIncY"));
  mAchievementStride = table.s32Get("achievementStride");
  mMaxNumAchievements = table.s32Get("maxNumAchievements");
  mAchievementLayout = table.strGet("achievmentLayout");
  mCatalogue = table.strGet("catalogue");
  mCatalogueTable.entriesClear();
  mCatalogueTable.fileLoad(krCResourceName(mCatalogue, kDataFile));
  // The base method runs pageBuild, so the grid settings and the catalogue have to be read by now.
  krCAchievementsScreen::initialiseFromVariableTableDo(table);
  // Comes last because the base method knows nothing of page buttons.
  pageButtonsRefresh();
}

krStr krCBonusCollectionScreen::imageFolderGet() const {
  const size_t slash = mCatalogue.rfind('/');
  // "lists/birds.txt" gives "lists/". Without a '/' the folder is empty and picture names stand
  // alone.
  return slash == krStr::npos ? krStr() : krStr(mCatalogue.substr(0, slash + 1));
}

void krCBonusCollectionScreen::pageBuild() {
  const krCAchievementManager* manager = krCAchievementManager::instanceGet();
  if (!manager) return;
  const krStr folder = imageFolderGet();
  krPoint position = mFirstAchievementPos;
  s32 countdown = mAchievementStride;
  s32 row = 0;
  for (s32 n = 0; n < mMaxNumAchievements; ++n) {
    const krStr key = elementNameGet(mFirstIndex + n + 1);
    const krStr base = mCatalogueTable.strGet(key);
    const s32 count = manager->progressCountGet(mAchievementKey, base);
    // The count selects the picture: for the base "owl", a count of 0 asks for "owl.png" and a
    // count of 3 for "owl3.png".
    const krCResourceName image(folder + base + (count > 0 ? krStr::s32ToStr(count) : krStr()) + ".png", kDataFile);
    // A slot without a catalogue name is ruled out first, so no file called just ".png" is looked
    // for.
    if (!base.empty() && krIFile::exists(image)) {
      if (krCEntity* item =
              krIGuiComponent::guiCreateFromFile(krCResourceName(mAchievementLayout, kDataFile), entityGet(), false)) {
        item->posXYSet(position.x, position.y);
        // This name is what the colouring, the hover texts and pageClear search for. The layout's
        // own name would not be found.
        item->nameSet(key);
        // The screen's hover label finds the item by its picture's hit map.
        if (auto* sprite = static_cast<krCSpriteComponent*>(item->componentGet(krNIds::krCSpriteComponent)))
          if (krCBrushManager* brushes = krCBrushManager::instanceGet()) sprite->brushSet(brushes->brushGet(image, true));
      }
    }
    // Moves on for an empty slot too, so the items after it keep their places in the grid.
    position = krPoint(position.x + mAchievementPosInc.x, position.y + mAchievementPosInc.y);
    // After a full stride the position is worked out afresh from the first one. With a stride of
    // 4, slot 5 sits at the first position plus one stride step, slot 9 at plus two. A stride of 0
    // skips this, and the grid is one unbroken line.
    if (countdown != 0 && --countdown == 0) {
      countdown = mAchievementStride;
      ++row;
      position = krPoint(mFirstAchievementPos.x + row * mAchievementPosStrideInc.x,
                         mFirstAchievementPos.y + row * mAchievementPosStrideInc.y);
    }
  }
}

void krCBonusCollectionScreen::pageClear() {
  // Goes through every slot of the page instead of stopping at the first missing item, because
  // pageBuild may leave gaps.
  for (s32 n = 0; n < mMaxNumAchievements; ++n) {
    if (krCEntity* item = entityGet()->entityFind(elementNameGet(mFirstIndex + n + 1))) {
      item->destroy();
      item->nameSet(krStr());
    }
  }
}

void krCBonusCollectionScreen::pageTurn(s32 direction) {
  // Has to run before the index moves, since it derives the old items' names from it. With 12
  // items a page, turning on from index 0 clears slots 1 to 12, sets the index to 12 and builds
  // slots 13 to 24.
  pageClear();
  mFirstIndex += mMaxNumAchievements * direction;
  pageBuild();
  entriesColour();
  rollOverTextsSet();
  pageButtonsRefresh();
}

bool krCBonusCollectionScreen::nextPageExists() const {
  const krStr next = mCatalogueTable.strGet(elementNameGet(mFirstIndex + mMaxNumAchievements + 1));
  // With a page size of 0 the next page would be this same page again, so there is none.
  return mMaxNumAchievements > 0 && krIFile::exists(krCResourceName(imageFolderGet() + next + ".png", kDataFile));
}

void krCBonusCollectionScreen::pageButtonsRefresh() {
  // Either button may be absent from the layout.
  if (krCEntity* previous = entityGet()->entityFind(krStr("lostAndFoundGuiPreviousButton")))
    previous->visibleSet(mFirstIndex > 0);
  if (krCEntity* next = entityGet()->entityFind(krStr("lostAndFoundGuiNextButton"))) next->visibleSet(nextPageExists());
}

bool krCBonusCollectionScreen::onButtonClicked(krCButtonComponent* button) {
  const krStr& name = button->entityGet()->nameGet();
  if (name == "lostAndFoundGuiBackButton") {
    entityGet()->destroy();
    return true;
  }
  if (name == "lostAndFoundGuiNextButton") {
    // Asked again on the click, so turning does not depend on the button having been hidden in
    // time. The click counts as handled either way.
    if (nextPageExists()) pageTurn(1);
    return true;
  }
  if (name == "lostAndFoundGuiPreviousButton") {
    if (mFirstIndex > 0) pageTurn(-1);
    return true;
  }
  return false;
}
