// Every process-wide identifier and fixed text of the framework and the game,
// written once. X(variable, "name") for identifiers, X(variable, "text") for
// texts. Expanded by krFrameworkConstants.h/.cpp; nothing else lists them.
#pragma once

// Component types registered by the framework's component factory.
#define KR_FRAMEWORK_COMPONENT_TYPES(X)                                \
  X(krCAnimatingSpriteComponent, "krCAnimatingSpriteComponent")         \
  X(krCArcLineTrailComponent, "krCArcLineTrailComponent")               \
  X(krCButtonComponent, "krCButtonComponent")                           \
  X(krCButtonDelayComponent, "krCButtonDelayComponent")                 \
  X(krCCheckBoxComponent, "krCCheckBoxComponent")                       \
  X(krCCheckBoxGroupComponent, "krCCheckBoxGroupComponent")             \
  X(krCCommodityButtonComponent, "krCCommodityButtonComponent")         \
  X(krCConfirmBoxGui, "krCConfirmBoxGui")                               \
  X(krCDragDropComponent, "krCDragDropComponent")                       \
  X(krCHookedLineTrailComponent, "krCHookedLineTrailComponent")         \
  X(krCMessageBoxGui, "krCMessageBoxGui")                               \
  X(krCModalGuiComponent, "krCModalGuiComponent")                       \
  X(krCNotificationsGui, "krCNotificationsGui")                         \
  X(krCParticleEmitterComponent, "krCParticleEmitterComponent")         \
  X(krCRevealingTextSpriteComponent, "krCRevealingTextSpriteComponent") \
  X(krCRollOverGui, "krCRollOverGui")                                   \
  X(krCScreenFadeComponent, "krCScreenFadeComponent")                   \
  X(krCSliderComponent, "krCSliderComponent")                           \
  X(krCSplashScreenGui, "krCSplashScreenGui")                           \
  X(krCSpriteComponent, "krCSpriteComponent")                           \
  X(krCStraightLineTrailComponent, "krCStraightLineTrailComponent")     \
  X(krCTextEntryComponent, "krCTextEntryComponent")                     \
  X(krCTextSpriteComponent, "krCTextSpriteComponent")

