/*
 * Fills the layout's numbered text entities from the saved scores once the base class has read its
 * table, counting the rows first so that the fill loop looks up only entities the count has found.
 */
#include "krhogcore/components/gui/krCHighScoresGui.h"

#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krhogcore/src/krCHogSavedData.h"

namespace {
krStr rowName(const char* prefix, s32 row) { return krStr(prefix) + krStr::s32ToStr(row); }
}  // namespace

krCHighScoresGui::~krCHighScoresGui() = default;

void krCHighScoresGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  entriesTextSet();
}

s32 krCHighScoresGui::rowCountGet() {
  s32 rows = 0;
  // Counting starts at 0 and stops at the first gap: with complete rows 0, 1 and 3 the result is
  // 2, and row 3 is not filled.
  while (entityGet()->entityFind(rowName("HighScoresScore", rows)) &&
         entityGet()->entityFind(rowName("HighScoresName", rows)))
    ++rows;
  return rows;
}

void krCHighScoresGui::entriesTextSet() {
  const krCHogGlobalSavedData* saved = krCHogGlobalSavedData::instanceGet();
  if (!saved) return;  // reported by instanceGet
  const s32 rows = rowCountGet();
  s32 filled = saved->highScoreCountGet();
  // Limits the loop to rows that exist: 12 entries over 10 rows write entries 0 to 9.
  if (filled > rows) {
    krReport("krCHighScoresGui::entriesTextSet", "High score table has less entries than the saved data.\n");
    filled = rows;
  }
  for (s32 row = 0; row < filled; ++row) {
    krCTextSpriteComponent::textSet(entityGet()->entityFind(rowName("HighScoresScore", row)),
                                    krStr::s32ToStr(saved->highScoreGet(row)));
    krCTextSpriteComponent::textSet(entityGet()->entityFind(rowName("HighScoresName", row)),
                                    saved->highScoreNameGet(row));
  }
}
