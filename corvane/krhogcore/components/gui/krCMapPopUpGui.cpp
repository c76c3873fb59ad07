#include "krhogcore/components/gui/krCMapPopUpGui.h"

#include <algorithm>

#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krINode.h"
#include "krhogcore/src/krCHogMapLevel.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
constexpr s32 kFadeMs = 500;
constexpr char kDestinationText[] = "ScenePopupDestintationText";
constexpr char kRoundScoreText[] = "ScenePopupRoundScore";
constexpr char kTrashText[] = "ScenePopupTrashText";
constexpr char kLostFoundText[] = "ScenePopupLostFoundText";
constexpr char kPerfectText[] = "ScenePopupPerfectText";
constexpr char kDescriptionText[] = "ScenePopupDescriptionText";
constexpr char kGoButton[] = "ScenePopupGoButton";
constexpr char kBackButton[] = "ScenePopupBackButton";

// The first place where the id stands as a whole saved field: at the start
// or after a field or block opening, and ended by the field separator. The
// same digits inside another number (a count, another component's id) are
// not the counter's block.
size_t WholeFieldFind(const krStr& text, const krStr& field) {
  for (size_t at = text.find(field); at != krStr::npos; at = text.find(field, at + 1)) {
    const bool starts = at == 0 || text[at - 1] == ',' || text[at - 1] == '{';
    const size_t end = at + field.size();
    if (starts && end < text.size() && text[end] == ',') return at;
  }
  return krStr::npos;
}
}  // namespace

krCMapPopUpGui::~krCMapPopUpGui() = default;

// A state without the counter's block (a level saved without a bonus
// counter) writes nothing, rather than numbers read from wherever the
// search ended.
void krCMapPopUpGui::levelDataGet(const krStr& level, s32& bonusFound, s32& bonusTotal, s32& silhouetteFound,
                                  s32& silhouetteTotal) {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  krStr text = user ? user->strGet(krNText::LevDat + level) : krStr();
  if (text.empty()) return;
  const size_t block = WholeFieldFind(text, krStr::u32ToStr(krNIds::krCBonusEntityCountComponent.valueGet()));
  if (block == krStr::npos) return;
  text.erase(0, block);
  // Within what a level can hold, as the level itself reads them (and tells
  // a value outside when it is next shown): totals not below 0, counts found
  // between 0 and their total.
  krINode::strLoad(text);
  const s32 found = krINode::s32Load(text);
  bonusTotal = std::max(0, krINode::s32Load(text));
  bonusFound = std::clamp(found, 0, bonusTotal);
  const s32 silhouettes = krINode::s32Load(text);
  silhouetteTotal = std::max(0, krINode::s32Load(text));
  silhouetteFound = std::clamp(silhouettes, 0, silhouetteTotal);
}

// Missing elements are left out; an element without a text sprite is
// reported by the text sprite itself. A scene with nothing of a kind to find
// shows no count of it, and one with nothing at all to find no praise for
// finding it all. The game's end has nothing to play again: its pop-up
// offers only its way back, where the pair's middle is, and says what the
// end is in the place of the counts.
void krCMapPopUpGui::sceneInfoSet(const krStr& scene) {
  mSceneName = scene;
  mEndsTheGame = krIHogLevel::levelEndsTheGame(scene);
  krCEntity* root = entityGet();
  if (krCEntity* name = root->entityFind(krStr(kDestinationText)))
    krCTextSpriteComponent::textSet(name, krCLocalisedStrings::localisedStringGet(scene));
  if (krCEntity* score = root->entityFind(krStr(kRoundScoreText))) krCTextSpriteComponent::textSet(score, krStr());
  levelDataGet(scene, mBonusFound, mBonusTotal, mSilhouetteFound, mSilhouetteTotal);
  countsTextSet(kTrashText, "trashInfo", mBonusFound, mBonusTotal);
  countsTextSet(kLostFoundText, "lostFoundInfo", mSilhouetteFound, mSilhouetteTotal);
  const bool anythingToFind = mBonusTotal > 0 || mSilhouetteTotal > 0;
  if (krCEntity* perfect = root->entityFind(krStr(kPerfectText)))
    krCTextSpriteComponent::textSet(perfect, anythingToFind && krCHogMapLevel::medalGet(scene) == "gold"
                                                 ? krCLocalisedStrings::localisedStringGet(krStr("perfect"))
                                                 : krStr());
  if (krCEntity* description = root->entityFind(krStr(kDescriptionText)))
    krCTextSpriteComponent::textSet(
        description, mEndsTheGame ? krCLocalisedStrings::localisedStringGet(scene + "Desc") : krStr());
  if (mEndsTheGame) {
    krCEntity* go = root->entityFind(krStr(kGoButton));
    krCEntity* back = root->entityFind(krStr(kBackButton));
    if (go && back) back->posSet(krPoint((go->posGet().x + back->posGet().x) / 2, back->posGet().y));
    if (go) go->visibleSet(false);
  }
}

// The spacing between the parts comes from the localised texts; a kind the
// scene holds none of leaves the line empty.
void krCMapPopUpGui::countsTextSet(const char* element, const char* key, s32 found, s32 total) {
  krCEntity* target = entityGet()->entityFind(krStr(element));
  if (!target) return;
  if (total <= 0) {
    krCTextSpriteComponent::textSet(target, krStr());
    return;
  }
  krStr text = krCLocalisedStrings::localisedStringGet(krStr(key));
  text += krStr::s32ToStr(found);
  text += krCLocalisedStrings::localisedStringGet(krStr("numOfNum"));
  text += krStr::s32ToStr(total);
  krCTextSpriteComponent::textSet(target, text);
}

bool krCMapPopUpGui::onButtonClicked(krCButtonComponent* button) {
  if (!button || !button->entityGet() || button->entityGet()->nameGet() != kGoButton) return false;
  if (mEndsTheGame) return false;
  if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeOut(kFadeMs);
  krIHogLevel::sceneSet(mSceneName);
  return true;
}
