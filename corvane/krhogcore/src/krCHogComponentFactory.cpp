/*
 * Puts the game's component factory in the place of any earlier one and gives it its creators,
 * each line pairing a type id with the function that makes that type. Installing comes after the
 * old factory is gone, and registering takes the framework's types before the game's. Only the
 * creators are handed over, so no screen or component is built here. krCHogCoreMain calls create()
 * before it creates the entity and collection effect factories.
 */
#include "krhogcore/src/krCHogComponentFactory.h"

#include "krcore/debug/krDebugReport.h"
#include "krappcore/gui/krCRollOverGui.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCBonusEntityCountComponent.h"
#include "krhogcore/components/krCCollectionEffectComponents.h"
#include "krhogcore/components/krCDraggableKeyComponent.h"
#include "krhogcore/components/krCGhostSpriteComponent.h"
#include "krhogcore/components/krCInstantInventoryMiniGameLogicComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCLevelCompleteCheckerComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCNavigateComponent.h"
#include "krhogcore/components/krCSubSceneExitComponent.h"
#include "krhogcore/components/krCSubSceneNavigateComponent.h"
#include "krhogcore/components/krCSubSceneViewComponent.h"
#include "krhogcore/components/krCTappableCollectableComponent.h"
#include "krhogcore/components/gui/krCConversationGui.h"
#include "krhogcore/components/gui/krCDropOffPickListEntryGui.h"
#include "krhogcore/components/gui/krCEndMenuGui.h"
#include "krhogcore/components/gui/krCGameGui.h"
#include "krhogcore/components/gui/krCHighScoresGui.h"
#include "krhogcore/components/gui/krCInGameCheatMenu.h"
#include "krhogcore/components/gui/krCMainMenuGui.h"
#include "krhogcore/components/gui/krCMapGui.h"
#include "krhogcore/components/gui/krCMapPopUpGui.h"
#include "krhogcore/components/gui/krCOptionsGui.h"
#include "krhogcore/components/gui/krCPickListGui.h"
#include "krhogcore/components/gui/krCPlayerScreensGui.h"
#include "krhogcore/components/gui/krCRoundCongratulationsGui.h"
#include "krhogcore/components/gui/krCRoundScoreGui.h"
#include "krhogcore/components/gui/krCSilhouettePickListEntryGui.h"
#include "krhogcore/components/gui/krCSingleItemPickListEntryGui.h"
#include "krhogcore/components/krCTaskComponent.h"
#include "krhogcore/components/krCTutorialComponent.h"
#include "krhogcore/components/minigames/krCFlipsawMinigameComponent.h"
#include "krhogcore/components/minigames/krCJigsawMinigameComponent.h"
#include "krhogcore/components/minigames/krCJoinTheDotsMinigameComponent.h"
#include "krhogcore/components/minigames/krCPairsMinigameComponent.h"
#include "krhogcore/components/minigames/krCRotateMinigameComponent.h"
#include "krhogcore/components/minigames/krCSlidasquareMinigameComponent.h"
#include "krhogcore/components/minigames/krCSpotTheDiffMinigameComponent.h"
#include "krhogcore/src/krCHogLevelLoaderComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krPickableMarkers.h"

// A second call is allowed: it reports, drops the factory the first call installed and puts a new
// one in its place. Creators added to the old factory from outside this class are not carried
// over, so whoever added them has to do so again.
void krCHogComponentFactory::create() {
  // Finding a factory is reported but does not end the call; the code goes on to install the new
  // one below.
  if (instanceExists()) {
    krReport("krCHogComponentFactory::create", "Already created krCHogComponentFactory.\n");
    krCComponentFactory::destroy();
  }
  // The constructor is protected, so the object has to be made inside the class. It must be
  // complete before the creators are registered: a virtual call from the base constructor would
  // reach the base version and leave the game's types out.
  install(new krCHogComponentFactory());
}

