// What the GUI elements need of images, text sprites and the screen fade,
// kept in one place: the brush manager, the text sprite component and the
// screen fade, each reached through its instance (absent ones are reported
// there and the call does nothing).
#pragma once

#include "krcore/krStr.h"

class krCEntity;
class krCSpriteComponent;
class krCVariableTable;

namespace krNGuiPresentation {

// Puts the brush of that data-file name on the sprite (with its hit map when
// asked); the sprite takes the brush's size.
void spriteImageShow(krCSpriteComponent* sprite, const krStr& brushName, bool hitMap);
// Loads the brush (with its hit map when asked) into the brush cache without
// showing it.
void imagePreload(const krStr& brushName, bool hitMap);
// The height of the sprite's brush; 0 without a sprite or a brush.
s32 spriteImageHeightGet(const krCSpriteComponent* sprite);

// Whether the entity holds a text sprite component.
bool textSpriteExists(const krCEntity* entity);
// Sets the text of the entity's text sprite (nothing without one).
void textSet(krCEntity* entity, const krStr& text);
// Adds a text sprite to the entity and sets it up from the table (a button's
// label, whose keys stand in the button's own element).
void textSpriteAdd(krCEntity* entity, const krCVariableTable& table);

// Fades the whole screen in from black over that many milliseconds.
void screenFadeIn(s32 durationMs);

}  // namespace krNGuiPresentation