// Component types added by the hidden-object component factory.
#define KR_HOG_COMPONENT_TYPES(X)                                                         \
  X(krCAnimCollectionEffectComponent, "krCAnimCollectionEffectComponent")                  \
  X(krCBonusComponent, "krCBonusComponent")                                                \
  X(krCBonusEntityCountComponent, "krCBonusEntityCountComponent")                          \
  X(krCBonusListComponent, "krCBonusListComponent")                                        \
  X(krCBonusSilhouetteComponent, "krCBonusSilhouetteComponent")                            \
  X(krCChoosePlayerGui, "krCChoosePlayerGui")                                              \
  X(krCConversationGui, "krCConversationGui")                                              \
  X(krCDraggableKeyComponent, "krCDraggableKeyComponent")                                  \
  X(krCDropOffPickListEntryGui, "krCDropOffPickListEntryGui")                              \
  X(krCEndMenuGui, "krCEndMenuGui")                                                        \
  X(krCFadeCollectionEffectComponent, "krCFadeCollectionEffectComponent")                  \
  X(krCFlipsawMinigameComponent, "krCFlipsawMinigameComponent")                            \
  X(krCGameGui, "krCGameGui")                                                              \
  X(krCGhostSpriteComponent, "krCGhostSpriteComponent")                                    \
  X(krCHiddenPickableComponent, "krCHiddenPickableComponent")                              \
  X(krCHighScoresGui, "krCHighScoresGui")                                                  \
  X(krCHogLevelLoaderComponent, "krCHogLevelLoaderComponent")                              \
  X(krCHotComponent, "krCHotComponent")                                                    \
  X(krCInGameCheatMenu, "krCInGameCheatMenu")                                              \
  X(krCInstantInventoryMiniGameLogicComponent, "krCInstantInventoryMiniGameLogicComponent") \
  X(krCJigsawMinigameComponent, "krCJigsawMinigameComponent")                              \
  X(krCJoinTheDotsMinigameComponent, "krCJoinTheDotsMinigameComponent")                    \
  X(krCLevelCompleteCheckerComponent, "krCLevelCompleteCheckerComponent")                  \
  X(krCLockComponent, "krCLockComponent")                                                  \
  X(krCMainMenuGui, "krCMainMenuGui")                                                      \
  X(krCMapGui, "krCMapGui")                                                                \
  X(krCMapPopUpFVGui, "krCMapPopUpFVGui")                                                  \
  X(krCMapPopUpGui, "krCMapPopUpGui")                                                      \
  X(krCNameComponent, "krCNameComponent")                                                  \
  X(krCNavigateComponent, "krCNavigateComponent")                                          \
  X(krCNewPlayerGui, "krCNewPlayerGui")                                                    \
  X(krCOptionsGui, "krCOptionsGui")                                                        \
  X(krCPairsMinigameComponent, "krCPairsMinigameComponent")                                \
  X(krCParticleCollectionEffectComponent, "krCParticleCollectionEffectComponent")          \
  X(krCPauseMenuGui, "krCPauseMenuGui")                                                    \
  X(krCPickListGui, "krCPickListGui")                                                      \
  X(krCPickListTrailCollectionEffectComponent, "krCPickListTrailCollectionEffectComponent") \
  X(krCPlayerSlotGui, "krCPlayerSlotGui")                                                  \
  X(krCRandomPickableComponent, "krCRandomPickableComponent")                              \
  X(krCRequiredPickableComponent, "krCRequiredPickableComponent")                          \
  X(krCRollOverSubSceneGui, "krCRollOverSubSceneGui")                                      \
  X(krCRotateMinigameComponent, "krCRotateMinigameComponent")                              \
  X(krCRoundCongratulationsGui, "krCRoundCongratulationsGui")                              \
  X(krCRoundScoreGui, "krCRoundScoreGui")                                                  \
  X(krCScoreTrailCollectionEffectComponent, "krCScoreTrailCollectionEffectComponent")      \
  X(krCSilhouettePickListEntryGui, "krCSilhouettePickListEntryGui")                        \
  X(krCSingleItemPickListEntryGui, "krCSingleItemPickListEntryGui")                        \
  X(krCSlidasquareMinigameComponent, "krCSlidasquareMinigameComponent")                    \
  X(krCSpinningCollectionEffectComponent, "krCSpinningCollectionEffectComponent")          \
  X(krCSpotTheDiffMinigameComponent, "krCSpotTheDiffMinigameComponent")                    \
  X(krCSubSceneComponent, "krCSubSceneComponent")                                          \
  X(krCSubSceneExitComponent, "krCSubSceneExitComponent")                                  \
  X(krCSubSceneNavigateComponent, "krCSubSceneNavigateComponent")                          \
  X(krCSubSceneViewComponent, "krCSubSceneViewComponent")                                  \
  X(krCTappableCollectableComponent, "krCTappableCollectableComponent")                    \
  X(krCTaskComponent, "krCTaskComponent")                                                  \
  X(krCTutorialComponent, "krCTutorialComponent")                                          \
  X(krCTutorialGui, "krCTutorialGui")                                                      \
  X(krCTutorialSequencerComponent, "krCTutorialSequencerComponent")

// The game's own types, the automatic tests' types, the render jobs and the
// unset button action.
#define KR_OTHER_TYPES(X)                                                 \
  X(krCAchievementsScreen, "krCAchievementsScreen")                       \
  X(krCBonusCollectionScreen, "krCBonusCollectionScreen")                 \
  X(krCInGameShopGui, "krCInGameShopGui")                                 \
  X(krCInGameShopItemPopupGui, "krCInGameShopItemPopupGui")               \
  X(krCAutoTestLevelLoadComponent, "krCAutoTestLevelLoadComponent")       \
  X(krCAutoTestLevelPlayComponent, "krCAutoTestLevelPlayComponent")       \
  X(krCRenderJobSprites, "krCRenderJobSprites")                           \
  X(krCRenderJobText, "krCRenderJobText")                                 \
  X(krCButtonComponent_UnsetAction, "krCButtonComponent_UnsetAction")

