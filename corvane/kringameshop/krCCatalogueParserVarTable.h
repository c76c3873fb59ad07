// Readers of the shop's catalogue files. The variable-table reader takes a
// root file whose numbered entries are items or category files; a category
// file has the same form plus its "categoryName", and nests to at most
// kMaxCategoryDepth files.
#pragma once

#include <memory>
#include <vector>

#include "kringameshop/krIShopEntry.h"

class krCVariableTable;

class krICatalogueParser {
 public:
  virtual ~krICatalogueParser() = default;
  // Never null: a missing or empty file gives an empty catalogue.
  virtual std::unique_ptr<krCShopCatalogue> parse(const krStr& path) = 0;
};

class krCCatalogueParserVarTable : public krICatalogueParser {
 public:
  // Category files below the root file; a deeper one is reported and skipped.
  static constexpr size_t kMaxCategoryDepth = 16;

  std::unique_ptr<krCShopCatalogue> parse(const krStr& path) override;

 private:
  struct FilesBases {
    krStr icon;
    krStr largeImage;
  };
  // The adjusted paths of the files being read, root first.
  using OpenFiles = std::vector<krStr>;

  static FilesBases filesBasesGet(const krCVariableTable& table);
  static void entriesCreate(krCShopCatalogue& catalogue, const krStr& parentName, const krCVariableTable& table,
                            const FilesBases& bases, OpenFiles& openFiles);
  static void categoryCreate(krCShopCatalogue& catalogue, const krStr& parentName, const krStr& path,
                             OpenFiles& openFiles);
  static void itemCreate(krCShopCatalogue& catalogue, const krStr& parentName, const krCVariableTable& table,
                         const FilesBases& bases, s32 index);
};
