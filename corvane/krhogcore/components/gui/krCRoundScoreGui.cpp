#include "krhogcore/components/gui/krCRoundScoreGui.h"

#include "krhogcore/src/krIHogLevel.h"

bool krCRoundScoreGui::currentLevelUnderscoreGet() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  return level && underscoreInNameGet(level->levelNameGet());
}

bool krCRoundScoreGui::underscoreInNameGet(const krStr& name) { return name.find('_') != krStr::npos; }
