// Debug-menu items. The menu that drives them supplies its flags, a text
// drawer, its metrics and an add-item operation.
#pragma once

#include "vkt/vkt_types.h"

// Declares the menu interface and the items that work with it. Items and menu share the menu's
// flag word: HandleKey consumes bits from it, and Request raises one in it for the menu. An item
// keeps a plain pointer to its menu and does not own it, so the menu must outlive the item's use
// of it.
class CKvMenuItem;

class CKvMenu {
 public:
  virtual ~CKvMenu() = default;
  virtual void DrawText(const char* text, s32 x, s32 y, s32 colour) = 0;
  virtual void AddItem(CKvMenuItem* item, s32 position) = 0;  // -1 appends
  u32 flags = 0;
  s32 lineWidth = 0;
  s32 charWidth = 8;
};

constexpr u32 kKvMenuRequest = 0x400;

class CKvMenuItem {
 public:
  CKvMenuItem(const char* label, void* user, CKvMenu* menu);
  virtual ~CKvMenuItem() = default;
  virtual void HandleKey(s32 event);
  virtual void Draw(s32 x, s32 y);
  virtual void Select() { mFlags |= 1; }
  virtual void Deselect() { mFlags &= ~1u; }
  virtual void Activate() {}
  virtual void Request();
  virtual void Slot7() { Activate(); }
  virtual void Slot8() {}
  virtual void Slot9() {}

  const char* Label() const { return mLabel; }
  bool Selected() const { return mFlags & 1; }
  s32 Style() const { return mStyle; }

 protected:
  s32 DrawLabel(s32 x, s32 y);  // returns the colour used
  char mLabel[32];
  s32 mStyle = 0;
  void* mUser;
  u32 mFlags = 0;
  CKvMenu* mMenu;
  s32 mLineWidth = 0;
  s32 mCharWidth = 8;
};

class CKvMenuItemString : public CKvMenuItem {
 public:
  CKvMenuItemString(const char* label, const char* value, void* user, CKvMenu* menu);
  ~CKvMenuItemString() override = default;
  void Draw(s32 x, s32 y) override;

 private:
  // Not copied: the text must stay valid as long as the item is drawn, and a change to it shows at
  // the next draw.
  const char* mValue;
};
