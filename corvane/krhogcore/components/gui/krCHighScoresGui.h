// The high-score screen: writes the game's high-score table, highest score
// first, into the rows its layout file supplies, once, when it is set up.
// Row i is the pair of entities "HighScoresScore" + i and "HighScoresName" + i
// below the GUI; the rows end at the first i without both.
#pragma once

#include "krappcore/krIGuiComponent.h"

class krCHighScoresGui : public krIGuiComponent {
 public:
  explicit krCHighScoresGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCHighScoresGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCHighScoresGui(owner); }

  // The number of complete rows of the layout.
  s32 rowCountGet();

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  // Fills as many rows as there are entries; more entries than rows are
  // reported and the surplus left out, rows beyond the entries keep their text.
  void entriesTextSet();
};
