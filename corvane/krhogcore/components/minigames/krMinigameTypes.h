// The classes of the seven puzzles' pieces, for finding every piece of a
// level (an entity holds at most one).
#pragma once

#include <typeinfo>
#include <vector>

#include "krhogcore/components/minigames/krIMinigameComponent.h"

namespace krNMinigameTypes {
std::vector<const std::type_info*> typesGet();
}  // namespace krNMinigameTypes
