// The shop's catalogue: a tree whose root is the catalogue, whose inner
// entries are categories and whose leaves are the items on sale. Every entry
// owns its children; the kind of an entry is its class.
#pragma once

#include <memory>
#include <vector>

#include "krcore/krStr.h"

class krIShopEntry {
 public:
  krIShopEntry() = default;
  krIShopEntry(const krIShopEntry&) = delete;
  krIShopEntry& operator=(const krIShopEntry&) = delete;
  virtual ~krIShopEntry() = default;

  // The path of the entry's icon picture; empty on the catalogue.
  virtual krStr iconFileGet() const { return krStr(); }

  // The entry becomes the last child; this entry takes it over.
  void childAdd(std::unique_ptr<krIShopEntry> child);
  s32 childCountGet() const { return static_cast<s32>(mChildren.size()); }
  // Null (reported) outside 0 .. count - 1.
  krIShopEntry* childGetByIndex(s32 index) const;
  // The first entry below this one bearing the name, depth first in child
  // order (each child before its own children); this entry is not compared.
  krIShopEntry* childFindByName(const krStr& name) const;

  krStr nameGet() const { return mName; }
  krStr displayNameKeyGet() const { return mDisplayNameKey; }
  krStr descriptionKeyGet() const { return mDescriptionKey; }
  krIShopEntry* parentGet() const { return mParent; }

 protected:
  krStr mName;
  krStr mDisplayNameKey;  // "shopCat_" or "shopItem_" + name
  krStr mDescriptionKey;  // "shopDesc_" + name on items

 private:
  krIShopEntry* mParent = nullptr;
  std::vector<std::unique_ptr<krIShopEntry>> mChildren;
};

class krCShopCategory : public krIShopEntry {
 public:
  krCShopCategory(const krStr& name, const krStr& displayNameKey, const krStr& iconFile);
  krStr iconFileGet() const override { return mIconFile; }

 private:
  krStr mIconFile;
};

class krCShopItem : public krIShopEntry {
 public:
  struct Fields {
    krStr name;
    krStr displayNameKey;
    krStr descriptionKey;
    krStr iconFile;
    krStr largeImageFile;
    s32 cost = 0;
    krStr purchaseAction;
    krStr purchaseParam1;
    krStr purchaseParam2;
  };
  explicit krCShopItem(const Fields& fields);

  krStr iconFileGet() const override { return mIconFile; }
  krStr largeImageFileGet() const { return mLargeImageFile; }
  s32 costGet() const { return mCost; }
  krStr purchaseActionGet() const { return mPurchaseAction; }
  krStr purchaseParam1Get() const { return mPurchaseParam1; }
  krStr purchaseParam2Get() const { return mPurchaseParam2; }

 private:
  krStr mIconFile;
  krStr mLargeImageFile;
  s32 mCost = 0;
  krStr mPurchaseAction;
  krStr mPurchaseParam1;
  krStr mPurchaseParam2;
};

// The root; it owns the whole tree.
class krCShopCatalogue : public krIShopEntry {
 public:
  // An empty parent name means the catalogue itself; any other is searched
  // for from here (not found: reported, nothing added).
  void categoryAdd(const krStr& parentName, const krStr& name, const krStr& displayNameKey, const krStr& iconFile);
  // The category is searched for by name, an empty name like any other (not
  // found: reported, nothing added).
  void itemAddToCategory(const krStr& categoryName, const krCShopItem::Fields& item);
};
