// Every process-wide identifier and fixed text of the framework and the game,
// written once. X(variable, "name", ...) for identifiers (messages add their
// route), X(variable, "text") for texts. Expanded by krFrameworkConstants.h/.cpp
// and the hidden-object message catalogue; nothing else lists them.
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

// The game's own types, the automatic tests' types, the render jobs, the
// unset button action and the software cursor's default animation key.
#define KR_OTHER_TYPES(X)                                                 \
  X(krCAchievementsScreen, "krCAchievementsScreen")                       \
  X(krCBonusCollectionScreen, "krCBonusCollectionScreen")                 \
  X(krCInGameShopGui, "krCInGameShopGui")                                 \
  X(krCInGameShopItemPopupGui, "krCInGameShopItemPopupGui")               \
  X(CAchievementEffectScreen, "CAchievementEffectScreen")                 \
  X(CGameSpecificAchievementsComponent, "CGameSpecificAchievementsComponent") \
  X(CGameSpecificCollectionListener, "CGameSpecificCollectionListener")   \
  X(krCAutoTestLevelLoadComponent, "krCAutoTestLevelLoadComponent")       \
  X(krCAutoTestLevelPlayComponent, "krCAutoTestLevelPlayComponent")       \
  X(krCRenderJobSprites, "krCRenderJobSprites")                           \
  X(krCRenderJobText, "krCRenderJobText")                                 \
  X(krCButtonComponent_UnsetAction, "krCButtonComponent_UnsetAction")     \
  X(CursorDefault, "CursorDefault")

