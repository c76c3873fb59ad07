/*
 * Builds the shop's tree and looks entries up in it. The catalogue's add methods find the parent
 * with childFindByName, make the new entry and pass it to childAdd, which links the two. A parent
 * must therefore be added before anything meant to go below it.
 */
#include "kringameshop/krIShopEntry.h"

#include "krcore/debug/krDebugReport.h"

void krIShopEntry::childAdd(std::unique_ptr<krIShopEntry> child) {
  if (!child) return;
  // Has to come before the move, which leaves child null.
  child->mParent = this;
  mChildren.push_back(std::move(child));
}

krIShopEntry* krIShopEntry::childGetByIndex(s32 index) const {
  // Negative indices are caught here, before the cast to size_t would turn them into huge ones.
  if (index < 0 || index >= childCountGet()) {
    krReport("krIShopEntry::childGetByIndex", "Index out of range.\n");
    return nullptr;
  }
  return mChildren[static_cast<size_t>(index)].get();
}

krIShopEntry* krIShopEntry::childFindByName(const krStr& name) const {
  for (const auto& child : mChildren) {
    if (child->mName == name) return child.get();
    // The child's whole branch is searched before its next sibling, so a deep match under the
    // first child wins over a direct second child.
    if (krIShopEntry* found = child->childFindByName(name)) return found;
  }
  return nullptr;
}

krCShopCategory::krCShopCategory(const krStr& name, const krStr& displayNameKey, const krStr& iconFile)
    : mIconFile(iconFile) {
  mName = name;
  mDisplayNameKey = displayNameKey;
}

krCShopItem::krCShopItem(const Fields& fields)
    : mIconFile(fields.iconFile),
      mLargeImageFile(fields.largeImageFile),
      mCost(fields.cost),
      mPurchaseAction(fields.purchaseAction),
      mPurchaseParam1(fields.purchaseParam1),
      mPurchaseParam2(fields.purchaseParam2) {
  mName = fields.name;
  mDisplayNameKey = fields.displayNameKey;
  mDescriptionKey = fields.descriptionKey;
}

void krCShopCatalogue::categoryAdd(const krStr& parentName, const krStr& name, const krStr& displayNameKey,
                                   const krStr& iconFile) {
  krIShopEntry* parent = parentName.empty() ? this : childFindByName(parentName);
  if (!parent) {
    krReport("krCShopCatalogue::categoryAdd", "Category %s not found, aborting categoryAdd.\n", parentName.c_str());
    return;
  }
  parent->childAdd(std::make_unique<krCShopCategory>(name, displayNameKey, iconFile));
}

void krCShopCatalogue::itemAddToCategory(const krStr& categoryName, const krCShopItem::Fields& item) {
  // With a repeated name, the entry met first takes the item.
  krIShopEntry* category = childFindByName(categoryName);
  if (!category) {
    krReport("krCShopCatalogue::itemAddToCategory", "Category %s not found, aborting itemAddToCategory.\n",
             categoryName.c_str());
    return;
  }
  category->childAdd(std::make_unique<krCShopItem>(item));
}
