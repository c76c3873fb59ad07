// The shop catalogue read from real files: the tree in file order, derived
// keys and picture paths, the reports, and category files that include
// themselves or nest too deep.
#include <gtest/gtest.h>

#include <string>

#include "hog_fixture.h"
#include "kringameshop/krCCatalogueParserVarTable.h"

namespace {

using hogtest::HogCore;
using Catalogue = HogCore;

// Writes one line of a catalogue file: Entry(0, "type", "item") gives entry0type = "item", with a
// comma and a CR LF behind it.
std::string Entry(int n, const std::string& suffix, const std::string& value) {
  return "entry" + std::to_string(n) + suffix + " = \"" + value + "\",\r\n";
}
// The item's lines share the number n, so further Entry calls with the same n add to the same
// item, as the purchase lines of hintPack do.
std::string Item(int n, const std::string& name, const std::string& cost = "5") {
  return Entry(n, "type", "item") + Entry(n, "itemName", name) + Entry(n, "itemCost", cost);
}
// Gives only the file to read. The category's name comes from categoryName inside that file, so a
// file that cannot be read leaves the name empty.
std::string Category(int n, const std::string& file) {
  return Entry(n, "type", "category") + Entry(n, "categoryFile", file);
}
// Prints the entries below the given one, not the entry itself, and goes down into each child that
// has children. An empty category looks just like an item, and an empty name leaves only its
// separator: " cat(a)" is a nameless entry followed by cat.
std::string Names(const krIShopEntry& entry) {
  std::string names;
  for (s32 i = 0; i < entry.childCountGet(); ++i) {
    const krIShopEntry* child = entry.childGetByIndex(i);
    if (i) names += " ";
    names += child->nameGet();
    if (child->childCountGet()) names += "(" + Names(*child) + ")";
  }
  return names;
}

// Each file sets different bases or none, so a picture path shows which file it was derived from:
// tools/i/ for what tools.txt names, and no folder at all for the fuse, which inherits nothing
// from the file that includes its own.
TEST_F(Catalogue, ATreeInFileOrderWithItsDerivedKeysAndPictures) {
  enginehost::WriteFile(Rom("shop/catalogue.txt"),
            "iconFilesBase = \"shop/icons/\",\r\nlargeImageFilesBase = \"shop/large/\",\r\n" +
                Category(0, "shop/tools.txt") + Category(1, "shop/gifts.txt"));
  enginehost::WriteFile(Rom("shop/tools.txt"),
            "categoryName = \"tools\",\r\niconFilesBase = \"tools/i/\",\r\nlargeImageFilesBase = \"tools/l/\",\r\n" +
                Item(0, "hintPack", "30") + Entry(0, "purchaseAction", "addToInventoryAction") +
                Entry(0, "purchaseParam1", "hintCount") + Entry(0, "purchaseParam2", "3") +
                Category(1, "shop/spare.txt") + Item(2, "lamp"));
  enginehost::WriteFile(Rom("shop/spare.txt"), "categoryName = \"spare\",\r\n" + Item(0, "fuse"));
  enginehost::WriteFile(Rom("shop/gifts.txt"), "categoryName = \"gifts\",\r\n" + Item(0, "hat", "12abc") + Item(1, "scarf", "x9"));

  // The parser is a temporary that ends with this statement; the checks below work on the returned
  // tree alone.
  const auto catalogue = krCCatalogueParserVarTable().parse("shop/catalogue.txt");
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(Names(*catalogue), "tools(hintPack spare(fuse) lamp) gifts(hat scarf)");
  EXPECT_EQ(catalogue->parentGet(), nullptr);
  EXPECT_EQ(catalogue->iconFileGet(), "");
  EXPECT_EQ(catalogue->displayNameKeyGet(), "");

  const krIShopEntry* tools = catalogue->childFindByName("tools");
  ASSERT_NE(dynamic_cast<const krCShopCategory*>(tools), nullptr);
  EXPECT_EQ(tools->parentGet(), catalogue.get());
  EXPECT_EQ(tools->displayNameKeyGet(), "shopCat_tools");
  EXPECT_EQ(tools->descriptionKeyGet(), "");
  EXPECT_EQ(tools->iconFileGet(), "tools/i/tools.png");  // the category's own file's base

  // The search starts at the root but finds an item two levels down, so callers need not know its
  // category. The cast gives null both for a name not found and for an entry that is not an item.
  const auto* hint = dynamic_cast<const krCShopItem*>(catalogue->childFindByName("hintPack"));
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->parentGet(), tools);
  EXPECT_EQ(hint->displayNameKeyGet(), "shopItem_hintPack");
  EXPECT_EQ(hint->descriptionKeyGet(), "shopDesc_hintPack");
  EXPECT_EQ(hint->iconFileGet(), "tools/i/hintPack.png");
  EXPECT_EQ(hint->largeImageFileGet(), "tools/l/hintPack.png");
  EXPECT_EQ(hint->costGet(), 30);
  EXPECT_EQ(hint->purchaseActionGet(), "addToInventoryAction");
  EXPECT_EQ(hint->purchaseParam1Get(), "hintCount");
  EXPECT_EQ(hint->purchaseParam2Get(), "3");

