// The address book behind the "vktContacts" extension. A desktop without a
// system address book has none; tests hand the extension a book of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vkt/vkt_types.h"

class ContactsBook {
 public:
  virtual ~ContactsBook() = default;
  // The contacts' ids in the book's order; false when the list cannot be read.
  virtual bool ListIds(std::vector<u32>* ids) = 0;
  // A stored text field (by its property tag) of a contact; false when the
  // contact does not hold it or cannot be opened.
  virtual bool FieldGet(u32 id, u32 tag, std::string* text) = 0;
  virtual bool FieldSet(u32 id, u32 tag, const std::string& text) = 0;
  // A new empty contact; false when it cannot be made.
  virtual bool ContactCreate(u32* id) = 0;
  virtual bool ContactDelete(u32 id) = 0;
};

// Makes the book the extension opens at its init: null for a system without
// an address book (the extension then offers no contacts).
using ContactsBookFactory = std::unique_ptr<ContactsBook> (*)();
void ContactsBookFactoryInstall(ContactsBookFactory factory);

// The property tag of a stored field, 0 for fields without storage.
u32 ContactsFieldTag(s32 field);
