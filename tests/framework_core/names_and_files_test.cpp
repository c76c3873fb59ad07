// Identifiers, the framework's constants, resource names and the file service.
#include <gtest/gtest.h>

#include <set>

#include "framework_fixture.h"
#include "krcore/impl/velmorand/krCFile.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCUniqueId.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFileListBuilder.h"

namespace {

using frameworktest::DebugOutput;
using frameworktest::Framework;

using NamesTest = Framework;

TEST_F(NamesTest, IdentifierHashStartsAtZeroKeepsCaseAndOrdersUnsigned) {
  EXPECT_EQ(krCUniqueId(krStr("")).valueGet(), 0u);
  EXPECT_EQ(krCUniqueId(krStr("a")).valueGet(), 97u);
  // Each step multiplies by 33 and adds the next byte: 97, then 97 * 33 + 98 = 3299, then 3299 *
  // 33 + 99 = 108966.
  EXPECT_EQ(krCUniqueId(krStr("abc")).valueGet(), 108966u);
  // Bytes count as unsigned; read as a signed char this one would be -61 and wrap to a huge value.
  EXPECT_EQ(krCUniqueId(krStr("\xC3")).valueGet(), 195u);
  // The string holds five bytes, but the hash stops at the embedded zero.
  EXPECT_EQ(krCUniqueId::hashGet(krStr(std::string("ab\0cd", 5))), krCUniqueId::hashGet("ab"));
  EXPECT_NE(krCUniqueId(krStr("levelcomplete")), krNIds::LevelComplete);
  // Long names wrap modulo 2^32 without complaint.
  EXPECT_EQ(krCUniqueId::hashGet(std::string(40, 'z').c_str()), [] {
    u32 h = 0;
    for (int i = 0; i < 40; ++i) h = h * 33u + 'z';
    return h;
  }());

  // Ordering is unsigned: a value with the top bit set orders after a small one.
  std::string name = "a";
  while (!(krCUniqueId::hashGet(name.c_str()) & 0x80000000u)) name += 'z';
  // The loop above has set the top bit of high, so a signed comparison would see a negative number
  // and place it before one.
  krCUniqueId high{krStr(name)}, one{krStr("\x01")};
  EXPECT_EQ(one.valueGet(), 1u);
  EXPECT_TRUE(one < high);
  EXPECT_FALSE(high < one);
}

TEST_F(NamesTest, EveryConstantIsBuiltFromItsLiteralAndIdentifiersAreDistinct) {
  ASSERT_TRUE(krFrameworkConstantsBuilt());
  u32 idCount = 0, textCount = 0;
  const krCIdentifierEntry* ids = krFrameworkIdentifiersGet(&idCount);
  const krCTextEntry* texts = krFrameworkTextsGet(&textCount);
  // One number for each of four groups, 162 together. Adding an identifier to the table means
  // raising the matching number here.
  EXPECT_EQ(idCount, 23u + 59u + 13u + 67u);
  std::set<u32> values;
  for (u32 i = 0; i < idCount; ++i) {
    EXPECT_EQ(ids[i].identifier->valueGet(), krCUniqueId::hashGet(ids[i].name)) << ids[i].name;
    values.insert(ids[i].identifier->valueGet());
  }
  // A set drops duplicates, so equal sizes prove that no two names share a hash.
  EXPECT_EQ(values.size(), idCount);
  for (u32 i = 0; i < textCount; ++i) EXPECT_EQ(*texts[i].text, texts[i].literal);
  EXPECT_EQ(krNIds::krCButtonComponent.valueGet(), krCUniqueId::hashGet("krCButtonComponent"));
  EXPECT_EQ(krNText::LevDat, "LevDat:");
  EXPECT_EQ(krNText::cellTypeString, "ss:Type=\"String\"");
  EXPECT_EQ(krNColours::flipsawWrongTint.blueGet(), 1.0f);
  EXPECT_EQ(krNColours::flipsawSelectedTint.redGet(), 0.8f);
  EXPECT_EQ(krNColours::flipsawSelectedTint.greenGet(), 0.0f);
}

TEST_F(NamesTest, ResourceNamesAdjustThenFold) {
  struct Case {
    const char* path;
    u32 kind;
    const char* expected;
  };
  const Case cases[] = {
      {"audio/sfx/Hit.ogg", 0, "audio/sfx/hit.wav"},
      {"AUDIO/SFX/x.ogg", 0, "audio/sfx/x.ogg"},
      {"audio/sfx/a.ogg.bak", 0, "audio/sfx/a.ogg.wav"},
      {"music/theme.ogg", 0, "music/theme.ogg"},
      {"Global.TXT", 1, "ram://global.txt"},
      {"gui/splashScreen/splashScreen.txt", 0, "gui/splashscreen/splashscreen.txt"},
      {"strings.XML", 2, "strings.xml"},
      {"a.ogg", 0, "a.ogg"},
  };
  for (const Case& c : cases) EXPECT_EQ(krCResourceName(c.path, c.kind).pathGet(), c.expected) << c.path;
}

using FileTest = Framework;

TEST_F(FileTest, OpenReadWriteAndTheirReports) {
  enginehost::WriteFile(Rom("four.bin"), "abcd");
  boost::shared_ptr<krIFile> file = krIFile::create();
  char buffer[16] = {};
  EXPECT_FALSE(file->read(buffer, 1));
  EXPECT_FALSE(file->write(buffer, 1));
  // One report arrives as four separate outputs with its message in the third, so two reports make
  // eight and the messages sit at 2 and 6.
  ASSERT_EQ(DebugOutput().size(), 8u);
  EXPECT_EQ(DebugOutput()[2], "ERROR(krCFile::read) File not open.\n");
  EXPECT_EQ(DebugOutput()[6], "ERROR(krCFile::write) File not open.\n");
  DebugOutput().clear();

  ASSERT_TRUE(file->open(krCResourceName("rom://four.bin", 0), 7));  // unknown mode reads
  EXPECT_EQ(DebugOutput().at(2), "ERROR(krCFile::implFileAccesModeGet) Unhandled file access mode.\n");
  EXPECT_FALSE(file->read(buffer, 10));  // only four bytes there
  DebugOutput().clear();
  // The handle still has four.bin open. That is reported, yet the open succeeds and the writes go
  // to the new file.
  ASSERT_TRUE(file->open(krCResourceName("out.bin", 1), krIFile::kModeWrite));
  EXPECT_EQ(DebugOutput().at(2), "ERROR(krCFile::open) Opening a new file when one is already open.");
  EXPECT_TRUE(file->write("xyz", 3));
  file.reset();  // the last holder closes it
  EXPECT_EQ(RamText("out.bin"), "xyz");

  EXPECT_EQ(krIFile::sizeGet(krCResourceName("rom://four.bin", 0)), 4);
  // A missing file gives -1, which keeps it distinct from an empty one.
  EXPECT_EQ(krIFile::sizeGet(krCResourceName("rom://missing.bin", 0)), -1);
  EXPECT_TRUE(krIFile::exists(krCResourceName("out.bin", 1)));
  EXPECT_TRUE(krIFile::deleteFile(krCResourceName("out.bin", 1)));
  EXPECT_FALSE(krIFile::exists(krCResourceName("out.bin", 1)));
  // Deleting a file that is already gone returns false.
  EXPECT_FALSE(krIFile::deleteFile(krCResourceName("out.bin", 1)));
}

TEST_F(FileTest, FolderListsArePreOrderAndFiltered) {
  enginehost::WriteFile(Ram("levels/a/scene1.txt"), "1");
  enginehost::WriteFile(Ram("levels/c.txt"), "2");
  enginehost::WriteFile(Ram("levels/b/other.txt"), "3");

  // Folder a is not added (levels/a lacks the filter) but is still descended into.
  auto filtered = krIFileListBuilder::fileListGet("ram://levels", "scene", true);
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ(filtered[0].folderGet() + "/" + filtered[0].nameGet(), "ram://levels/a/scene1.txt");
  EXPECT_FALSE(filtered[0].isFolderGet());
  // The filter compares bytes as they are.
  EXPECT_TRUE(krIFileListBuilder::fileListGet("ram://levels", "Scene", true).empty());

  std::vector<std::string> all;
  for (const krCFileListEntry& entry : krIFileListBuilder::fileListGet("ram://levels", "", true))
    all.push_back(entry.folderGet() + "/" + entry.nameGet() + (entry.isFolderGet() ? "/" : ""));
  // A folder comes before its contents, and those come before the next sibling. The order is not
  // that of creation: c.txt was written before b/other.txt but is listed last.
  EXPECT_EQ(all, (std::vector<std::string>{"ram://levels/a/", "ram://levels/a/scene1.txt", "ram://levels/b/",
                                           "ram://levels/b/other.txt", "ram://levels/c.txt"}));
  // Without descending, only the two folders and c.txt are left.
  EXPECT_EQ(krIFileListBuilder::fileListGet("ram://levels", "", false).size(), 3u);
  EXPECT_TRUE(krIFileListBuilder::fileListGet("ram://nowhere", "", true).empty());
}

}  // namespace
