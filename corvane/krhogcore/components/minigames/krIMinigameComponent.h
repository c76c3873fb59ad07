// The base of every puzzle piece (a jigsaw piece, a card, a dot, a tile, a
// difference): it turns pointer gestures on the piece into the puzzle's
// callbacks and makes the piece one named requirement of the level's
// completion checker, named after its entity. A piece is unsolved,
// completing (solved, its collection effect still playing) or solved; it
// reports its requirement met once it is solved. Once the level waits to
// finish, puzzles that test the frozen flag refuse input.
#pragma once

#include <initializer_list>
#include <typeinfo>
#include <vector>

#include "krappcore/krIGestureHandlingComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krStr.h"

class krCVariableTable;

// Point arithmetic the puzzles share.
namespace krNPuzzlePoints {
inline bool same(const krPoint& a, const krPoint& b) { return a.x == b.x && a.y == b.y; }
inline krPoint sum(const krPoint& a, const krPoint& b) { return krPoint(a.x + b.x, a.y + b.y); }
}  // namespace krNPuzzlePoints

class krIMinigameComponent : public krIGestureHandlingComponent {
 public:
  enum State : s32 { kUnsolved = 0, kCompleting = 1, kSolved = 2 };

  // The entity's first component that is a puzzle piece, or null.
  static krIMinigameComponent* get(const krCEntity* entity);
  // Plays the sound an application setting names once, as an effect; the
  // default find sound when the setting is absent.
  static void soundPlay(const char* key);

  void completionRequirementAdd();
  void completionRequirementMetSet(bool met);
  // The only way a puzzle reports progress.
  void completeSet(bool solved, bool withEffect);
  // Back to unsolved, then set up for play from the level's settings.
  void minigameRestart(const krCVariableTable& levelSettings);
  // Held while a level sets up all its pieces in turn, or loads their stored
  // states: no piece comes or goes meanwhile, so the pieces of a class are
  // gathered once for the run rather than by a walk of the whole level at
  // each piece, and a level builds in time linear in its pieces even where
  // every piece looks at all the others (a slide puzzle's tiles).
  class SetUpRun {
   public:
    SetUpRun();
    ~SetUpRun();
    SetUpRun(const SetUpRun&) = delete;
    SetUpRun& operator=(const SetUpRun&) = delete;
  };
  // The set-up run going on (a number never used before), 0 between runs.
  static u32 setUpRunGet();
  // The digits of the item name read as a number (card12b gives 12): which
  // pieces belong together. 0, reported, when the name has none.
  s32 indexCalculate() const;

  State stateGet() const { return mState; }
  bool inputFrozenGet() const { return mInputFrozen; }

  // Whether the puzzle's end still waits for the player's hand on the
  // piece: while it is unsolved, in most puzzles.
  virtual bool inputNeededGet() const { return mState == kUnsolved; }
  // The pieces one tap serves alike (the areas of one difference, on both
  // pictures): the end needs one of them in the player's reach. -1: the
  // piece serves alone.
  virtual s32 reachGroupGet() const { return -1; }
  // Puts the piece in its solved place at once, solved without effect.
  virtual void minigameSolve() = 0;
  // Once every piece of the level has read its stored state: a puzzle whose
  // pieces' states only make sense together brings them into one that can
  // be played to its end, losing progress rather than making any up.
  virtual void storedStateSettle() {}
  // storedStateSettle for every piece of the level, in the level's order.
  static void storedStatesSettle(krCEntity& level);
  // Why the puzzle, as its pieces stand, can never be finished by any moves
  // a player makes: "the <puzzle> can never be finished: <why>", empty when
  // it can. A piece answers for its whole puzzle; the level asks it of what
  // its files built and again of what a stored state loaded, so both are
  // judged alike. A rotate or spot-the-difference puzzle always can: a piece
  // turns to each step, a difference is found by any of its areas, and a
  // ring's steps are settled whole.
  virtual krStr finishFault() const { return krStr(); }
  // finishFault of the first set-up piece of each puzzle of the level, in
  // the level's order: the first fault, or empty. A piece never set up (a
  // line the map builds) belongs to no puzzle played.
  static krStr puzzlesFinishFault(krCEntity& level);
  // Clears the puzzle's own level-wide state before a reset.
  virtual void onLevelReset() {}
  virtual void minigameInitialise(const krCVariableTable& levelSettings) = 0;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 protected:
  explicit krIMinigameComponent(krCEntity* owner);
  ~krIMinigameComponent() override;

