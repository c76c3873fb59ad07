/*
 * Turns raw pointer and key input into messages told once a frame. Between frames, positions and
 * presses collect in the input points and characters in a queue; update then sends the pointer
 * messages first and the characters after them. One manager is shared through a file-level
 * pointer: install sets it and has initialise register the callbacks and make the points, and
 * destroy frees the manager and clears the pointer.
 */
#include "krappcore/krIInputManager.h"

#include "krappcore/impl/velmorand/krCInputManager.h"
#include "krappcore/krIDisplay.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"

namespace {
krIInputManager* g_input = nullptr;

void Release(krIInputManager* manager) {
  delete manager;  // the destructor unregisters the callbacks and frees the points
}
}  // namespace

void krCInputPoint::posUpdate(const krPoint& point) {
  if (point.x != mPos.x || point.y != mPos.y) {
    mMoved = true;
    mPos = point;
  }
}

void krCInputPoint::pressUpdate(const krPoint& point, bool pressed) {
  posUpdate(point);
  // Compares with the last queued state, not the last told one: with up told and a press still
  // waiting, a release is a change and is queued. Repeats of a state are dropped, so queued
  // entries alternate between down and up.
  const bool last = mPending.empty() ? mToldDown : mPending.back().down;
  if (pressed == last) return;
  // Two go at once because entries alternate: dropping a neighbouring pair keeps the front
  // opposite to mToldDown, where dropping one would tell the same state twice.
  if (mPending.size() >= kPendingLimit) mPending.erase(mPending.begin(), mPending.begin() + 2);
  mPending.push_back({pressed, point});
}

void krCInputPoint::frameEnd() {
  if (!mPending.empty()) {
    const Change told = mPending.front();
    mToldDown = told.down;
    mPending.erase(mPending.begin());
    // The pointer still where the last change was told: no move to tell.
    if (mPending.empty() && told.pos.x == mPos.x && told.pos.y == mPos.y) mMoved = false;
    return;
  }
  mMoved = false;
}

void krIInputManager::create() { install(new krCInputManager()); }

void krIInputManager::install(krIInputManager* manager) {
  if (g_input) {
    krReport("krIInputManager::create", "Already created krIInputManager.\n");
    Release(g_input);
    g_input = nullptr;
  }
  g_input = manager;
  g_input->initialise();
}

krIInputManager* krIInputManager::instanceGet() {
  if (!g_input) krReport("krIInputManager::instanceGet", "Not created.\n");
  return g_input;
}

krIInputManager* krIInputManager::instanceFind() { return g_input; }

void krIInputManager::destroy() {
  if (!g_input) {
    krReport("krIInputManager::destroy", "Not created.\n");
    return;
  }
  Release(g_input);
  g_input = nullptr;
}

krIInputManager::~krIInputManager() {
  for (krCInputPoint* point : mInputPoints) delete point;
}

void krIInputManager::initialise() {
  callbacksRegister();
  if (mMaxInputPoints < 1) krReport("krIInputManager::initialise", "mMaxInputPoints has not been set.\n");
  for (s32 i = 0; i < mMaxInputPoints; ++i) mInputPoints.push_back(new krCInputPoint(static_cast<u32>(i)));
}

krCInputPoint* krIInputManager::inputPointGet(s32 index) {
  // The size test matters while initialise runs: the callbacks are registered before the points
  // exist, so a lookup then gets null instead of a missing element.
  if (index < 0 || index >= mMaxInputPoints || static_cast<size_t>(index) >= mInputPoints.size()) return nullptr;
  return mInputPoints[static_cast<size_t>(index)];
}

void krIInputManager::update() {
  inputPointsProcess();
  typedCharsFlush();
}

void krIInputManager::fullScreenToggle() {
  if (krIDisplay* display = krIDisplay::instanceGet()) display->fullScreenToggle();
}

void krIInputManager::inputPointsProcess() {
  krPointerMessageData data;
  for (krCInputPoint* point : mInputPoints) {
    // A waiting press or release goes before a move, one a frame. frameEnd comes after the
    // dispatch because posGet and downGet read the front entry that it removes.
    if (point->downChangedGet()) {
      data = krPointerMessageData{point->posGet(), point->indexGet(), point->downGet(), nullptr};
      messageDispatch(point->downGet() ? krNIds::pointerDown : krNIds::pointerUp, &data);
      point->frameEnd();
    } else if (point->movedGet()) {
      // Touch points move only while pressed; a mouse moves without a button.
      if (pointerTypeGet() == kPointerMouse || point->downGet()) {
        data = krPointerMessageData{point->posGet(), point->indexGet(), point->downGet(), nullptr};
        messageDispatch(krNIds::pointerMove, &data);
      }
      point->frameEnd();
    }
  }
}

void krIInputManager::typedCharsFlush() {
  // A listener may type into the queue (a text field that echoes): take it first.
  std::vector<s32> characters;
  characters.swap(mTypedChars);
  // Characters added by a listener during this loop land in the emptied member and wait for the
  // next update.
  for (s32 character : characters) {
    krTypedCharMessageData data{character};
    messageDispatch(krNIds::typedChar, &data);
  }
}
