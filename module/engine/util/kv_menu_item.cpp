/*
 * Draws debug-menu items and turns flag bits set in the menu into calls on the item. The menu's
 * widths are copied at construction, so later changes to them do not reach existing items.
 */
#include "engine/util/kv_menu_item.h"

#include <cstring>

CKvMenuItem::CKvMenuItem(const char* label, void* user, CKvMenu* menu) : mUser(user), mMenu(menu) {
  // Labels longer than 31 characters are cut.
  std::strncpy(mLabel, label ? label : "", sizeof mLabel - 1);
  mLabel[sizeof mLabel - 1] = 0;
  if (menu) {
    mLineWidth = menu->lineWidth;
    mCharWidth = menu->charWidth;
  }
}

void CKvMenuItem::Request() {
  if (mMenu) mMenu->flags |= kKvMenuRequest;
}

void CKvMenuItem::HandleKey(s32 event) {
  if (event != 1 || !mMenu) return;
  u32& flags = mMenu->flags;
  // Bit 0x08 wins over 0x04, which then stays set for a later event. Each bit is cleared before
  // its call, so a handler may raise it again.
  if (flags & 0x08) {
    flags &= ~0x08u;
    Activate();
  } else if (flags & 0x04) {
    flags &= ~0x04u;
    Request();
  }
  if (flags & 0x10) {
    flags &= ~0x10u;
    Slot7();
  }
  if (flags & 0x80) {
    flags &= ~0x80u;
    Slot8();
  }
  if (flags & 0x100) {
    flags &= ~0x100u;
    Slot9();
  }
}

s32 CKvMenuItem::DrawLabel(s32 x, s32 y) {
  s32 colour = Selected() ? 6 : mStyle;
  if (!mMenu) return colour;
  char text[sizeof mLabel + 2];
  std::strcpy(text, mLabel);
  s32 length = static_cast<s32>(std::strlen(mLabel));
  if (x + 8 * length > mLineWidth) {
    // With a line width of 160 and x at 0, a 31-character label needs 248, so 160 / 8 - 2 = 18
    // characters and two dots remain.
    s32 keep = mLineWidth / 8 - 2;
    if (keep < 0) keep = 0;
    if (keep < length) text[keep] = 0;
    std::strcat(text, "..");
  }
  mMenu->DrawText(text, x, y, colour);
  return colour;
}

void CKvMenuItem::Draw(s32 x, s32 y) { DrawLabel(x, y); }

CKvMenuItemString::CKvMenuItemString(const char* label, const char* value, void* user, CKvMenu* menu)
    : CKvMenuItem(label, user, menu), mValue(value ? value : "") {
  mStyle = 4;
}

void CKvMenuItemString::Draw(s32 x, s32 y) {
  DrawLabel(x, y);
  if (!mMenu) return;
  char shown[24];
  // Up to 22 characters fit whole; longer values show 20 and two dots.
  if (std::strlen(mValue) > 22) {
    std::memcpy(shown, mValue, 20);
    std::strcpy(shown + 20, "..");
  } else {
    std::strcpy(shown, mValue);
  }
  s32 length = static_cast<s32>(std::strlen(shown));
  // Right-aligned: width 160, character width 8 and five characters start at x + 120.
  mMenu->DrawText(shown, x + mLineWidth - mCharWidth * length, y, mStyle);
}
