/*
 * Holds what the pieces of every minigame share. Each piece is a completion requirement under its
 * entity's name, and completeSet and messageProcess move it between unsolved, completing and
 * solved while telling the hog dispatcher. With an effect, a piece stays completing until the ends
 * of its effects are counted; without one it is solved at once. During a set-up run, piece lists
 * gathered for a level are shared through file-wide state, dropped when the outermost run ends or
 * a piece is destroyed. Further helpers hold stored values within range and look for puzzles that
 * cannot be finished.
 */
#include "krhogcore/components/minigames/krIMinigameComponent.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <utility>

#include "krappcore/krIAudioManager.h"
#include "krappcore/krIDisplay.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krNDataNumbers.h"
#include "krhogcore/components/krCCollectionEffectFactory.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/minigames/krMinigameTypes.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
// Registering and deregistering both walk this list, so the two always cover the same types. A
// type added here also needs its branch in messageProcess.
const krCUniqueId* const kBaseMessages[] = {&krNIds::CollectionEffectComplete, &krNIds::resetLevel,
                                            &krNIds::LevelCompleteWaiting, &krNIds::LevelCompleteWaitingCongrats};
const char kDefaultSound[] = "audio/sfx/find.wav";
// Where a stored value lies, for the line that tells it.
const char kStoredWhere[] = "saved game";
}  // namespace

krIMinigameComponent::krIMinigameComponent(krCEntity* owner) : krIGestureHandlingComponent(owner, true, false, false) {
  // The requirement goes out under the name the entity has at this moment, so the entity must be
  // named before the piece is made. Later messages look the name up again and have to find the
  // same one.
  completionRequirementAdd();
}

// The first piece in component order is returned; a second one on the same entity is not reached
// through here.
krIMinigameComponent* krIMinigameComponent::get(const krCEntity* entity) {
  if (!entity) return nullptr;
  for (krIComponent* component : entity->componentsGet())
    if (auto* piece = dynamic_cast<krIMinigameComponent*>(component)) return piece;
  return nullptr;
}

// The key names an application setting that holds the sound; without that setting the default
// sound plays.
void krIMinigameComponent::soundPlay(const char* key) {
  krStr sound(kDefaultSound);
  const krStr name(key);
  if (krCAppSettings* settings = krCAppSettings::instanceGet())
    if (settings->exists(name)) sound = settings->strGet(name);
  if (krIAudioManager* audio = krIAudioManager::instanceFind()) audio->effectPlay(krCResourceName(sound, 0), false);
}

const krStr& krIMinigameComponent::requirementNameGet() const { return mEntity->nameGet(); }

void krIMinigameComponent::hogSend(const krCUniqueId& type) {
  krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet();
  if (!dispatcher) return;
  // The payload is a member rather than a local, so its address stays good after this call while
  // the piece lives, though the next hogSend writes over it.
  mPayload = requirementNameGet();
  dispatcher->messageDispatch(type, &mPayload);
}

void krIMinigameComponent::puzzleMessagesRegister(std::initializer_list<const krCUniqueId*> types, bool add) {
  krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet();
  if (!dispatcher) return;
  for (const krCUniqueId* type : types) {
    if (add) dispatcher->listenerRegister(*type, this);
    else dispatcher->listenerDeregister(*type, this);
  }
}

// False means either that there is no dispatcher or that messageDispatch itself returned false.
bool krIMinigameComponent::puzzleMessageSend(const krCUniqueId& type, void* payload) {
  krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet();
  return dispatcher && dispatcher->messageDispatch(type, payload ? payload : krIMessageDispatcher::emptyPayloadGet());
}

