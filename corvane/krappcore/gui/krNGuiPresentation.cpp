#include "krappcore/gui/krNGuiPresentation.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"

namespace krNGuiPresentation {

void spriteImageShow(krCSpriteComponent*, const krStr&, bool) {}

void imagePreload(const krStr&, bool) {}

s32 spriteImageHeightGet(const krCSpriteComponent* sprite) { return sprite ? sprite->heightGet() : 0; }

bool textSpriteExists(const krCEntity* entity) {
  return entity && entity->componentGet(krNIds::krCTextSpriteComponent) != nullptr;
}

void textSet(krCEntity*, const krStr&) {}

void textSpriteAdd(krCEntity* entity, const krCVariableTable& table) {
  krCComponentFactory* factory = krCComponentFactory::instanceGet();
  if (!entity || !factory || !factory->componentTypeExists(krNIds::krCTextSpriteComponent)) return;
  // The entity hands the table only to the components it had when its
  // settings step began: the label is given it here.
  if (krIComponent* label = entity->componentAdd(krNIds::krCTextSpriteComponent)) label->initialiseFromVariableTable(table);
}

void screenFadeIn(s32) {}

}  // namespace krNGuiPresentation
