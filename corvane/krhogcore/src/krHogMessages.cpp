/*
 * Expands the KR_MESSAGES list into a constant table that callers read whole or search by name.
 */
#include "krhogcore/src/krHogMessages.h"

#include "krcore/krFrameworkConstants.h"

namespace {

// Takes the identifier's address, not its value, so the table does not depend on the identifiers
// being constructed first.
#define KR_CATALOGUE_ENTRY(variable, name, route, payload) \
  {name, &krNIds::variable, krEMessageDispatcher::route, krEMessagePayload::payload},
const krCMessageCatalogueEntry kCatalogue[] = {KR_MESSAGES(KR_CATALOGUE_ENTRY)};
#undef KR_CATALOGUE_ENTRY

// One byte, shared by every message without data; nobody writes it.
u8 g_emptyPayload = 0;

}  // namespace

namespace krNHogMessages {

const krCMessageCatalogueEntry* catalogueGet(u32* count) {
  if (count) *count = static_cast<u32>(sizeof kCatalogue / sizeof kCatalogue[0]);
  return kCatalogue;
}

const krCMessageCatalogueEntry* entryFind(const krStr& name) {
  // Scans in list order, so the first of two equal names wins.
  for (const krCMessageCatalogueEntry& entry : kCatalogue)
    if (krStr::equal(entry.name, name)) return &entry;
  return nullptr;
}

void* emptyPayloadGet() { return &g_emptyPayload; }

}  // namespace krNHogMessages
