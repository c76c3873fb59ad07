#include "krhogcore/components/gui/krCConversationGui.h"

#include "krcore/krCLocalisedStrings.h"

bool krCConversationGui::conversationExistsGet(const krStr& prefix) {
  return krCLocalisedStrings::keyWithPrefixExists(prefix);
}