#define KR_MESSAGES(X)                                                \
  X(pointerDown, "pointerDown")                                       \
  X(pointerMove, "pointerMove")                                       \
  X(pointerUp, "pointerUp")                                           \
  X(typedChar, "typedChar")                                           \
  X(pointerDownSteal, "pointerDownSteal")                             \
  X(enterClient, "enterClient")                                       \
  X(leaveClient, "leaveClient")                                       \
  X(CheckBoxToggled, "CheckBoxToggled")                               \
  X(SliderMoved, "SliderMoved")                                       \
  X(SliderReleased, "SliderReleased")                                 \
  X(DragDropCompDragEnd, "DragDropCompDragEnd")                       \
  X(confirmGuiYesResponse, "confirmGuiYesResponse")                   \
  X(confirmGuiNoResponse, "confirmGuiNoResponse")                     \
  X(itemPurchased, "itemPurchased")                                   \
  X(closeRollOver, "closeRollOver")                                   \
  X(FadeOutComplete, "FadeOutComplete")                               \
  X(FadeInComplete, "FadeInComplete")                                 \
  X(FullScreenToggle, "FullScreenToggle")                             \
  X(loadGui, "loadGui")                                               \
  X(loadGuiTut, "loadGuiTut")                                         \
  X(closeGui, "closeGui")                                             \
  X(launchBrowser, "launchBrowser")                                   \
  X(tutorialButtonPressed, "tutorialButtonPressed")                   \
  X(ProfileChanged, "ProfileChanged")                                 \
  X(PlayerSlotSelected, "PlayerSlotSelected")                         \
  X(ProfileSlotsHaveChanged, "ProfileSlotsHaveChanged")               \
  X(ProfileCreationComplete, "ProfileCreationComplete")               \
  X(levelLoadComp, "levelLoadComp")                                   \
  X(resetLevel, "resetLevel")                                         \
  X(postResetLevel, "postResetLevel")                                 \
  X(LevelComplete, "LevelComplete")                                   \
  X(LevelCompleteWaiting, "LevelCompleteWaiting")                     \
  X(LevelCompleteCongrats, "LevelCompleteCongrats")                   \
  X(LevelCompleteWaitingCongrats, "LevelCompleteWaitingCongrats")     \
  X(CompletionRequirementAdd, "CompletionRequirementAdd")             \
  X(CompletionRequirementMet, "CompletionRequirementMet")             \
  X(CompletionRequirementClear, "CompletionRequirementClear")         \
  X(continueGame, "continueGame")                                     \
  X(replayLevel, "replayLevel")                                       \
  X(conversationComplete, "conversationComplete")                     \
  X(TaskComplete, "TaskComplete")                                     \
  X(navigateTap, "navigateTap")                                       \
  X(AddedEntry, "AddedEntry")                                         \
  X(CollectableEntityCollected, "CollectableEntityCollected")         \
  X(CollectionEffectComplete, "CollectionEffectComplete")             \
  X(scoreCollectionEffectComplete, "scoreCollectionEffectComplete")   \
  X(HintButtonPressed, "HintButtonPressed")                           \
  X(ghostHintButtonPressed, "ghostHintButtonPressed")                 \
  X(SubExitButtonShow, "SubExitButtonShow")                           \
  X(OpenSubScene, "OpenSubScene")                                     \
  X(CloseTopSubScene, "CloseTopSubScene")                             \
  X(ActivateSubScene, "ActivateSubScene")                             \
  X(DeactivateSubScene, "DeactivateSubScene")                         \
  X(DualTouch, "DualTouch")                                           \
  X(TripleTouch, "TripleTouch")                                       \
  X(FlipsawPieceSelected, "FlipsawPieceSelected")                     \
  X(JTDFreezeInput, "JTDFreezeInput")                                 \
  X(JTDRestoreInput, "JTDRestoreInput")                               \
  X(JTDResetState, "JTDResetState")                                   \
  X(PairsEntitySelected, "PairsEntitySelected")                       \
  X(PairsFreezeInput, "PairsFreezeInput")                             \
  X(PairsRestoreInput, "PairsRestoreInput")                           \
  X(STDDifferenceFound, "STDDifferenceFound")                         \
  X(CursorDefault, "CursorDefault")

