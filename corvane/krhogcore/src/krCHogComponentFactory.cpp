#include "krhogcore/src/krCHogComponentFactory.h"

#include "krcore/debug/krDebugReport.h"
#include "krappcore/gui/krCRollOverGui.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCBonusEntityCountComponent.h"
#include "krhogcore/components/krCGhostSpriteComponent.h"
#include "krhogcore/components/krCLevelCompleteCheckerComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCTappableCollectableComponent.h"
#include "krhogcore/components/gui/krCEndMenuGui.h"
#include "krhogcore/components/gui/krCHighScoresGui.h"
#include "krhogcore/components/gui/krCMainMenuGui.h"
#include "krhogcore/components/gui/krCOptionsGui.h"
#include "krhogcore/components/gui/krCPlayerScreensGui.h"
#include "krhogcore/src/krCHogLevelLoaderComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krPickableMarkers.h"

void krCHogComponentFactory::create() {
  if (instanceExists()) {
    krReport("krCHogComponentFactory::create", "Already created krCHogComponentFactory.\n");
    krCComponentFactory::destroy();
  }
  install(new krCHogComponentFactory());
}

// The framework's types first, so a game type of the same name never shadows
// one (the first creator of a type stays). Then the game's, in the order of
// its screens, mini-games and level components; each class joins this list
// where it stands in that order as it is written.
void krCHogComponentFactory::componentCreatorsRegister() {
  krCComponentFactory::componentCreatorsRegister();

  // Screens.
  creatorRegister(krNIds::krCChoosePlayerGui, &krCChoosePlayerGui::create);
  creatorRegister(krNIds::krCHighScoresGui, &krCHighScoresGui::create);
  creatorRegister(krNIds::krCMainMenuGui, &krCMainMenuGui::create);
  creatorRegister(krNIds::krCNewPlayerGui, &krCNewPlayerGui::create);
  creatorRegister(krNIds::krCOptionsGui, &krCOptionsGui::create);
  creatorRegister(krNIds::krCPauseMenuGui, &krCPauseMenuGui::create);
  creatorRegister(krNIds::krCPlayerSlotGui, &krCPlayerSlotGui::create);
  creatorRegister(krNIds::krCEndMenuGui, &krCEndMenuGui::create);
  creatorRegister(krNIds::krCRollOverSubSceneGui, creatorOf<krCRollOverSubSceneGui>);

  // Level components.
  creatorRegister(krNIds::krCBonusComponent, creatorOf<krCBonusComponent>);
  creatorRegister(krNIds::krCBonusListComponent, creatorOf<krCBonusListComponent>);
  creatorRegister(krNIds::krCBonusSilhouetteComponent, creatorOf<krCBonusSilhouetteComponent>);
  creatorRegister(krNIds::krCHiddenPickableComponent, creatorOf<krCHiddenPickableComponent>);
  creatorRegister(krNIds::krCHogLevelLoaderComponent, creatorOf<krCHogLevelLoaderComponent>);
  creatorRegister(krNIds::krCHotComponent, creatorOf<krCHotComponent>);
  creatorRegister(krNIds::krCLevelCompleteCheckerComponent, creatorOf<krCLevelCompleteCheckerComponent>);
  creatorRegister(krNIds::krCNameComponent, creatorOf<krCNameComponent>);
  creatorRegister(krNIds::krCRandomPickableComponent, creatorOf<krCRandomPickableComponent>);
  creatorRegister(krNIds::krCRequiredPickableComponent, creatorOf<krCRequiredPickableComponent>);
  creatorRegister(krNIds::krCSubSceneComponent, creatorOf<krCSubSceneComponent>);
  creatorRegister(krNIds::krCTappableCollectableComponent, &krCTappableCollectableComponent::create);
  creatorRegister(krNIds::krCBonusEntityCountComponent, creatorOf<krCBonusEntityCountComponent>);
  creatorRegister(krNIds::krCGhostSpriteComponent, creatorOf<krCGhostSpriteComponent>);
}