  // A file without bases gives bare names; costs read as leading digits.
  const auto* fuse = dynamic_cast<const krCShopItem*>(catalogue->childFindByName("fuse"));
  ASSERT_NE(fuse, nullptr);
  EXPECT_EQ(fuse->iconFileGet(), "fuse.png");
  EXPECT_EQ(fuse->largeImageFileGet(), "fuse.png");
  EXPECT_EQ(fuse->purchaseActionGet(), "");
  EXPECT_EQ(dynamic_cast<const krCShopItem*>(catalogue->childFindByName("hat"))->costGet(), 12);
  EXPECT_EQ(dynamic_cast<const krCShopItem*>(catalogue->childFindByName("scarf"))->costGet(), 0);
  EXPECT_EQ(catalogue->childFindByName("absent"), nullptr);
  EXPECT_EQ(Reports(), "");
}

// Entries are read from number 0 up to the first number without an entry. A gap ends the list
// silently, whereas an unknown type is reported and skipped, and the entry after it is still read.
TEST_F(Catalogue, GapsUnknownTypesAndMissingCategoriesAreReportedOrEndTheList) {
  struct Case {
    const char* what;
    std::string root;
    std::string tree;
    std::string report;
  } cases[] = {
      {"gap after entry 0", Category(0, "c.txt") + Category(2, "c.txt"), "cat(a)", ""},
      {"no entry 0", Category(1, "c.txt"), "", ""},
      {"missing root file", "", "", ""},
      {"capital type", Entry(0, "type", "Item") + Category(1, "c.txt"), "cat(a)", "Unknown entry type: Item"},
      {"item in the root", Item(0, "orphan") + Category(1, "c.txt"), "cat(a)",
       "Category  not found, aborting itemAddToCategory."},
      {"missing category file", Category(0, "none.txt") + Category(1, "c.txt"), " cat(a)", ""},
  };
  enginehost::WriteFile(Rom("c.txt"), "categoryName = \"cat\",\r\n" + Item(0, "a"));
  for (const Case& c : cases) {
    // ReportCount looks at the output gathered so far, so a report from the case before would be
    // counted again without this.
    frameworktest::DebugOutput().clear();
    // An empty root text stands for no file at all. The file of the previous case has to be
    // removed, or it would be parsed again.
    if (c.root.empty())
      std::remove(Rom("root.txt").c_str());
    else
      enginehost::WriteFile(Rom("root.txt"), c.root);
    const auto catalogue = krCCatalogueParserVarTable().parse("root.txt");
    // A root file that cannot be read still gives a catalogue, only an empty one.
    ASSERT_TRUE(catalogue) << c.what;
    EXPECT_EQ(Names(*catalogue), c.tree) << c.what;
    if (c.report.empty())
      EXPECT_EQ(Reports(), "") << c.what;
    else
      EXPECT_EQ(ReportCount(c.report), 1) << c.what << ": " << Reports();
  }
}

// An item is filed by the name of its category, and the root's name is empty. Entry 0 has left a
// category with an empty name too, so the search for "" finds that one and "loose" lands there
// instead of being reported.
TEST_F(Catalogue, AnItemInTheRootJoinsTheFirstEntryWithAnEmptyName) {
  // A missing category file gives a category with an empty name.
  enginehost::WriteFile(Rom("root.txt"), Category(0, "none.txt") + Item(1, "loose"));
  const auto catalogue = krCCatalogueParserVarTable().parse("root.txt");
  EXPECT_EQ(Names(*catalogue), "(loose)");
  EXPECT_EQ(Reports(), "");
}

TEST_F(Catalogue, ASecondCategoryOfTheSameNameFillsTheFirst) {
  enginehost::WriteFile(Rom("root.txt"), Category(0, "a.txt") + Category(1, "b.txt"));
  enginehost::WriteFile(Rom("a.txt"), "categoryName = \"tools\",\r\n" + Item(0, "x"));
  enginehost::WriteFile(Rom("b.txt"), "categoryName = \"tools\",\r\n" + Item(0, "y"));
  const auto catalogue = krCCatalogueParserVarTable().parse("root.txt");
  // The second category is added as an entry of its own, but its item y is filed by name and the
  // search meets the first "tools". The second one therefore stays empty.
  EXPECT_EQ(Names(*catalogue), "tools(x y) tools");
}