krPoint krIMinigameComponent::storedPlaceLoad(krStr& text, const char* what, const krPoint& home) const {
  const krIDisplay* display = krIDisplay::instanceGet();
  const s32 halfW = display ? display->appCanvasWidthGet() / 2 : krNDataNumbers::kPixelLimit;
  const s32 halfH = display ? display->appCanvasHeightGet() / 2 : krNDataNumbers::kPixelLimit;
  // The canvas is centred on the origin, so a width of 1000 allows x from -500 to 500. A home
  // outside stretches its own side only: with home x at 620 the range is -500 to 620, and a piece
  // laid out off the canvas can still be stored at home.
  const krPoint low(std::min(-halfW, home.x), std::min(-halfH, home.y));
  const krPoint high(std::max(halfW, home.x), std::max(halfH, home.y));
  return krINode::pointFromStrWithin(text, low, high, krStr(kStoredWhere), krIHogLevel::storedKeyGet(mEntity, what));
}

s32 krIMinigameComponent::storedNumberLoad(krStr& text, const char* what, s32 low, s32 high, bool* told) const {
  return krIHogLevel::storedNumberLoad(text, mEntity, what, low, high, told);
}

void krIMinigameComponent::storedPuzzleTell(const char* what, ...) const {
  // vsnprintf cuts a longer line to 511 characters and still ends it. The arguments must match the
  // printf format in what.
  char line[512];
  va_list args;
  va_start(args, what);
  std::vsnprintf(line, sizeof line, what, args);
  va_end(args);
  const krStr key = krIHogLevel::storedKeyGet(levelEntityGet(), nullptr);
  krError("krIMinigameComponent::storedStateSettle", "%s: %s %s.\n", kStoredWhere, key.c_str(), line);
}

// Run this once the stored states of all the pieces are loaded, since an override may read its
// neighbours: the rotate ring sums every piece's step. Each piece is called, and the override
// decides which one acts for the puzzle.
void krIMinigameComponent::storedStatesSettle(krCEntity& level) {
  for (krCEntity* entity : level.entitiesWithComponentTypesGet(krNMinigameTypes::typesGet()))
    if (krIMinigameComponent* piece = get(entity)) piece->storedStateSettle();
}

// finishFault judges a puzzle as a whole, so one piece of each concrete class answers for the
// rest: nine slide tiles cost one check. A piece not yet set up is passed over without using its
// class's turn. The first fault ends the search.
krStr krIMinigameComponent::puzzlesFinishFault(krCEntity& level) {
  std::vector<const std::type_info*> asked;
  for (krCEntity* entity : level.entitiesWithComponentTypesGet(krNMinigameTypes::typesGet())) {
    const krIMinigameComponent* piece = get(entity);
    if (!piece || !piece->mSetUp) continue;
    const std::type_info* type = &typeid(*piece);
    if (std::find(asked.begin(), asked.end(), type) != asked.end()) continue;
    asked.push_back(type);
    krStr fault = piece->finishFault();
    if (!fault.empty()) return fault;
  }
  return krStr();
}

// Compares, place by place, the pieces whose home it is with the pieces standing there. Pieces
// that share a home are no fault while that place holds as many pieces as it has homes.
krStr krIMinigameComponent::placesFault(const std::vector<Placed>& pieces, const char* whole) {
  struct Place {
    std::vector<const krCEntity*> homes, here;
  };
  std::map<std::pair<s32, s32>, Place> places;
  for (const Placed& piece : pieces) {
    places[{piece.home.x, piece.home.y}].homes.push_back(piece.entity);
    places[{piece.at.x, piece.at.y}].here.push_back(piece.entity);
  }
  // The lookup cannot fail, because the loop above has entered both the home and the present place
  // of each piece.
  const auto placeOf = [&](const krPoint& at) -> const Place& { return places.at({at.x, at.y}); };
  const auto two = [](const std::vector<const krCEntity*>& of) { return of[0]->nameGet() + " and " + of[1]->nameGet(); };
  // The pieces are counted alike on every place, so a place short of its
  // pieces has its pieces standing elsewhere: on a place short of homes, or
  // on none.
  for (const Placed& piece : pieces) {
    // If A and B share the home (0,0) and only A stands there, the place has 2 homes against 1
    // piece, and both are named.
    const Place& home = placeOf(piece.home);
    if (home.homes.size() > home.here.size() && home.homes.size() > 1) return two(home.homes) + " have one home";
  }
  for (const Placed& piece : pieces)
    if (placeOf(piece.at).homes.empty()) return piece.entity->nameGet() + " lies on no place of the " + whole;
  for (const Placed& piece : pieces) {
    // The pass before has shown that every occupied place is some piece's home. More pieces than
    // homes therefore means at least two pieces here, which two() needs.
    const Place& at = placeOf(piece.at);
    if (at.here.size() > at.homes.size()) return two(at.here) + " lie on one place";
  }
  return krStr();
}