// Messages: name, the dispatcher that carries it (Input: the input manager,
// Gui: the GUI dispatcher, Hog: the hidden-object dispatcher) and the kind of
// its payload. Expanded into the identifiers here and into the message
// catalogue of the hidden-object core.
#define KR_MESSAGES(X)                                                          \
  X(pointerDown, "pointerDown", Input, Pointer)                                 \
  X(pointerMove, "pointerMove", Input, Pointer)                                 \
  X(pointerUp, "pointerUp", Input, Pointer)                                     \
  X(typedChar, "typedChar", Input, S32)                                         \
  X(keyDown, "keyDown", Input, S32)                                             \
  X(keyUp, "keyUp", Input, S32)                                                 \
  X(pointerDownSteal, "pointerDownSteal", Input, Pointer)                       \
  X(enterClient, "enterClient", Input, Empty)                                   \
  X(leaveClient, "leaveClient", Input, Empty)                                   \
  X(CheckBoxToggled, "CheckBoxToggled", Gui, CheckBoxState)                     \
  X(SliderMoved, "SliderMoved", Gui, SliderState)                               \
  X(SliderReleased, "SliderReleased", Gui, SliderState)                         \
  X(DragDropCompDragEnd, "DragDropCompDragEnd", Gui, Empty)                     \
  X(DragDropCompDragCancel, "DragDropCompDragCancel", Gui, Empty)               \
  X(confirmGuiYesResponse, "confirmGuiYesResponse", Gui, Empty)                 \
  X(confirmGuiNoResponse, "confirmGuiNoResponse", Gui, Empty)                   \
  X(itemPurchased, "itemPurchased", Gui, Empty)                                 \
  X(closeRollOver, "closeRollOver", Gui, Empty)                                 \
  X(FadeOutComplete, "FadeOutComplete", Gui, Empty)                             \
  X(FadeInComplete, "FadeInComplete", Gui, Empty)                               \
  X(FullScreenToggle, "FullScreenToggle", Gui, Empty)                           \
  X(loadGui, "loadGui", Gui, Empty)                                             \
  X(loadGuiTut, "loadGuiTut", Gui, Empty)                                       \
  X(closeGui, "closeGui", Gui, Empty)                                           \
  X(launchBrowser, "launchBrowser", Gui, Empty)                                 \
  X(tutorialButtonPressed, "tutorialButtonPressed", Gui, Text)                  \
  X(ProfileChanged, "ProfileChanged", Gui, Empty)                               \
  X(PlayerSlotSelected, "PlayerSlotSelected", Gui, S32)                         \
  X(ProfileSlotsHaveChanged, "ProfileSlotsHaveChanged", Gui, Empty)             \
  X(ProfileCreationComplete, "ProfileCreationComplete", Gui, Empty)             \
  X(levelLoadComp, "levelLoadComp", Hog, Empty)                                 \
  X(resetLevel, "resetLevel", Hog, Empty)                                       \
  X(postResetLevel, "postResetLevel", Hog, Empty)                               \
  X(LevelComplete, "LevelComplete", Hog, Empty)                                 \
  X(LevelCompleteWaiting, "LevelCompleteWaiting", Hog, Empty)                   \
  X(LevelCompleteCongrats, "LevelCompleteCongrats", Hog, Empty)                 \
  X(LevelCompleteWaitingCongrats, "LevelCompleteWaitingCongrats", Hog, Empty)   \
  X(CompletionRequirementAdd, "CompletionRequirementAdd", Hog, Text)            \
  X(CompletionRequirementMet, "CompletionRequirementMet", Hog, Text)            \
  X(CompletionRequirementClear, "CompletionRequirementClear", Hog, Text)        \
  X(continueGame, "continueGame", Hog, Empty)                                   \
  X(replayLevel, "replayLevel", Hog, Empty)                                     \
  X(conversationComplete, "conversationComplete", Hog, Text)                    \
  X(TaskComplete, "TaskComplete", Hog, Text)                                    \
  X(navigateTap, "navigateTap", Hog, Text)                                      \
  X(AddedEntry, "AddedEntry", Hog, Empty)                                       \
  X(CollectableEntityCollected, "CollectableEntityCollected", Hog, Entity)      \
  X(CollectionEffectComplete, "CollectionEffectComplete", Hog, Text)            \
  X(scoreCollectionEffectComplete, "scoreCollectionEffectComplete", Hog, Score) \
  X(HintButtonPressed, "HintButtonPressed", Hog, Empty)                         \
  X(ghostHintButtonPressed, "ghostHintButtonPressed", Hog, Empty)               \
  X(SubExitButtonShow, "SubExitButtonShow", Hog, Empty)                         \
  X(SubExitButtonHide, "SubExitButtonHide", Hog, Empty)                         \
  X(OpenSubScene, "OpenSubScene", Hog, S32)                                     \
  X(CloseTopSubScene, "CloseTopSubScene", Hog, Empty)                           \
  X(ActivateSubScene, "ActivateSubScene", Hog, S32)                             \
  X(DeactivateSubScene, "DeactivateSubScene", Hog, S32)                         \
  X(DualTouch, "DualTouch", Hog, Empty)                                         \
  X(TripleTouch, "TripleTouch", Hog, Empty)                                     \
  X(FlipsawPieceSelected, "FlipsawPieceSelected", Hog, Sender)                  \
  X(JTDFreezeInput, "JTDFreezeInput", Hog, Empty)                               \
  X(JTDRestoreInput, "JTDRestoreInput", Hog, Empty)                             \
  X(JTDResetState, "JTDResetState", Hog, Empty)                                 \
  X(PairsEntitySelected, "PairsEntitySelected", Hog, Sender)                    \
  X(PairsFreezeInput, "PairsFreezeInput", Hog, Empty)                           \
  X(PairsRestoreInput, "PairsRestoreInput", Hog, Empty)                         \
  X(STDDifferenceFound, "STDDifferenceFound", Hog, S32)

// Joins the four lists into one sequence, and the row order becomes the order of kIdentifiers,
// which ConstantsBuild walks forwards and ConstantsRelease walks backwards. The X passed in has to
// accept extra arguments, because type rows give two and message rows give four: pointerDown,
// "pointerDown", Input, Pointer turns into the object krNIds::pointerDown and the table row
// {"pointerDown", &krNIds::pointerDown}, while Input and Pointer fall into the unused "..." part.
// All four lists share the namespace krNIds, so a variable name used twice, even in different
// lists, is a redefinition and does not compile.
#define KR_IDENTIFIERS(X)            \
  KR_FRAMEWORK_COMPONENT_TYPES(X)    \
  KR_HOG_COMPONENT_TYPES(X)          \
  KR_OTHER_TYPES(X)                  \
  KR_MESSAGES(X)

// Here X takes exactly two arguments, and the variable may differ from its text: krNText::LevDat
// holds "LevDat:" with the colon, and mapLevelPrefix holds "map->". The objects are
// default-constructed first and get their literals only when ConstantsBuild runs, so code that
// runs earlier during start-up does not see the text yet. Variables must be unique within this
// list but may match one in KR_IDENTIFIERS, since krNText is a separate namespace. A text used as
// a krCVariableTable name is folded there, NumProfiles to numprofiles, so names differing only in
// ASCII case share one entry. Every row except the last needs its trailing backslash.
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