TEST_F(Catalogue, ACategoryAddedToAMissingParentReportsAndItsItemsFailInTurn) {
  // The parent's own category file cannot be read from a missing parent:
  // build the tree through the catalogue's calls as the reader does.
  krCShopCatalogue catalogue;
  catalogue.categoryAdd("nowhere", "lost", "shopCat_lost", "lost.png");
  krCShopItem::Fields item;
  item.name = "thing";
  catalogue.itemAddToCategory("lost", item);
  EXPECT_EQ(catalogue.childCountGet(), 0);
  EXPECT_EQ(ReportCount("Category nowhere not found, aborting categoryAdd."), 1);
  EXPECT_EQ(ReportCount("Category lost not found, aborting itemAddToCategory."), 1);
  // On an empty catalogue even index 0 is out of range. Both calls return null and each writes its
  // own report, hence the counts of 2.
  EXPECT_EQ(catalogue.childGetByIndex(0), nullptr);
  EXPECT_EQ(catalogue.childGetByIndex(-1), nullptr);
  EXPECT_EQ(ReportCount("ERROR(krIShopEntry::childGetByIndex) ASSERT failure"), 2);
  EXPECT_EQ(ReportCount("Index out of range."), 2);
}

TEST_F(Catalogue, CategoryFilesThatIncludeThemselvesOrNestTooDeepAreSkipped) {
  // Self, and a cycle of two files that comes back to the first below the root.
  enginehost::WriteFile(Rom("root.txt"), Category(0, "self.txt") + Category(1, "ping.txt") + Item(2, "last"));
  // SELF.txt differs from the file's name only in case and must still count as the same file. The
  // report repeats the spelling used in the entry.
  enginehost::WriteFile(Rom("self.txt"), "categoryName = \"self\",\r\n" + Item(0, "s") + Category(1, "SELF.txt"));
  enginehost::WriteFile(Rom("ping.txt"), "categoryName = \"ping\",\r\n" + Category(0, "pong.txt"));
  enginehost::WriteFile(Rom("pong.txt"), "categoryName = \"pong\",\r\n" + Category(0, "ping.txt") + Category(1, "root.txt"));
  const auto catalogue = krCCatalogueParserVarTable().parse("root.txt");
  // A skipped file leaves no nameless entry behind, unlike a file that cannot be read. That is
  // also why "last" finds no category with an empty name and is reported.
  EXPECT_EQ(Names(*catalogue), "self(s) ping(pong)");
  EXPECT_EQ(ReportCount("Category file SELF.txt is already being read above it, skipped."), 1);
  EXPECT_EQ(ReportCount("Category file ping.txt is already being read above it, skipped."), 1);
  EXPECT_EQ(ReportCount("Category file root.txt is already being read above it, skipped."), 1);
  EXPECT_EQ(ReportCount("Category  not found, aborting itemAddToCategory."), 1);  // "last" in the root

  // A chain of 20 files: 16 below the root are read, the 17th is skipped.
  enginehost::WriteFile(Rom("root.txt"), Category(0, "d1.txt"));
  // Each file names the next one, and d20 names d21, which is not written. Reading stops at d17,
  // so that last name is not reached.
  for (int d = 1; d <= 20; ++d)
    enginehost::WriteFile(Rom("d" + std::to_string(d) + ".txt"),
              "categoryName = \"d" + std::to_string(d) + "\",\r\n" + Category(0, "d" + std::to_string(d + 1) + ".txt"));
  // The loops above have left their own reports, and the count of assertion failures below must
  // cover the deep chain alone.
  frameworktest::DebugOutput().clear();
  const auto deep = krCCatalogueParserVarTable().parse("root.txt");
  EXPECT_NE(deep->childFindByName("d16"), nullptr);
  EXPECT_EQ(deep->childFindByName("d17"), nullptr);
  EXPECT_EQ(ReportCount("Category file d17.txt is nested deeper than 16 files, skipped."), 1);
  EXPECT_EQ(ReportCount("ASSERT failure"), 1) << Reports();
}

TEST_F(Catalogue, TheNameSearchIsDepthFirstAndAlsoMeetsItems) {
  // An item named like a later category takes that category's entries.
  enginehost::WriteFile(Rom("root.txt"), Category(0, "a.txt") + Category(1, "b.txt"));
  enginehost::WriteFile(Rom("a.txt"), "categoryName = \"a\",\r\n" + Item(0, "b"));
  enginehost::WriteFile(Rom("b.txt"), "categoryName = \"b\",\r\n" + Item(0, "inner"));
  const auto catalogue = krCCatalogueParserVarTable().parse("root.txt");
  // Items of b.txt are filed under the first entry called "b". Depth first, that is the item
  // inside "a", met before the category at the root, so the category itself stays empty.
  EXPECT_EQ(Names(*catalogue), "a(b(inner)) b");
  EXPECT_EQ(catalogue->childFindByName("inner")->parentGet(), catalogue->childFindByName("b"));
}

}  // namespace
