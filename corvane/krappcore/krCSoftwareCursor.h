// The game's own mouse pointer: an entity on top of the scene graph that
// follows the pointer (its moves, presses and releases), shows the default cursor animation, hides while the
// pointer is outside the window and switches the system pointer off while it
// is in use. Whether it is used is a class-wide switch, off until the game
// sets it from the player's options.
#pragma once

#include <map>

#include "krcore/krCUniqueId.h"
#include "krcore/krIMessageListenerComponent.h"

class krCAnimatingSpriteComponent;
class krCAnimationDataInstance;

class krCSoftwareCursor : public krIMessageListenerEntity {
 public:
  static constexpr s32 kDispatchRank = 2;

  // Only with a mouse. A second create reports and flags the old cursor for
  // destruction; the new one joins the display root.
  static void create();
  // The cursor, or null (none made, or destroyed with the scene graph).
  static krCSoftwareCursor* instanceGet() { return sInstance; }
  static void customCursorsEnabledSet(bool enabled);
  static bool customCursorsEnabledGet() { return sEnabled; }

  void cursorRefresh();
  krCAnimatingSpriteComponent* animationComponentGet() const { return mAnimation; }

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  ~krCSoftwareCursor() override;

 protected:
  krCSoftwareCursor();
  void activateDo() override;
  virtual void cursorsLoad();
  void cursorAnimationAdd(const krCUniqueId& cursor, const char* path);

 private:
  krCAnimatingSpriteComponent* mAnimation = nullptr;
  std::map<u32, krCAnimationDataInstance*> mCursorAnimations;
  bool mRegistered = false;

  static krCSoftwareCursor* sInstance;
  static bool sEnabled;
};