// Climbs from the piece's own entity to the nearest level. With no level above, the topmost entity
// serves, so pieces under one root still agree on the same owner.
krCEntity* krIMinigameComponent::levelEntityGet() const {
  krCEntity* top = mEntity;
  for (krINode* at = mEntity; at; at = at->parentGet()) {
    if (auto* level = dynamic_cast<krIHogLevel*>(at)) return level;
    if (auto* entity = dynamic_cast<krCEntity*>(at)) top = entity;
  }
  return top;
}

void krIMinigameComponent::completionRequirementAdd() { hogSend(krNIds::CompletionRequirementAdd); }

void krIMinigameComponent::completionRequirementMetSet(bool met) {
  hogSend(met ? krNIds::CompletionRequirementMet : krNIds::CompletionRequirementClear);
}

// Asking again for the state a piece is already in sends nothing, so callers may call this after
// every move, as the rotate piece does. A piece that is completing ignores both requests until its
// effects have ended.
void krIMinigameComponent::completeSet(bool solved, bool withEffect) {
  if (!solved) {
    if (mState != kSolved) return;
    hogSend(krNIds::CompletionRequirementClear);
    mState = kUnsolved;
    return;
  }
  if (mState != kUnsolved) return;
  if (withEffect) {
    mState = kCompleting;
    krCCollectionEffectFactory* factory = krCCollectionEffectFactory::instanceFind();
    // No effect started means no effect will end: the piece would wait for
    // good and the level never complete, so it is solved now.
    mEffectsRunning = factory ? factory->effectsCreate(mEntity) : 0;
    if (mEffectsRunning > 0) return;
  }
  // The message goes out before mState changes, so a listener that asks for the state meanwhile
  // still gets the old one.
  hogSend(krNIds::CompletionRequirementMet);
  mState = kSolved;
}

namespace {

// The set-up runs going on (nested or not) and what they gathered.
s32 g_setUpRuns = 0;
// It is 0 while no run goes on, and boardGet then gathers its tiles afresh.
u32 g_setUpRun = 0;     // the outermost run's number
// Not reset between runs, so that a board cached under an earlier run's number is not taken for
// the present one's.
u32 g_setUpRunLast = 0;
struct Gathered {
  const krCEntity* level;
  const std::type_info* type;
  std::vector<krIMinigameComponent*> pieces;
};
std::vector<Gathered> g_gathered;

}  // namespace

krIMinigameComponent::SetUpRun::SetUpRun() {
  // Only the outermost run takes a new number; a nested one raises the count from 1 to 2 and
  // shares the lists already gathered.
  if (g_setUpRuns++ == 0) g_setUpRun = ++g_setUpRunLast;
}

krIMinigameComponent::SetUpRun::~SetUpRun() {
  if (--g_setUpRuns > 0) return;
  g_gathered.clear();
  g_setUpRun = 0;
}

u32 krIMinigameComponent::setUpRunGet() { return g_setUpRun; }

// A run's lists hold no piece that has gone.
krIMinigameComponent::~krIMinigameComponent() {
  // All lists go, whichever of them held this piece; a later lookup in the same run finds nothing
  // until a list is kept again.
  if (!g_gathered.empty()) g_gathered.clear();
}

