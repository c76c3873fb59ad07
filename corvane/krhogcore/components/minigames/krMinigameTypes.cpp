/*
 * Lists the component classes of the puzzles as type_info pointers, so that code looking through a
 * level can ask for each class in turn.
 */
#include "krhogcore/components/minigames/krMinigameTypes.h"

#include "krhogcore/components/minigames/krCFlipsawMinigameComponent.h"
#include "krhogcore/components/minigames/krCJigsawMinigameComponent.h"
#include "krhogcore/components/minigames/krCJoinTheDotsMinigameComponent.h"
#include "krhogcore/components/minigames/krCPairsMinigameComponent.h"
#include "krhogcore/components/minigames/krCRotateMinigameComponent.h"
#include "krhogcore/components/minigames/krCSlidasquareMinigameComponent.h"
#include "krhogcore/components/minigames/krCSpotTheDiffMinigameComponent.h"

namespace krNMinigameTypes {

std::vector<const std::type_info*> typesGet() {
  // The type_info objects live as long as the program, so the pointers outlast the returned
  // vector; compare them by value, not address.
  return {&typeid(krCJigsawMinigameComponent),      &typeid(krCRotateMinigameComponent),
          &typeid(krCPairsMinigameComponent),       &typeid(krCFlipsawMinigameComponent),
          &typeid(krCJoinTheDotsMinigameComponent), &typeid(krCSpotTheDiffMinigameComponent),
          &typeid(krCSlidasquareMinigameComponent)};
}

}  // namespace krNMinigameTypes
