// Conversations between the characters, one localised string a line. So far
// only the test whether a conversation exists.
#pragma once

#include "krcore/krStr.h"

class krCConversationGui {
 public:
  // True when some localised-string key begins with the prefix.
  static bool conversationExistsGet(const krStr& prefix);
};