// The pointer leads into g_gathered, so it holds only until another list is kept or the lists are
// cleared. Null means that nothing has been kept for this level and type.
const std::vector<krIMinigameComponent*>* krIMinigameComponent::setUpRunPiecesFind(const krCEntity* level,
                                                                                  const std::type_info& type) {
  for (const Gathered& gathered : g_gathered)
    if (gathered.level == level && *gathered.type == type) return &gathered.pieces;
  return nullptr;
}

void krIMinigameComponent::setUpRunPiecesKeep(const krCEntity* level, const std::type_info& type,
                                              std::vector<krIMinigameComponent*> pieces) {
  // Outside a run the list is dropped, as no run's end would come to clear it.
  if (g_setUpRuns > 0) g_gathered.push_back({level, &type, std::move(pieces)});
}

void krIMinigameComponent::minigameRestart(const krCVariableTable& levelSettings) {
  // The state goes back before minigameInitialise, which may call completeSet itself, as the
  // rotate scramble does. mSetUp lets puzzlesFinishFault ask this piece.
  mState = kUnsolved;
  mSetUp = true;
  minigameInitialise(levelSettings);
}

// All digits of the item name are read as one number, whatever stands between them: "a1b2" gives
// 12.
s32 krIMinigameComponent::indexCalculate() const {
  krCNameComponent* names = krCNameComponent::get(mEntity);
  const krStr item = names ? names->itemNameGet() : krStr();
  s64 number = 0;
  bool digits = false;
  for (const char byte : item) {
    if (byte < '0' || byte > '9') continue;
    digits = true;
    // Saturates rather than wrapping on an absurdly long run of digits.
    if (number < 0x7fffffff) number = number * 10 + (byte - '0');
  }
  if (!digits) {
    krError("krIMinigameComponent::indexCalculate", "%s: Minigame entity has no numbers in its name:%s. It is number 0.\n",
            krIHogLevel::levelFileGet(mEntity, "coords.txt").c_str(), item.c_str());
    return 0;
  }
  // The last digit can carry the number past s32: 2147483646 followed by 9 becomes 21474836469,
  // which s64 holds and this line brings down to 2147483647.
  return number > 0x7fffffff ? 0x7fffffff : static_cast<s32>(number);
}

void krIMinigameComponent::levelResetProcess() {
  onLevelReset();
  // Sent whatever mState is, unlike completeSet(false), which is silent unless the piece was
  // solved.
  hogSend(krNIds::CompletionRequirementClear);
}

void krIMinigameComponent::messagesRegister() {
  krIGestureHandlingComponent::messagesRegister();
  if (mHogRegistered) return;
  krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet();
  // mHogRegistered stays false here, so a later call tries again once there is a dispatcher.
  if (!dispatcher) return;
  for (const krCUniqueId* type : kBaseMessages) dispatcher->listenerRegister(*type, this);
  mHogRegistered = true;
}

void krIMinigameComponent::messagesDeregister() {
  krIGestureHandlingComponent::messagesDeregister();
  if (!mHogRegistered) return;
  mHogRegistered = false;
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kBaseMessages) dispatcher->listenerDeregister(*type, this);
}

bool krIMinigameComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::CollectionEffectComplete) {
    // Effect ends are matched by entity name, so other pieces' ends pass by. With three effects,
    // the first two ends leave 2 and 1 and return early; the third leaves 0 and solves the piece.
    if (payload && *static_cast<const krStr*>(payload) == requirementNameGet()) {
      if (mState != kCompleting) krReport("krIMinigameComponent::messageProcess", "Unexpected state.\n");
      // Every effect of the piece reports its end; the last one solves it.
      else if (--mEffectsRunning > 0) return true;
      hogSend(krNIds::CompletionRequirementMet);
      mState = kSolved;
      return true;
    }
  } else if (type == krNIds::resetLevel) {
    levelResetProcess();
  } else if (type == krNIds::LevelCompleteWaiting || type == krNIds::LevelCompleteWaitingCongrats) {
    mInputFrozen = true;
  }
  return krIGestureHandlingComponent::messageProcess(type, payload);
}
