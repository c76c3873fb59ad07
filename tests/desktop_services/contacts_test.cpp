// The contacts extension over an address book of the test's own: what it
// copies out, what it stores, and how it closes when the book fails. (The
// desktop itself has no address book; the host tests cover that case.)
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "services/contacts/contacts_book.h"
#include "vkt/vkt_contacts.h"

namespace {

// Drives the contacts extension through its function table while the data sits in an in-memory
// book that a test can change behind the extension's back. SetUp installs a factory for that book,
// registers the built-in extensions and only then fetches the table. The factory hands ownership
// of the book away and leaves a raw pointer in g_book. Tests call through contacts, check the
// return value, and then read errorGet for the reason.
constexpr u32 kDisplayName = 0x3001001E;
constexpr u32 kFirstName = 0x3A06001E;

// Two contacts to start with; the test reaches the book through g_book.
struct MemoryBook : ContactsBook {
  // The order here is the order idAtIndex reports: index 0 is 101 and index 1 is 202.
  std::vector<u32> ids{101, 202};
  // 101 holds a first name and 202 holds nothing, so 202 serves as the contact that exists but
  // lacks the field.
  std::map<std::pair<u32, u32>, std::string> fields{{{101, kFirstName}, "Alexandrina"}};
  // When false, ListIds fails and leaves the caller's vector untouched; the other methods go on
  // working.
  bool readable = true;
  u32 nextId = 300;

  bool ListIds(std::vector<u32>* out) override {
    if (!readable) return false;
    *out = ids;
    return true;
  }
  bool FieldGet(u32 id, u32 tag, std::string* text) override {
    auto found = fields.find({id, tag});
    if (found == fields.end()) return false;
    *text = found->second;
    return true;
  }
  bool FieldSet(u32 id, u32 tag, const std::string& text) override {
    fields[{id, tag}] = text;
    return true;
  }
  bool ContactCreate(u32* id) override {
    *id = nextId++;
    ids.push_back(*id);
    return true;
  }
  bool ContactDelete(u32 id) override {
    // Deleting an id that is not in the list still succeeds here, so the refusal of a second
    // remove(101) does not come from this result.
    std::erase(ids, id);
    return true;
  }
};

// Does not own the book. It is set when the factory runs and must not be used once the extension
// has let the book go.
MemoryBook* g_book = nullptr;

struct ContactsTest : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    // Must be in place before the extensions are registered and fetched, so that the book they
    // open is this one.
    ContactsBookFactoryInstall([]() -> std::unique_ptr<ContactsBook> {
      auto book = std::make_unique<MemoryBook>();
      g_book = book.get();
      return book;
    });
    ASSERT_EQ(ExtRegisterBuiltins(), 0);
    ASSERT_EQ(vktExtGet("vktContacts", &contacts, sizeof contacts), 0);
  }
  void TearDown() override {
    // The extensions end first, while the factory and the thread record they were started with
    // still exist.
    ExtTerminateAll();
    ContactsBookFactoryInstall(nullptr);
    g_book = nullptr;
    ThreadRecordRelease();
  }
  vktContactsExt contacts{};
};

TEST_F(ContactsTest, FieldIsCopiedOnlyWhenTheBufferHoldsItsTerminator) {
  ASSERT_EQ(contacts.count(), 2);
  ASSERT_EQ(contacts.idAtIndex(0), 101);
  const size_t length = std::strlen("Alexandrina");
  // "Alexandrina" has 11 characters, so a size of 11 is refused and 12, with room for the
  // terminator, is the smallest that works.
  struct Case {
    s32 size;
    s32 result;
    s32 error;
  } cases[] = {{3, 1, VKT_CONTACTS_ERR_INSUFF},
               {s32(length), 1, VKT_CONTACTS_ERR_INSUFF},
               {s32(length + 1), 0, 0},
               {64, 0, 0}};
  for (const Case& c : cases) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(contacts.getField(101, 1, buffer, c.size, 0), c.result) << "size " << c.size;
    EXPECT_EQ(contacts.errorGet(), c.error) << "size " << c.size;
    if (c.result == 0) EXPECT_STREQ(buffer, "Alexandrina");
    else EXPECT_EQ(buffer[0], '#') << "nothing is written into a buffer that is too small";
  }
}

TEST_F(ContactsTest, FieldsWithoutStorageAndBadArgumentsAreRefused) {
  char buffer[16];
  EXPECT_EQ(contacts.getField(999, 1, buffer, sizeof buffer, 0), 1);
  EXPECT_EQ(contacts.errorGet(), 0) << "an unknown contact is no error";
  for (s32 field : {15, 43, 44, -1}) {
    EXPECT_EQ(contacts.getField(101, field, buffer, sizeof buffer, 0), 1) << field;
    EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_PARAM) << field;
    EXPECT_EQ(contacts.setField(101, field, "x", 0), 1) << field;
    EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_PARAM) << field;
    // hasField answers 1 both for a refused field number and for a field the contact holds, so
    // only errorGet tells the two apart.
    EXPECT_EQ(contacts.hasField(101, field), 1) << field;
    EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_PARAM) << field;
  }
  EXPECT_EQ(contacts.getField(101, 1, buffer, sizeof buffer, 1), 1);
  EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_PARAM) << "only value 0 exists";
  EXPECT_EQ(contacts.getField(202, 1, buffer, sizeof buffer, 0), 1);
  EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_PARAM) << "a field the contact does not hold";
  EXPECT_EQ(contacts.hasField(101, 1), 1);
  EXPECT_EQ(contacts.hasField(202, 1), 0);
  EXPECT_EQ(contacts.idAtIndex(2), -1);
  EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_PARAM);
}

TEST_F(ContactsTest, EmptyTextIsStoredAsABlankAndNewContactsAreNamed) {
  EXPECT_EQ(contacts.setField(202, 0, "", 0), 0);
  // Reading the book directly shows that field 0 is kept under kDisplayName and that the empty
  // text became one space.
  EXPECT_EQ((g_book->fields[{202, kDisplayName}]), " ");
  s32 id = contacts.create();
  ASSERT_EQ(id, 300);
  EXPECT_EQ(contacts.count(), 3);
  char buffer[32];
  ASSERT_EQ(contacts.getField(id, 0, buffer, sizeof buffer, 0), 0);
  // ContactCreate in the book only adds an id, so this name was written by the extension.
  EXPECT_STREQ(buffer, "NewContact");
  EXPECT_EQ(contacts.remove(101), 0);
  EXPECT_EQ(contacts.count(), 2);
  // Removal closes the gap: 202 moves from index 1 to index 0.
  EXPECT_EQ(contacts.idAtIndex(0), 202);
  EXPECT_EQ(contacts.remove(101), 1);
  EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_UNAVAIL);
}

TEST_F(ContactsTest, AnUnreadableListAtUpdateClosesTheExtension) {
  // Switched off only after the extension has opened with a good list, so the failure is first met
  // in update.
  g_book->readable = false;
  EXPECT_EQ(contacts.update(), 1);
  EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_UNAVAIL);
  EXPECT_EQ(contacts.count(), -1);
  EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_UNAVAIL);
  // The first failing update reports UNAVAIL; once closed, a further update or remove reports
  // DEVICE instead.
  EXPECT_EQ(contacts.update(), 1);
  EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_DEVICE);
  EXPECT_EQ(contacts.remove(202), 1);
  EXPECT_EQ(contacts.errorGet(), VKT_CONTACTS_ERR_DEVICE);
}

}  // namespace