  // The name the checker knows the piece by: its entity's.
  const krStr& requirementNameGet() const;
  // A puzzle's own messages on the game-play dispatcher.
  void puzzleMessagesRegister(std::initializer_list<const krCUniqueId*> types, bool add);
  static bool puzzleMessageSend(const krCUniqueId& type, void* payload);
  // The level the piece lies in (its nearest level ancestor; else its
  // topmost entity ancestor, for a piece outside any level).
  krCEntity* levelEntityGet() const;
  // A piece's stored state read within what the puzzle can play: a place on
  // the canvas (widened to take the piece's home where the level lays that
  // beyond it), a number within low to high. A value outside is told once,
  // with the level's entry in the player's file and the piece, and the
  // nearer bound is used.
  krPoint storedPlaceLoad(krStr& text, const char* what, const krPoint& home) const;
  s32 storedNumberLoad(krStr& text, const char* what, s32 low, s32 high, bool* told = nullptr) const;
  // A puzzle whose pieces change places with each other (a flip-saw, a
  // slide) has the places its pieces' homes make, and no other: it can be
  // finished only while its pieces stand on those places, as many on each as
  // have it for their home. Empty when they do, else which pieces do not,
  // the places named as of the `whole` ("picture", "board").
  struct Placed {
    const krCEntity* entity;
    krPoint at;
    krPoint home;
  };
  static krStr placesFault(const std::vector<Placed>& pieces, const char* whole);
  // A stored state of the whole puzzle that no piece's own bounds catch (its
  // pieces disagree, or lie so that it cannot be solved), told as one line
  // with the level's entry in the player's file.
  void storedPuzzleTell(const char* what, ...) const;
  // The pieces of one puzzle class in the level: children before parents,
  // depth first.
  template <typename Piece>
  std::vector<Piece*> levelPiecesGet() const {
    std::vector<Piece*> pieces;
    krCEntity* level = levelEntityGet();
    if (!level) return pieces;
    if (const std::vector<krIMinigameComponent*>* gathered = setUpRunPiecesFind(level, typeid(Piece))) {
      // Each was found a Piece when it was gathered.
      pieces.reserve(gathered->size());
      for (krIMinigameComponent* piece : *gathered) pieces.push_back(static_cast<Piece*>(piece));
      return pieces;
    }
    std::vector<krIMinigameComponent*> found;
    for (krCEntity* entity : level->entitiesWithComponentTypeGet(typeid(Piece)))
      if (auto* piece = dynamic_cast<Piece*>(get(entity))) {
        pieces.push_back(piece);
        found.push_back(piece);
      }
    setUpRunPiecesKeep(level, typeid(Piece), std::move(found));
    return pieces;
  }
  // The pieces of a class gathered in the set-up run going on, or null.
  static const std::vector<krIMinigameComponent*>* setUpRunPiecesFind(const krCEntity* level,
                                                                      const std::type_info& type);
  // Keeps them for the rest of the run; nothing outside a run.
  static void setUpRunPiecesKeep(const krCEntity* level, const std::type_info& type,
                                 std::vector<krIMinigameComponent*> pieces);

 private:
  void levelResetProcess();
  void hogSend(const krCUniqueId& type);

  bool mInputFrozen = false;
  // Set up for play by its level (never, on the map).
  bool mSetUp = false;
  State mState = kUnsolved;
  s32 mEffectsRunning = 0;
  bool mHogRegistered = false;
  // The text payload the checker reads; a copy made for each message.
  krStr mPayload;
};
