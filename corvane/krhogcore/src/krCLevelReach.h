// What a player can come at in a level, as a person does: by taps on what is
// shown. A thing is in reach when it and what holds it are shown on a
// picture that is open, or that a close-up button opens which is itself in
// reach and has a picture to tap; an item is taken when its picture has a
// pixel a tap takes on the screen; a task is done by a lock that names it,
// opened by keys shown in reach with pictures to drag, each on the lock's own
// picture (the one a drag is made on); a puzzle piece the puzzle still needs
// is in reach and takes input. The level asks it of a state it loaded (a
// button, a key or a piece stored hidden) and of what its own files built (a
// button, a key or a dot whose picture could not be loaded, a key apart from
// its lock).
//
// Each answer is a fault, empty when there is none, worded to follow the
// thing's name and " cannot be reached: ", as in "HDN-pearl.png cannot be
// reached: its way in, SUB1.png, has no picture to tap".
#pragma once

#include <map>
#include <tuple>
#include <vector>

#include "krcore/krStr.h"

class krCEntity;
class krINode;
class krCSubSceneComponent;
class krCSpriteComponent;

class krCLevelReach {
 public:
  // How a close-up's button is taken: as it shows now (the way to what is
  // to be found now), or as it shows once its close-up holds something to
  // find (a button hides while its close-up has nothing ready, and shows
  // again when a list takes something in it).
  enum class Ways { kAsShown, kOnceListed };
  // Whether the pictures of the ways in count: a button whose picture could
  // not be loaded is the level's own fault, which its build is refused for
  // where something it waits for lies behind it; what it does not wait for
  // is asked only whether it shows.
  enum class Pictures { kCounted, kNotCounted };

  // The level's buttons, keys and locks are gathered once: every question
  // after it is answered without a walk of the level.
  explicit krCLevelReach(krCEntity& level);

  // It, and what holds it up to its picture, are shown, and the picture is
  // open or opened by a button in reach.
  krStr sightFault(krINode& node, Ways ways, Pictures pictures);
  // sightFault, and its picture has a pixel a tap (or the press of a drag)
  // takes.
  krStr tapFault(krCEntity& entity, Ways ways);
  // A lock still to open takes the keys it needs: it is in reach with a
  // picture a key's can touch, and each key it still needs is shown in reach
  // on the lock's own picture with a picture to drag (and a drag icon of its
  // own, when it has one, with pixels to touch the lock). With pictures not
  // counted, only whether each key it still needs shows in reach on the
  // lock's picture.
  krStr lockFault(krCEntity& lock, Pictures pictures);
  // A lock that names the task is opening, or can be opened.
  krStr taskFault(krCEntity& task);
  // What a list waits for: a task by its lock, anything else by a tap.
  krStr findFault(krCEntity& entity, Ways ways);
  // Each piece a puzzle still needs is in reach and takes input; of the
  // pieces one tap serves alike (both areas of a difference) one is enough.
  // Empty when they are, else the first that is not, its name first.
  krStr piecesFault();

  // A tap lands on the screen: a picture wholly off the visible canvas,
  // centred on the level's origin (a coordinate written with a digit too
  // many), takes none. The node's place is composed from its own transform
  // and those above it up to the level, as a level is judged while it is
  // built, before it hangs below the display.
  static bool liesOffTheScreen(const krINode& node, const krINode& level, const krCSpriteComponent& sprite);

 private:
  // The fault of a thing's own, as a clause of "it", made the predicate of
  // another subject: "it is hidden" gives "is hidden", anything else
  // "cannot be reached: " and the clause.
  static krStr predicateOf(const krStr& clause);
  krStr pictureFault(krCEntity& entity) const;
  krStr sightFaultFrom(krINode& node, Ways ways, Pictures pictures, bool ownFlag, size_t depth);
  // Empty when the close-up is open or a button in reach opens it.
  krStr wayInFault(krCSubSceneComponent& subScene, Ways ways, Pictures pictures, size_t depth);
  krStr lockOwnFault(krCEntity& lock);
  krStr lockKeysFault(krCEntity& lock, Pictures pictures);
  krStr keyFault(krCEntity& key, Pictures pictures);
  // The key lies on another picture than the lock, where no drag of it ends.
  static krStr apartFault(krCEntity& key, krCEntity& lock);

  krCEntity& mLevel;
  std::vector<krCEntity*> mButtons;
  std::vector<krCEntity*> mKeys;
  std::vector<krCEntity*> mLocks;
  std::vector<krCEntity*> mPieces;
  size_t mSubSceneCount = 0;
  std::map<std::tuple<const krCSubSceneComponent*, Ways, Pictures>, krStr> mWayInFaults;
};