// The framework's types first, so a game type of the same name never shadows
// one (the first creator of a type stays). Then the game's, in the order of
// its screens, mini-games and level components; each class joins this list
// where it stands in that order as it is written.
void krCHogComponentFactory::componentCreatorsRegister() {
  // The class name in front is needed: without it this override would call itself without end.
  krCComponentFactory::componentCreatorsRegister();

  // Screens.
  creatorRegister(krNIds::krCChoosePlayerGui, &krCChoosePlayerGui::create);
  creatorRegister(krNIds::krCDropOffPickListEntryGui, &krCDropOffPickListEntryGui::create);
  creatorRegister(krNIds::krCGameGui, &krCGameGui::create);
  creatorRegister(krNIds::krCHighScoresGui, &krCHighScoresGui::create);
  creatorRegister(krNIds::krCMainMenuGui, &krCMainMenuGui::create);
  // No header included above bears this class's name; it comes in through one of the others, so
  // check for such classes before removing an include that looks unused.
  creatorRegister(krNIds::krCNewPlayerGui, &krCNewPlayerGui::create);
  creatorRegister(krNIds::krCOptionsGui, &krCOptionsGui::create);
  creatorRegister(krNIds::krCPauseMenuGui, &krCPauseMenuGui::create);
  // Two forms serve the same purpose: &Class::create names a function the class itself supplies,
  // while creatorOf takes the class as a template argument. Neither is called here, only passed
  // on.
  creatorRegister(krNIds::krCPickListGui, creatorOf<krCPickListGui>);
  creatorRegister(krNIds::krCPlayerSlotGui, &krCPlayerSlotGui::create);
  creatorRegister(krNIds::krCSilhouettePickListEntryGui, &krCSilhouettePickListEntryGui::create);
  creatorRegister(krNIds::krCSingleItemPickListEntryGui, &krCSingleItemPickListEntryGui::create);
  creatorRegister(krNIds::krCRoundScoreGui, &krCRoundScoreGui::create);
  creatorRegister(krNIds::krCMapGui, &krCMapGui::create);
  creatorRegister(krNIds::krCMapPopUpGui, &krCMapPopUpGui::create);
  // This id and the one before differ by two letters. Nothing in a line checks that its id and
  // class belong together, so compare both when copying one.
  creatorRegister(krNIds::krCMapPopUpFVGui, &krCMapPopUpFVGui::create);
  creatorRegister(krNIds::krCRoundCongratulationsGui, &krCRoundCongratulationsGui::create);
  creatorRegister(krNIds::krCConversationGui, &krCConversationGui::create);
  creatorRegister(krNIds::krCTutorialGui, creatorOf<krCTutorialGui>);
  creatorRegister(krNIds::krCEndMenuGui, &krCEndMenuGui::create);
  creatorRegister(krNIds::krCInGameCheatMenu, &krCInGameCheatMenu::create);
  creatorRegister(krNIds::krCRollOverSubSceneGui, creatorOf<krCRollOverSubSceneGui>);

  // Mini-games.
  creatorRegister(krNIds::krCFlipsawMinigameComponent, creatorOf<krCFlipsawMinigameComponent>);
  // The seven puzzle classes in this group are the same seven that krNMinigameTypes::typesGet
  // lists. A new puzzle needs a line in both: this one lets it be created, the other lets its
  // pieces be found in a level.
  creatorRegister(krNIds::krCJigsawMinigameComponent, creatorOf<krCJigsawMinigameComponent>);
  creatorRegister(krNIds::krCJoinTheDotsMinigameComponent, creatorOf<krCJoinTheDotsMinigameComponent>);
  creatorRegister(krNIds::krCPairsMinigameComponent, creatorOf<krCPairsMinigameComponent>);
  creatorRegister(krNIds::krCRotateMinigameComponent, creatorOf<krCRotateMinigameComponent>);
  creatorRegister(krNIds::krCSpotTheDiffMinigameComponent, creatorOf<krCSpotTheDiffMinigameComponent>);
  creatorRegister(krNIds::krCSlidasquareMinigameComponent, creatorOf<krCSlidasquareMinigameComponent>);
  // Not in the typesGet list, so a search of a level by that list does not look for this class.
  creatorRegister(krNIds::krCInstantInventoryMiniGameLogicComponent, creatorOf<krCInstantInventoryMiniGameLogicComponent>);

  // Level components.
  creatorRegister(krNIds::krCAnimCollectionEffectComponent, creatorOf<krCAnimCollectionEffectComponent>);
  creatorRegister(krNIds::krCBonusComponent, creatorOf<krCBonusComponent>);
  creatorRegister(krNIds::krCBonusListComponent, creatorOf<krCBonusListComponent>);
  creatorRegister(krNIds::krCBonusSilhouetteComponent, creatorOf<krCBonusSilhouetteComponent>);
  // The id must stay paired with this very class: autoTestLocksAndKeysForce fetches the component
  // by its id and casts it with static_cast, which checks nothing at run time. The same holds for
  // krCLockComponent below and krCChoosePlayerGui above.
  creatorRegister(krNIds::krCDraggableKeyComponent, &krCDraggableKeyComponent::create);
  creatorRegister(krNIds::krCFadeCollectionEffectComponent, creatorOf<krCFadeCollectionEffectComponent>);
  creatorRegister(krNIds::krCHiddenPickableComponent, creatorOf<krCHiddenPickableComponent>);
  creatorRegister(krNIds::krCHogLevelLoaderComponent, creatorOf<krCHogLevelLoaderComponent>);
  creatorRegister(krNIds::krCHotComponent, creatorOf<krCHotComponent>);
  // The checker knows a puzzle piece by its entity's name, which reaches it as the text of a
  // message, so it needs no tie to the puzzle classes registered above.
  creatorRegister(krNIds::krCLevelCompleteCheckerComponent, creatorOf<krCLevelCompleteCheckerComponent>);
  creatorRegister(krNIds::krCLockComponent, &krCLockComponent::create);
  creatorRegister(krNIds::krCParticleCollectionEffectComponent, creatorOf<krCParticleCollectionEffectComponent>);
  creatorRegister(krNIds::krCNameComponent, creatorOf<krCNameComponent>);
  creatorRegister(krNIds::krCPickListTrailCollectionEffectComponent, creatorOf<krCPickListTrailCollectionEffectComponent>);
  creatorRegister(krNIds::krCScoreTrailCollectionEffectComponent, creatorOf<krCScoreTrailCollectionEffectComponent>);
  creatorRegister(krNIds::krCSpinningCollectionEffectComponent, creatorOf<krCSpinningCollectionEffectComponent>);
  // Each id stands once in this function, so the order among the game's own lines does not decide
  // which creator wins; only an id the framework has already registered would keep its earlier
  // creator.
  creatorRegister(krNIds::krCRandomPickableComponent, creatorOf<krCRandomPickableComponent>);
  creatorRegister(krNIds::krCRequiredPickableComponent, creatorOf<krCRequiredPickableComponent>);
  creatorRegister(krNIds::krCSubSceneComponent, &krCSubSceneComponent::create);
  creatorRegister(krNIds::krCSubSceneExitComponent, &krCSubSceneExitComponent::create);
  creatorRegister(krNIds::krCSubSceneNavigateComponent, &krCSubSceneNavigateComponent::create);
  creatorRegister(krNIds::krCSubSceneViewComponent, creatorOf<krCSubSceneViewComponent>);
  creatorRegister(krNIds::krCTappableCollectableComponent, &krCTappableCollectableComponent::create);
  creatorRegister(krNIds::krCTaskComponent, creatorOf<krCTaskComponent>);
  creatorRegister(krNIds::krCBonusEntityCountComponent, creatorOf<krCBonusEntityCountComponent>);
  creatorRegister(krNIds::krCNavigateComponent, &krCNavigateComponent::create);
  creatorRegister(krNIds::krCGhostSpriteComponent, creatorOf<krCGhostSpriteComponent>);
  creatorRegister(krNIds::krCTutorialComponent, &krCTutorialComponent::create);
  // A further component needs its id in krNIds, its header included above and a line in this
  // function. Without the line the code still compiles, and this function gives the factory no
  // creator for it.
  creatorRegister(krNIds::krCTutorialSequencerComponent, &krCTutorialSequencerComponent::create);
}
