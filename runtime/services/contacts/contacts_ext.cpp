// The built-in extension "vktContacts": list, read, write, create and delete
// the user's contacts through an address book. This desktop has no system
// address book, so the extension opens with an empty list of contacts.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "services/contacts/contacts_book.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_contacts.h"

namespace {

// Offers contact calls through a function table over a ContactsBook and reports errors under the
// extension's own hash. Init makes a Wrapper with the book and a cached list of ids, and stores it
// in the extension's global data. Calls that touch contacts fetch it with Open and fail when it is
// null. Ids are checked against the cached list, while field texts go to the book on each call.
// Create and Remove change the book and then re-read the list; Update re-reads it on request.
constexpr const char* kName = "vktContacts";

struct FieldInfo {
  const char* name;
  u32 tag;  // 0: a name without storage
};

// Indexed by field number, so the order of entries must match the field constants. PhotoURL and
// the entries after it have tag 0, and calls that need storage refuse them.
constexpr FieldInfo kFields[VKT_CONTACTS_FIELD_COUNT] = {
    {"DisplayName", 0x3001001E}, {"FirstName", 0x3A06001E},  {"LastName", 0x3A11001E},
    {"MiddleName", 0x3A44001E},  {"NickName", 0x3A4F001E},   {"HomePhone", 0x3A09001E},
    {"MobilePhone", 0x3A1C001E}, {"WorkPhone", 0x3A08001E},  {"EMailAddr", 0x3003001E},
    {"URL", 0x3A50001E},         {"Address", 0x3A5D001E},    {"City", 0x3A59001E},
    {"PostalCode", 0x3A5B001E},  {"Country", 0x3A5A001E},    {"PhotoURL", 0},
    {"FormattedName", 0},        {"HonorificPrefix", 0},     {"HonorificSuffix", 0},
    {"PhoneNumber", 0},          {"AddressFormatted", 0},    {"Region", 0},
    {"PhoneNumberType", 0},      {"PhoneNumberPref", 0},     {"EMailAddrType", 0},
    {"EMailAddrPref", 0},        {"IMID", 0},                {"IMType", 0},
    {"IMPref", 0},               {"AddressPref", 0},         {"AddressType", 0},
    {"OrganizationPref", 0},     {"OrganizationType", 0},    {"Organization", 0},
    {"Department", 0},           {"Title", 0},               {"Birthday", 0},
    {"Note", 0},                 {"PhotoURLPref", 0},        {"PhotoURLType", 0},
    {"UserDataPref", 0},         {"UserDataType", 0},        {"UserData", 0},
    {"URLPref", 0},              {"URLType", 0},
};
constexpr s32 kUnsupportedField = 14;  // PhotoURL
// Must equal the tag of DisplayName in kFields, since Create writes the name through it directly.
constexpr u32 kDisplayNameTag = 0x3001001E;

// The extension's state while it is open: the book (null without a system
// address book) and its contact list, -1 entries until read.
struct Wrapper {
  std::unique_ptr<ContactsBook> book;
  std::vector<u32> ids;
  s32 length = -1;
};

// The extension's global data: the open wrapper, null when closed.
struct ContactsGlobal {
  Wrapper* wrapper;
};

ContactsBookFactory g_factory = nullptr;

u32 Hash() {
  static const u32 hash = ExtNameHash(kName);
  return hash;
}

Wrapper* Open() {
  auto* global = static_cast<ContactsGlobal*>(ExtGlobalDataGet(Hash()));
  return global ? global->wrapper : nullptr;
}

void Fail(s32 code, const char* detail) { ErrorReport(s32(Hash()), code, 1, "%s", detail); }
void FailParam() { Fail(VKT_CONTACTS_ERR_PARAM, "VKT_CONTACTS_ERR_PARAM"); }
void FailUnavailable() { Fail(VKT_CONTACTS_ERR_UNAVAIL, "VKT_CONTACTS_ERR_UNAVAIL"); }

// Re-reads the list; without a book it stays empty.
void ReadList(Wrapper& wrapper) {
  wrapper.ids.clear();
  if (!wrapper.book) {
    wrapper.length = 0;
    return;
  }
  // A failed read leaves length at -1 and no ids. After Create or Remove the wrapper stays open in
  // that state: Count then reports access denied and IdAtIndex refuses every index until a later
  // read succeeds.
  wrapper.length = wrapper.book->ListIds(&wrapper.ids) ? s32(wrapper.ids.size()) : -1;
  if (wrapper.length < 0) wrapper.ids.clear();
}

bool Listed(const Wrapper& wrapper, s32 id) {
  // Ids go out as s32 and are compared as u32, so one above 0x7FFFFFFF, which callers see as
  // negative, still matches.
  for (u32 have : wrapper.ids)
    if (have == u32(id)) return true;
  return false;
}

void Close() {
  auto* global = static_cast<ContactsGlobal*>(ExtGlobalDataGet(Hash()));
  if (!global) return;
  delete global->wrapper;
  global->wrapper = nullptr;
}

s32 Init() {
  auto* global = static_cast<ContactsGlobal*>(ExtGlobalDataGet(Hash()));
  if (!global) return 1;
  auto* wrapper = new Wrapper;
  // No factory, or one that gives null, leaves the book empty; ReadList then sets length 0 and
  // Init succeeds.
  if (g_factory) wrapper->book = g_factory();
  ReadList(*wrapper);
  if (wrapper->length < 0) {
    delete wrapper;
    FailUnavailable();
    return 1;
  }
  // Published only after the list was read, so a failed Init leaves no half-made wrapper for Open
  // to find.
  global->wrapper = wrapper;
  return 0;
}

void Terminate() { Close(); }

const char* ErrorGetStringEntry() { return ErrorGetString(s32(Hash())); }
s32 ErrorGetEntry() { return ErrorGet(s32(Hash())); }

s32 GetInt(s32 property) {
  if (property != VKT_CONTACTS_PROPERTY_AVAILABLE) FailParam();
  return 1;
}

const char* FieldName(s32 field) {
  return field >= 0 && field < VKT_CONTACTS_FIELD_COUNT ? kFields[field].name : "Invalid";
}

s32 Update() {
  Wrapper* wrapper = Open();
  if (!wrapper) {
    Fail(VKT_CONTACTS_ERR_DEVICE, "VKT_CONTACTS_ERR_DEVICE");
    return 1;
  }
  ReadList(*wrapper);
  if (wrapper->length < 0) {
    // A failed refresh closes the extension: later calls find no wrapper until Init runs again.
    Close();
    FailUnavailable();
    return 1;
  }
  return 0;
}

s32 Reserved() {
  FailUnavailable();
  return 1;
}

s32 Count() {
  Wrapper* wrapper = Open();
  if (!wrapper) {
    FailUnavailable();
    return -1;
  }
  if (wrapper->length < 0) {
    Fail(VKT_CONTACTS_ERR_ACCESS_DENIED, "VKT_CONTACTS_ERR_ACCESS_DENIED");
    return -1;
  }
  return wrapper->length;
}

s32 IdAtIndex(s32 index) {
  Wrapper* wrapper = Open();
  if (!wrapper) {
    FailUnavailable();
    return -1;
  }
  if (index < 0 || index >= wrapper->length) {
    FailParam();
    return -1;
  }
  return s32(wrapper->ids[size_t(index)]);
}

vktBool IsFieldSupported(s32 field) { return field != kUnsupportedField ? 1 : 0; }

s32 HasField(s32 id, s32 field) {
  Wrapper* wrapper = Open();
  if (!wrapper) {
    FailUnavailable();
    return 1;
  }
  u32 tag = ContactsFieldTag(field);
  if (!tag) {
    FailParam();
    return 1;
  }
  std::string text;
  return wrapper->book && Listed(*wrapper, id) && wrapper->book->FieldGet(u32(id), tag, &text) ? 1 : 0;
}

s32 FieldValueCount(s32, s32) { return 1; }

s32 GetField(s32 id, s32 field, char* buffer, s32 size, s32 valueIndex) {
  Wrapper* wrapper = Open();
  if (!wrapper) {
    FailUnavailable();
    return 1;
  }
  // An unlisted id returns 1 without setting an error, before the other arguments are looked at.
  if (!Listed(*wrapper, id)) return 1;
  u32 tag = ContactsFieldTag(field);
  if (valueIndex != 0 || !tag || !buffer) {
    FailParam();
    return 1;
  }
  std::string text;
  if (!wrapper->book || !wrapper->book->FieldGet(u32(id), tag, &text)) {
    FailParam();
    return 1;
  }
  // The text goes with its terminator, so the buffer must hold one byte more.
  if (size < 0 || size_t(size) < text.size() + 1) {
    Fail(VKT_CONTACTS_ERR_INSUFF, "VKT_CONTACTS_ERR_INSUFF");
    return 1;
  }
  // Copies the terminator too, so "Ann" needs a size of 4. Negative sizes were refused before the
  // cast to size_t, which would have turned them into huge ones.
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

s32 SetField(s32 id, s32 field, const char* text, s32 valueIndex) {
  Wrapper* wrapper = Open();
  if (!wrapper) {
    FailUnavailable();
    return 1;
  }
  u32 tag = ContactsFieldTag(field);
  if (valueIndex != 0 || !tag || !text) {
    FailParam();
    return 1;
  }
  // The address book keeps no empty texts: an empty one is stored as a blank.
  std::string value = *text ? std::string(text) : std::string(" ");
  if (!wrapper->book || !Listed(*wrapper, id) || !wrapper->book->FieldSet(u32(id), tag, value)) {
    FailParam();
    return 1;
  }
  // The cached list holds only ids, so a changed text needs no re-read.
  return 0;
}

s32 Create() {
  Wrapper* wrapper = Open();
  if (!wrapper) {
    FailUnavailable();
    return -1;
  }
  u32 id = 0;
  // Without a book, or when it cannot make the contact, the result is -1 and no error is set here.
  if (!wrapper->book || !wrapper->book->ContactCreate(&id)) return -1;
  bool named = wrapper->book->FieldSet(id, kDisplayNameTag, "NewContact");
  // Runs even when naming failed, because the contact is already in the book and Listed must know
  // its id.
  ReadList(*wrapper);
  return named ? s32(id) : -1;
}

s32 Remove(s32 id) {
  Wrapper* wrapper = Open();
  if (!wrapper) {
    Fail(VKT_CONTACTS_ERR_DEVICE, "VKT_CONTACTS_ERR_DEVICE");
    return 1;
  }
  if (!wrapper->book || !Listed(*wrapper, id) || !wrapper->book->ContactDelete(u32(id))) {
    FailUnavailable();
    return 1;
  }
  // Rebuilds the ids so that Listed no longer accepts the deleted one; the indexes of other
  // contacts may shift.
  ReadList(*wrapper);
  return 0;
}

const vktContactsExt kTable = {
    &ErrorGetStringEntry, &ErrorGetEntry,     &GetInt,          &FieldName, &Update,
    &Reserved,            &Count,             &IdAtIndex,       &IsFieldSupported,
    &HasField,            &FieldValueCount,   &GetField,        &SetField,  &Create,
    &Remove,
};
static_assert(sizeof kTable == 15 * sizeof(void*), "vktContacts has 15 functions");

}  // namespace

// Zero covers both a number out of range and a field without storage, so callers test one value:
// -1 and 14 give 0, while 5 gives 0x3A09001E.
u32 ContactsFieldTag(s32 field) { return field >= 0 && field < VKT_CONTACTS_FIELD_COUNT ? kFields[field].tag : 0; }

// The factory is used only in Init, so one installed while the extension is open takes effect at
// the next Init.
void ContactsBookFactoryInstall(ContactsBookFactory factory) { g_factory = factory; }

void vktContactsExtRegister() {
  // Asks for room for one ContactsGlobal, the block that Open, Init and Close look up by the
  // name's hash.
  ExtRegister(kName, &kTable, s32(sizeof kTable), nullptr, &Init, &Terminate, s32(sizeof(ContactsGlobal)));
}
