// The input manager: the runtime's pointer and keyboard callbacks only record
// state in input points and a character queue; once a frame update turns the
// changes into "pointerDown", "pointerUp", "pointerMove" and "typedChar"
// messages for the listeners registered with it.
#pragma once

#include <vector>

#include "krcore/krIMessageDispatcher.h"
#include "krcore/krValueTypes.h"

// One pointer as the application hears of it. Presses and releases are kept
// in the order they came and told one a frame, so that a press and its
// release that both came between two frames (a quick click while a frame
// took long, such as a scene being built) still reach the listeners as a
// press and then a release, never as nothing.
class krCInputPoint {
 public:
  explicit krCInputPoint(u32 index) : mIndex(index) {}
  virtual ~krCInputPoint() = default;

  // Where the press or release to be told next happened; else the pointer's
  // latest position.
  krPoint posGet() const { return mPending.empty() ? mPos : mPending.front().pos; }
  u32 indexGet() const { return mIndex; }
  bool movedGet() const { return mMoved; }
  // The state to be told next: that of the waiting press or release, else
  // the state told last.
  bool downGet() const { return mPending.empty() ? mToldDown : mPending.front().down; }
  // A press or release waits to be told.
  bool downChangedGet() const { return !mPending.empty(); }
  // What was told this frame is done with: the first waiting press or
  // release, or else the move.
  void frameEnd();
  void posUpdate(const krPoint& point);
  void pressUpdate(const krPoint& point, bool pressed);

  // At most this many presses and releases wait; beyond it the oldest go.
  static constexpr size_t kPendingLimit = 16;

 private:
  struct Change {
    bool down;
    krPoint pos;
  };
  krPoint mPos{0, 0};
  u32 mIndex;
  bool mMoved = false;
  bool mToldDown = false;
  std::vector<Change> mPending;
};

// The payload of the pointer messages.
struct krPointerMessageData {
  krPoint pos{0, 0};
  u32 index = 0;
  bool down = false;
  void* extra = nullptr;  // an object of the sender's; the input manager sends null
};

// The payload of "typedChar": the character as the runtime delivered it.
struct krTypedCharMessageData {
  s32 character = 0;
};

class krIInputManager : public krIMessageDispatcher {
 public:
  static constexpr s32 kPointerMouse = 0;
  static constexpr s32 kPointerSingleTouch = 1;
  static constexpr s32 kPointerMultiTouch = 2;

  // A second create reports, releases the old manager as destroy would (two
  // would both receive every event) and replaces it.
  static void create();
  static krIInputManager* instanceGet();
  static void destroy();
  // The manager without a report when there is none (listeners letting go at shut-down).
  static krIInputManager* instanceFind();

  // The per-frame step: pointer messages, then typed characters.
  void update();
  s32 maxInputPointsGet() const { return mMaxInputPoints; }
  void fullScreenToggle();

  virtual s32 pointerTypeGet() = 0;
  virtual bool alphaKeysAvailableGet() = 0;
  virtual krStr textRead(const krStr& prompt, const krStr& defaultText, s32 maximumCharacters) = 0;

  ~krIInputManager() override;

 protected:
  krIInputManager() = default;
  virtual void callbacksRegister() = 0;
  virtual void callbacksUnregister() = 0;
  // Makes the manager the instance (releasing one that exists, reported) and
  // initialises it; create() installs the runtime's, a derived manager its own.
  static void install(krIInputManager* manager);

  // Null outside 0 .. mMaxInputPoints - 1.
  krCInputPoint* inputPointGet(s32 index);
  void typedCharAdd(s32 character) { mTypedChars.push_back(character); }

  s32 mMaxInputPoints = 0;

 private:
  void initialise();
  void inputPointsProcess();
  void typedCharsFlush();

  std::vector<krCInputPoint*> mInputPoints;
  std::vector<s32> mTypedChars;
};
