/*
 * Keeps one cursor entity that follows pointer messages and swaps places with the system pointer.
 * create makes it and puts it under the display; activateDo then adds the sprite component, loads
 * the animations and applies the current switch through cursorRefresh. Pointer messages later move
 * it or change its visibility. sInstance and sEnabled are class-wide, so the switch can be set
 * before a cursor exists.
 */
#include "krappcore/krCSoftwareCursor.h"

#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIHardware.h"
#include "krappcore/krIInputManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"

krCSoftwareCursor* krCSoftwareCursor::sInstance = nullptr;
bool krCSoftwareCursor::sEnabled = false;

namespace {
constexpr u32 kDataFile = 0;
}

krCSoftwareCursor::krCSoftwareCursor() : krIMessageListenerEntity(krStr("CustomCursor"), kDispatchRank) {}

krCSoftwareCursor::~krCSoftwareCursor() {
  // Destroyed with the scene graph: the class-wide switch must not reach it later.
  if (sInstance == this) sInstance = nullptr;
}

void krCSoftwareCursor::create() {
  krIInputManager* input = krIInputManager::instanceGet();
  if (!input || input->pointerTypeGet() != krIInputManager::kPointerMouse) return;
  if (sInstance) {
    krReport("krCSoftwareCursor::create", "Already created krCSoftwareCursor.\n");
    // The old cursor may go later than this call. Its destructor clears sInstance only if that
    // still points to itself, so the new cursor stays registered.
    sInstance->destroy();
    sInstance = nullptr;
  }
  auto* cursor = new krCSoftwareCursor();
  // Set before the activation, because the cursorRefresh at the end of activateDo returns at once
  // while sInstance is null.
  sInstance = cursor;
  cursor->hierarchyActivate();
  if (krIDisplay* display = krIDisplay::instanceGet()) display->childAdd(cursor);
}

void krCSoftwareCursor::activateDo() {
  mAnimation = static_cast<krCAnimatingSpriteComponent*>(componentAdd(krNIds::krCAnimatingSpriteComponent));
  if (mAnimation) mAnimation->animatingSpriteCreate();
  cursorsLoad();
  cursorRefresh();
}

void krCSoftwareCursor::cursorsLoad() { cursorAnimationAdd(krNIds::CursorDefault, "cursors/software/default.xml"); }

void krCSoftwareCursor::cursorAnimationAdd(const krCUniqueId& cursor, const char* path) {
  // The first animation added for an id stays. A null one is stored too, so a failed lookup is not
  // tried again for that id.
  if (mCursorAnimations.count(cursor.valueGet())) return;
  krCAnimationDataInstance* animation = nullptr;
  if (krCAnimationDataManager* manager = krCAnimationDataManager::instanceGet())
    animation = manager->persistentAnimationDataGet(krCResourceName(krStr(path), kDataFile), 0);
  mCursorAnimations.emplace(cursor.valueGet(), animation);
}

void krCSoftwareCursor::customCursorsEnabledSet(bool enabled) {
  if (enabled == sEnabled) return;
  sEnabled = enabled;
  // Without a cursor only the flag changes; the next cursor picks it up when it is activated.
  if (sInstance) sInstance->cursorRefresh();
}

void krCSoftwareCursor::cursorRefresh() {
  if (!sInstance) return;
  // The system pointer is shown just when the switch is off, so the two pointers are not meant to
  // appear together.
  if (krIHardware* hardware = krIHardware::instanceGet()) hardware->systemCursorShow(!sEnabled);
  if (!mAnimation) return;
  if (sEnabled) {
    auto found = mCursorAnimations.find(krNIds::CursorDefault.valueGet());
    mAnimation->animationDataSet(found == mCursorAnimations.end() ? nullptr : found->second);
    mAnimation->matrixApply();
  } else {
    mAnimation->animationDataSet(nullptr);
  }
}

void krCSoftwareCursor::messagesRegister() {
  krIInputManager* input = krIInputManager::instanceGet();
  // Guards against registering twice. Without an input manager the flag stays false, so a later
  // call can still register.
  if (mRegistered || !input) return;
  input->listenerRegister(krNIds::pointerMove, this);
  input->listenerRegister(krNIds::pointerDown, this);
  input->listenerRegister(krNIds::pointerUp, this);
  input->listenerRegister(krNIds::enterClient, this);
  input->listenerRegister(krNIds::leaveClient, this);
  mRegistered = true;
}

void krCSoftwareCursor::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  if (krIInputManager* input = krIInputManager::instanceFind()) {
    input->listenerDeregister(krNIds::pointerMove, this);
    input->listenerDeregister(krNIds::pointerDown, this);
    input->listenerDeregister(krNIds::pointerUp, this);
    input->listenerDeregister(krNIds::enterClient, this);
    input->listenerDeregister(krNIds::leaveClient, this);
  }
}

bool krCSoftwareCursor::messageProcess(const krCUniqueId& type, void* payload) {
  // A press or release carries its place too: a move that came in the same
  // frame is told only as the press, and the cursor must stand where the
  // click was.
  if ((type == krNIds::pointerMove || type == krNIds::pointerDown || type == krNIds::pointerUp) && payload) {
    const auto& data = *static_cast<const krPointerMessageData*>(payload);
    krPoint local(0, 0);
    // The position is relative to the parent, whose scale and offset must be taken out of the
    // pointer's place. Without a parent or a conversion the cursor goes to the parent's origin.
    if (!parentGet() || !parentGet()->posWorldToLocal(data.pos, local)) local = krPoint(0, 0);
    posSet(local);
  } else if (type == krNIds::enterClient) {
    visibleSet(true);
  } else if (type == krNIds::leaveClient) {
    visibleSet(false);
  }
  return false;
}