#define KR_IDENTIFIERS(X)            \
  KR_FRAMEWORK_COMPONENT_TYPES(X)    \
  KR_HOG_COMPONENT_TYPES(X)          \
  KR_OTHER_TYPES(X)                  \
  KR_MESSAGES(X)

#define KR_TEXTS(X)                                            \
  X(NumProfiles, "NumProfiles")                                \
  X(CurrProfile, "CurrProfile")                                \
  X(ProfileName, "ProfileName")                                \
  X(ProfileFileName, "ProfileFileName")                        \
  X(MusicVolume, "MusicVolume")                                \
  X(EffectsVolume, "EffectsVolume")                            \
  X(MuteAll, "MuteAll")                                        \
  X(FullScreen, "FullScreen")                                  \
  X(CustomCursors, "CustomCursors")                            \
  X(currency, "currency")                                      \
  X(cheat, "cheat")                                            \
  X(Male, "Male")                                              \
  X(Casual, "Casual")                                          \
  X(CurrLev, "CurrLev")                                        \
  X(mapLev, "mapLev")                                          \
  X(LevDat, "LevDat:")                                         \
  X(time, "time")                                              \
  X(lostAndFoundCount, "lostAndFoundCount")                    \
  X(trashCount, "trashCount")                                  \
  X(succesiveHintFreeLevel, "succesiveHintFreeLevel")          \
  X(miniGameCount, "miniGameCount")                            \
  X(souvenir, "souvenir")                                      \
  X(highScore, "highScore")                                    \
  X(highName, "highName")                                      \
  X(appCanvasW, "appCanvasW")                                  \
  X(appCanvasH, "appCanvasH")                                  \
  X(mapLevelPrefix, "map->")                                   \
  X(noMoreLevels, "noMoreLevels")                              \
  X(revealAll, "revealAll")                                    \
  X(flipsawPrefix, "FLP-")                                     \
  X(jigsawPrefix, "JIG-")                                      \
  X(joinTheDotsPrefix, "JTD-")                                 \
  X(pairsPrefix, "PRS-")                                       \
  X(rotatePrefix, "ROT-")                                      \
  X(slidasquarePrefix, "SLD-")                                 \
  X(spotTheDiffPrefix, "DIF-")                                 \
  X(lockPrefix, "PRE-")                                        \
  X(navigatePrefix, "NAV-")                                    \
  X(subSceneMarker, "SUB")                                     \
  X(SubScene, "SubScene")                                      \
  X(CollectionEffect, "CollectionEffect")                      \
  X(itemButton, "itemButton")                                  \
  X(playerControlledContinueBtn, "playerControlledContinueBtn") \
  X(inventoryIcons, "inventoryIcons/")                         \
  X(fileModeRead, "rb")                                        \
  X(fileModeWrite, "wb")                                       \
  X(rowOpen, "<Row")                                           \
  X(rowClose, "</Row>")                                        \
  X(cellOpen, "<Cell")                                         \
  X(cellTypeString, "ss:Type=\"String\"")                      \
  X(cellTypeNumber, "ss:Type=\"Number\"")                      \
  X(trueDigit, "1")                                            \
  X(trueWord, "true")                                          \
  X(falseDigit, "0")                                           \
  X(missingString, "#####")                                    \
  X(autoTestProfile, "mirbak")                                 \
  X(autoTestLevelLoadProfile, "7pqwmnv7")                      \
  X(autoTestLevelPlayProfile, "8jfkbgx8")
