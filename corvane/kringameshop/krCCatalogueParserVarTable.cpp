/*
 * Builds a shop catalogue by walking numbered entries in variable tables, starting at a root file
 * and recursing into the category files it names. entriesCreate reads one table and hands its
 * entries to itemCreate or categoryCreate; the latter loads a further table and calls
 * entriesCreate again. Parents are passed by name, with an empty name for the root. The one list
 * of open files is shared by the whole walk and acts as its stack, which is how cycles and depth
 * are checked.
 */
#include "kringameshop/krCCatalogueParserVarTable.h"

#include <algorithm>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"

namespace {

// Index 3 with suffix "itemCost" gives "entry3itemCost"; the catalogue files must spell their keys
// this way, without a separator.
krStr entryKey(s32 index, const char* suffix) { return "entry" + krStr::s32ToStr(index) + suffix; }

// Loads a catalogue file; a missing one reads as an empty table.
krCVariableTable tableLoad(const krCResourceName& name) {
  krCVariableTable table;
  table.fileLoad(name);
  return table;
}

}  // namespace

std::unique_ptr<krCShopCatalogue> krCCatalogueParserVarTable::parse(const krStr& path) {
  auto catalogue = std::make_unique<krCShopCatalogue>();
  const krCResourceName name(path, 0);
  const krCVariableTable table = tableLoad(name);
  // The root goes in first, so a category file that names the root again is caught as a cycle.
  OpenFiles openFiles{name.pathGet()};
  entriesCreate(*catalogue, krStr(), table, filesBasesGet(table), openFiles);
  return catalogue;
}

krCCatalogueParserVarTable::FilesBases krCCatalogueParserVarTable::filesBasesGet(const krCVariableTable& table) {
  return {table.strGet("iconFilesBase"), table.strGet("largeImageFilesBase")};
}

void krCCatalogueParserVarTable::entriesCreate(krCShopCatalogue& catalogue, const krStr& parentName,
                                               const krCVariableTable& table, const FilesBases& bases,
                                               OpenFiles& openFiles) {
  for (s32 index = 0;; ++index) {
    const krStr type = table.strGet(entryKey(index, "type"));
    // The first index without a type ends the table. Numbering must therefore run from 0 without
    // gaps: with entry0 and entry2 present but no entry1, entry2 is not read. An unknown type is
    // reported and the walk goes on.
    if (type.empty()) return;
    if (type == "category")
      categoryCreate(catalogue, parentName, table.strGet(entryKey(index, "categoryFile")), openFiles);
    else if (type == "item")
      itemCreate(catalogue, parentName, table, bases, index);
    else
      krReport("krCCatalogueParserVarTable::entriesCreate", "Unknown entry type: %s\n", type.c_str());
  }
}

// A category file that is already being read above it would include itself
// without end, and a very deep chain would exhaust the stack: both are
// reported and skipped with everything they list.
void krCCatalogueParserVarTable::categoryCreate(krCShopCatalogue& catalogue, const krStr& parentName,
                                                const krStr& path, OpenFiles& openFiles) {
  const krCResourceName name(path, 0);
  if (std::find(openFiles.begin(), openFiles.end(), name.pathGet()) != openFiles.end()) {
    krReport("krCCatalogueParserVarTable::categoryCreate",
             "Category file %s is already being read above it, skipped.\n", path.c_str());
    return;
  }
  // The root counts in openFiles, hence > and not >=. With a limit of 16, the sixteenth nested
  // category sees a size of 16 and loads; the seventeenth sees 17 and is skipped.
  if (openFiles.size() > kMaxCategoryDepth) {
    krReport("krCCatalogueParserVarTable::categoryCreate",
             "Category file %s is nested deeper than %d files, skipped.\n", path.c_str(),
             static_cast<int>(kMaxCategoryDepth));
    return;
  }
  const krCVariableTable table = tableLoad(name);
  const krStr categoryName = table.strGet("categoryName");
  const FilesBases bases = filesBasesGet(table);
  // The icon base comes from the category's own file, not from the one that lists it.
  catalogue.categoryAdd(parentName, categoryName, "shopCat_" + categoryName, bases.icon + categoryName + ".png");
  openFiles.push_back(name.pathGet());
  entriesCreate(catalogue, categoryName, table, bases, openFiles);
  // The path stays listed just while its entries are read, so two sibling entries may name the
  // same file without being taken for a cycle.
  openFiles.pop_back();
}

void krCCatalogueParserVarTable::itemCreate(krCShopCatalogue& catalogue, const krStr& parentName,
                                            const krCVariableTable& table, const FilesBases& bases, s32 index) {
  krCShopItem::Fields item;
  item.name = table.strGet(entryKey(index, "itemName"));
  item.displayNameKey = "shopItem_" + item.name;
  item.descriptionKey = "shopDesc_" + item.name;
  // The base is a plain prefix: "shop/icon_" and item "lamp" give "shop/icon_lamp.png". A folder
  // base has to bring its own trailing slash.
  item.iconFile = bases.icon + item.name + ".png";
  item.largeImageFile = bases.largeImage + item.name + ".png";
  item.cost = table.strGet(entryKey(index, "itemCost")).s32Get();
  item.purchaseAction = table.strGet(entryKey(index, "purchaseAction"));
  item.purchaseParam1 = table.strGet(entryKey(index, "purchaseParam1"));
  item.purchaseParam2 = table.strGet(entryKey(index, "purchaseParam2"));
  catalogue.itemAddToCategory(parentName, item);
}
