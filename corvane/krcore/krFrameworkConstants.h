// The framework's process-wide identifiers (krNIds) and texts (krNText), one
// object per entry of krFrameworkConstantsList.h. They are built from their
// literals at module start, before main (they allocate, so not inside the
// loader), and released after main returns.
#pragma once

#include "krcore/krCUniqueId.h"
#include "krcore/krFrameworkConstantsList.h"
#include "krcore/krStr.h"
#include "krcore/krValueTypes.h"

namespace krNIds {
#define KR_DECLARE_ID(variable, name, ...) extern krCUniqueId variable;
KR_IDENTIFIERS(KR_DECLARE_ID)
#undef KR_DECLARE_ID
}  // namespace krNIds

namespace krNText {
#define KR_DECLARE_TEXT(variable, text) extern krStr variable;
KR_TEXTS(KR_DECLARE_TEXT)
#undef KR_DECLARE_TEXT
}  // namespace krNText

// The flip-saw game's class-wide tints, the only entries that change after
// start-up (each flip-saw set-up replaces them from its settings).
namespace krNColours {
extern krCColour flipsawWrongTint;     // opaque white at start
extern krCColour flipsawSelectedTint;  // (0.8, 0, 0.8, 1) at start
}  // namespace krNColours

// The table as data, for whoever must walk every entry.
struct krCIdentifierEntry {
  const char* name;
  const krCUniqueId* identifier;
};
struct krCTextEntry {
  const char* literal;
  const krStr* text;
};
const krCIdentifierEntry* krFrameworkIdentifiersGet(u32* count);
const krCTextEntry* krFrameworkTextsGet(u32* count);
// True once the module start built them (and until they are released).
bool krFrameworkConstantsBuilt();
