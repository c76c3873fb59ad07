#include "krcore/krFrameworkConstants.h"

#include <cstdlib>

#include "kvcrt/kv_static_init.h"

namespace krNIds {
#define KR_DEFINE_ID(variable, name, ...) krCUniqueId variable;
KR_IDENTIFIERS(KR_DEFINE_ID)
#undef KR_DEFINE_ID
}  // namespace krNIds

namespace krNText {
#define KR_DEFINE_TEXT(variable, text) krStr variable;
KR_TEXTS(KR_DEFINE_TEXT)
#undef KR_DEFINE_TEXT
}  // namespace krNText

namespace krNColours {
// Colours hold no memory, so they may be built while the module loads.
krCColour flipsawWrongTint(1.0f, 1.0f, 1.0f, 1.0f);
krCColour flipsawSelectedTint(0.8f, 0.0f, 0.8f, 1.0f);
}  // namespace krNColours

namespace {

#define KR_ID_ENTRY(variable, name, ...) {name, &krNIds::variable},
const krCIdentifierEntry kIdentifiers[] = {KR_IDENTIFIERS(KR_ID_ENTRY)};
#undef KR_ID_ENTRY

#define KR_TEXT_ENTRY(variable, text) {text, &krNText::variable},
const krCTextEntry kTexts[] = {KR_TEXTS(KR_TEXT_ENTRY)};
#undef KR_TEXT_ENTRY

bool g_built = false;

// In reverse order of building.
void ConstantsRelease() {
  g_built = false;
  for (size_t i = sizeof kTexts / sizeof kTexts[0]; i-- > 0;) krStr().swap(const_cast<krStr&>(*kTexts[i].text));
  for (size_t i = sizeof kIdentifiers / sizeof kIdentifiers[0]; i-- > 0;)
    const_cast<krCUniqueId&>(*kIdentifiers[i].identifier) = krCUniqueId();
}

void ConstantsBuild() {
  // Each identifier from a temporary string of its name, as at run time.
  for (const krCIdentifierEntry& entry : kIdentifiers)
    const_cast<krCUniqueId&>(*entry.identifier) = krCUniqueId(krStr(entry.name));
  for (const krCTextEntry& entry : kTexts) const_cast<krStr&>(*entry.text) = entry.literal;
  g_built = true;
  std::atexit(ConstantsRelease);
}
KV_STATIC_INIT(ConstantsBuild);

}  // namespace

const krCIdentifierEntry* krFrameworkIdentifiersGet(u32* count) {
  if (count) *count = static_cast<u32>(sizeof kIdentifiers / sizeof kIdentifiers[0]);
  return kIdentifiers;
}

const krCTextEntry* krFrameworkTextsGet(u32* count) {
  if (count) *count = static_cast<u32>(sizeof kTexts / sizeof kTexts[0]);
  return kTexts;
}

bool krFrameworkConstantsBuilt() { return g_built; }
