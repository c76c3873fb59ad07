#include "krhogcore/components/gui/krCMapPopUpGui.h"

#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krINode.h"

// The counter's block begins with its type identifier in decimal; a state
// without it (a level saved without a bonus counter) writes nothing, rather
// than numbers read from wherever the search ended.
void krCMapPopUpGui::levelDataGet(const krStr& level, s32& bonusFound, s32& bonusTotal, s32& silhouetteFound,
                                  s32& silhouetteTotal) {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  krStr text = user ? user->strGet(krNText::LevDat + level) : krStr();
  if (text.empty()) return;
  const size_t block = text.find(krStr::u32ToStr(krNIds::krCBonusEntityCountComponent.valueGet()));
  if (block == krStr::npos) return;
  text.erase(0, block);
  krINode::strLoad(text);
  bonusFound = krINode::s32Load(text);
  bonusTotal = krINode::s32Load(text);
  silhouetteFound = krINode::s32Load(text);
  silhouetteTotal = krINode::s32Load(text);
}
