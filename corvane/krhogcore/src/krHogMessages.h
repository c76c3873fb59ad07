// The catalogue of every message the game sends: its name, the dispatcher it
// travels on and the kind of payload it carries. The identifiers themselves
// are krNIds (krcore/krFrameworkConstants.h); this is the same list as data,
// for code that meets a message by its name (button actions, scripts, tests).
#pragma once

#include "krcore/krCUniqueId.h"
#include "krcore/krStr.h"

enum class krEMessageDispatcher : u8 { Input, Gui, Hog };

// What the payload pointer points at.
enum class krEMessagePayload : u8 {
  Empty,          // krNHogMessages::emptyPayloadGet()
  Pointer,        // the input manager's pointer record
  S32,            // s32
  Text,           // krStr, a copy the sender made for the call
  Entity,         // krCEntity
  Sender,         // the sending component
  Score,          // krCScoreMessage
  CheckBoxState,  // the check box's state record
  SliderState,    // the slider's state record
};

struct krCMessageCatalogueEntry {
  const char* name;
  const krCUniqueId* id;
  krEMessageDispatcher dispatcher;
  krEMessagePayload payload;
};

// "scoreCollectionEffectComplete": the points an item's score trail earned.
struct krCScoreMessage {
  krStr text;
  s32 points = 0;
};

namespace krNHogMessages {

const krCMessageCatalogueEntry* catalogueGet(u32* count);
// The entry of a message name (exact bytes), or null.
const krCMessageCatalogueEntry* entryFind(const krStr& name);
// The one payload of every message without data.
void* emptyPayloadGet();

}  // namespace krNHogMessages
