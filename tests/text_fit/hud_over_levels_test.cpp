// A level's HUD is drawn over the level's pictures. What must show whole
// stands clear of every picture of the HUD the level names: a close-up
// smaller than the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout_check.h"

using namespace layout_check;

namespace {

std::string Report(const std::vector<std::string>& faults) {
  std::string report;
  for (const std::string& fault : faults) report += fault + "\n";
  return report;
}

// The pictures of a HUD layout, each with its element's name; the hover
// label follows the pointer and is left out.
std::vector<std::pair<std::string, Rect>> HudPictures(const std::string& file) {
  const GuiLayout layout = LayoutRead(file);
  std::vector<std::pair<std::string, Rect>> pictures;
  for (const Placed& p : LayoutPlaced(layout))
    if (!OwnPicture(*p.element).empty() && !IsHoverLabel(p)) pictures.push_back({p.Name(), PictureRect(p)});
  return pictures;
}

// The HUD pictures the rectangle lies under, as fault lines.
void Covered(const std::string& what, const Rect& rect, const std::string& hud, std::vector<std::string>* faults) {
  if (!kCanvas.Contains(rect)) faults->push_back(what + " " + Show(rect) + " leaves the canvas");
  for (const auto& [name, picture] : HudPictures(hud))
    if (picture.Overlaps(rect)) faults->push_back(what + " " + Show(rect) + " lies under " + hud + " " + name + " " + Show(picture));
}

int IntSetting(const std::string& settings, const std::string& key, int absent) {
  const std::string value = SettingValue(settings, key);
  return value.empty() ? absent : std::stoi(value);
}

TEST(HudOverLevels, ACloseUpSmallerThanTheCanvasStandsClearOfItsLevelsHud) {
  std::vector<std::string> faults;
  int closeUps = 0;
  for (const std::string& scene : Scenes()) {
    bool first = true;
    for (const CoordsLine& line : Coords(scene)) {
      if (line.name.rfind("Background", 0) != 0) continue;
      if (first) {  // the level's own picture
        first = false;
        continue;
      }
      const std::pair<int, int> size = LevelPictureSize(scene, line.name);
      ASSERT_GT(size.first, 0) << scene << " " << line.name;
      if (size.first >= 2 * kCanvasHalfW && size.second >= 2 * kCanvasHalfH) continue;  // the HUD's exit closes it
      ++closeUps;
      Covered(scene + " close-up " + line.name, Centred(float(line.x), float(line.y), float(size.first), float(size.second)),
              SceneHud(scene), &faults);
    }
  }
  EXPECT_GE(closeUps, 2);
  EXPECT_TRUE(faults.empty()) << faults.size() << " close-ups under their HUD:\n" << Report(faults);
}

}  // namespace
