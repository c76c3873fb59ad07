#include "krhogcore/components/gui/krCSilhouettePickListEntryGui.h"

#include <algorithm>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/render/krCBrush.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krIHogLevel.h"

// A literal, as the reports take their format.
#define KR_NO_OWN_SPRITE "Expected a krCSilhouettePickListEntry to have created a sprite component.\n"

krCSilhouettePickListEntryGui::krCSilhouettePickListEntryGui(krCEntity* owner) : krIPickListEntryGui(owner) {
  mArrivingColours.dataAdd(0, krCColour(krStr("00000000")));
  mArrivingColours.dataAdd(kArrivingMs, krCColour(krStr("000000ff")));
  mLeavingColours.dataAdd(0, krCColour(krStr("000000ff")));
  mLeavingColours.dataAdd(250, krCColour(krStr("ffffffff")));
  mLeavingColours.dataAdd(2000, krCColour(krStr("ffffffff")));
  mLeavingColours.dataAdd(250, krCColour(krStr("ffffff00")));
}

void krCSilhouettePickListEntryGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  mSlotWidth = table.floatGet(krStr("width"));
  mSlotHeight = table.floatGet(krStr("height"));
  entityGet()->componentAdd(krNIds::krCSpriteComponent);
}

krCSpriteComponent* krCSilhouettePickListEntryGui::itemSpriteGet() const {
  krIHogLevel* level = krIHogLevel::instanceGet();
  krCEntity* item = level && !mItemEntityName.empty() ? level->entityFind(mItemEntityName) : nullptr;
  return item ? dynamic_cast<krCSpriteComponent*>(item->componentGet(krNIds::krCSpriteComponent)) : nullptr;
}

// A brush or slot without size scales the entry to 0 (nothing shows) rather
// than dividing by it.
void krCSilhouettePickListEntryGui::spriteBrushSet(s32 timeMs) {
  krCSpriteComponent* itemSprite = itemSpriteGet();
  if (!itemSprite) {
    krReport("krCSilhouettePickListEntryGui::spriteBrushSet",
             "Expected entities added to the silhouette list to have sprite components.\n");
    return;
  }
  auto* own = dynamic_cast<krCSpriteComponent*>(entityGet()->componentGet(krNIds::krCSpriteComponent));
  if (!own) {
    krReport("krCSilhouettePickListEntryGui::spriteBrushSet", KR_NO_OWN_SPRITE);
    return;
  }
  const std::shared_ptr<krCBrush> brush = itemSprite->brushGet();
  own->brushSet(brush);
  own->colourSet(mArrivingColours.valueGet(timeMs));
  if (mSlotWidth <= 0.0f || mSlotHeight <= 0.0f)
    krReport("krCSilhouettePickListEntryGui::spriteBrushSet", "Slot dimensions not set.");
  const s32 brushWidth = brush ? brush->widthGet() : 0;
  const s32 brushHeight = brush ? brush->heightGet() : 0;
  if (brushWidth <= 0 || brushHeight <= 0) {
    krReport("krCSilhouettePickListEntryGui::spriteBrushSet", "The picture of %s has no size.\n",
             mItemEntityName.c_str());
    entityGet()->scaleSet(0.0f);
    return;
  }
  const float scale = std::min(mSlotWidth / static_cast<float>(brushWidth), mSlotHeight / static_cast<float>(brushHeight));
  entityGet()->scaleSet(std::max(scale, 0.0f));
}

void krCSilhouettePickListEntryGui::activateDo(const std::vector<krCEntity*>& entities) {
  if (entities.size() != 1)
    krReport("krCSilhouettePickListEntryGui::activateDo",
             "Not expecting grouped entities for a krCSilhouettePickListEntry.\n");
  mItemEntityName = entities.front()->nameGet();
  spriteBrushSet(0);
  mElapsed = 0;
}

void krCSilhouettePickListEntryGui::resetDo() {
  mItemEntityName.clear();
  mElapsed = 0;
}

bool krCSilhouettePickListEntryGui::tintAt(const krCGraph<krCColour>& colours) {
  if (auto* own = dynamic_cast<krCSpriteComponent*>(entityGet()->componentGet(krNIds::krCSpriteComponent)))
    own->colourSet(colours.valueGet(mElapsed));
  else
    krReport("krCSilhouettePickListEntryGui::transitionUpdate", KR_NO_OWN_SPRITE);
  return true;
}

bool krCSilhouettePickListEntryGui::transitionOnUpdate(s32 dtMs) {
  mElapsed += dtMs;
  tintAt(mArrivingColours);
  return mElapsed >= kArrivingMs;
}

bool krCSilhouettePickListEntryGui::transitionOffUpdate(s32 dtMs) {
  mElapsed += dtMs;
  tintAt(mLeavingColours);
  return mElapsed >= kLeavingMs;
}

bool krCSilhouettePickListEntryGui::entityCollectedDo() {
  mElapsed = 0;
  return true;
}

void krCSilhouettePickListEntryGui::stateSave(krStr& text) {
  krIPickListEntryGui::stateSave(text);
  krINode::strSave(text, mItemEntityName);
}

// Only an entry still arriving, shown or leaving shows its item. One stored
// idle or done keeps the name of the item it showed last, which was found:
// its picture stays out of the slot, as it was once the entry had left. An
// item the level does not hold is the stored state's damage, told once the
// whole state is read (storedStateFault), not a failed check here.
void krCSilhouettePickListEntryGui::stateLoad(krStr& text) {
  krIPickListEntryGui::stateLoad(text);
  mItemEntityName = krINode::strLoad(text);
  if (mState == kIdle || mState == kDone) mItemEntityName.clear();
  if (itemSpriteGet()) spriteBrushSet(kArrivingMs);
}

// The slot would show another item's silhouette, or none, while the list
// waits for its own item.
krStr krCSilhouettePickListEntryGui::storedStateFault() const {
  if (mItemEntityName.empty()) return krStr();
  const krStr shown = krStr("the listed ") + mItemText + " shows " + mItemEntityName;
  const krCSpriteComponent* sprite = itemSpriteGet();
  if (!sprite) return shown + ", which the level does not hold";
  const krCNameComponent* names = krCNameComponent::get(sprite->entityGet());
  if (!names || names->nameStrGet() != mItemText) return shown + ", which is no " + mItemText;
  return krStr();
}
