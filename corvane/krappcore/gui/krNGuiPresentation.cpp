/*
 * Thin helpers through which GUI elements show or load images, set or add text sprites and start
 * the screen fade. Each call looks its manager up afresh and keeps no state of its own, so the
 * calls have no fixed order.
 */
#include "krappcore/gui/krNGuiPresentation.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/render/krCBrush.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"

namespace krNGuiPresentation {

// Without a sprite the call returns before any brush is requested.
void spriteImageShow(krCSpriteComponent* sprite, const krStr& brushName, bool hitMap) {
  if (!sprite) return;
  if (krCBrushManager* brushes = krCBrushManager::instanceGet())
    sprite->brushSet(brushes->brushGet(krCResourceName(brushName, 0), hitMap));
}

void imagePreload(const krStr& brushName, bool hitMap) {
  // The returned brush is dropped at once, so only the cache can hold it for a later
  // spriteImageShow.
  if (krCBrushManager* brushes = krCBrushManager::instanceGet()) brushes->brushGet(krCResourceName(brushName, 0), hitMap);
}

s32 spriteImageHeightGet(const krCSpriteComponent* sprite) {
  if (!sprite) return 0;
  const std::shared_ptr<krCBrush> brush = sprite->brushGet();
  return brush ? brush->heightGet() : 0;
}

bool textSpriteExists(const krCEntity* entity) {
  return entity && entity->componentGet(krNIds::krCTextSpriteComponent) != nullptr;
}

void textSet(krCEntity* entity, const krStr& text) { krCTextSpriteComponent::textSet(entity, text); }

void textSpriteAdd(krCEntity* entity, const krCVariableTable& table) {
  krCComponentFactory* factory = krCComponentFactory::instanceGet();
  // The factory is asked first, so that where the text sprite type is not registered the entity
  // simply gets no label.
  if (!entity || !factory || !factory->componentTypeExists(krNIds::krCTextSpriteComponent)) return;
  // The entity hands the table only to the components it had when its
  // settings step began: the label is given it here.
  if (krIComponent* label = entity->componentAdd(krNIds::krCTextSpriteComponent)) label->initialiseFromVariableTable(table);
}

void screenFadeIn(s32 durationMs) {
  // The fade starts from the current alpha, so a screen that is already clear stays clear.
  if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeIn(durationMs);
}

}  // namespace krNGuiPresentation
