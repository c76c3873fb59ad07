// A level's HUD is drawn over the level's pictures. What must show whole
// stands clear of every picture of the HUD the level names: a close-up
// smaller than the canvas, and a jigsaw's homes and every place (and every
// turn) its pieces can start at on the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A piece starts at (stackOriginX - xRange + a, stackOriginY - yRange + b),
// a below 2 xRange and b below 2 yRange, turned by a multiple of
// rotationStep: the stack's whole range, the piece at each of its turns
// round its centre, and the homes the level lays the pieces at.
TEST(HudOverLevels, JigsawHomesAndEveryPlaceAPieceCanStartAtStandClearOfTheHud) {
  std::vector<std::string> faults;
  int pieces = 0;
  for (const std::string& scene : Scenes()) {
    const std::string settings = SceneSettings(scene), hud = SceneHud(scene);
    const int originX = IntSetting(settings, "stackOriginX", 0), originY = IntSetting(settings, "stackOriginY", 0);
    const int rangeX = std::max(1, IntSetting(settings, "xRange", int(kCanvasHalfW)));
    const int rangeY = std::max(1, IntSetting(settings, "yRange", int(kCanvasHalfH)));
    const int step = IntSetting(settings, "rotationStep", 0);
    const int steps = step > 0 ? 360 / step : 1;
    for (const CoordsLine& line : Coords(scene)) {
      if (line.name.rfind("JIG-", 0) != 0) continue;
      ++pieces;
      const std::pair<int, int> size = LevelPictureSize(scene, line.name);
      ASSERT_GT(size.first, 0) << scene << " " << line.name;
      const float w = float(size.first), h = float(size.second);
      Covered(scene + " " + line.name + " at home", Centred(float(line.x), float(line.y), w, h), hud, &faults);
      // The half extents the piece reaches across its turns.
      float halfX = 0, halfY = 0;
      for (int turn = 0; turn < steps; ++turn) {
        const double angle = turn * (step > 0 ? step : 0) * M_PI / 180.0;
        const float c = float(std::fabs(std::cos(angle))), s = float(std::fabs(std::sin(angle)));
        halfX = std::max(halfX, std::round((w * c + h * s) / 2));
        halfY = std::max(halfY, std::round((w * s + h * c) / 2));
      }
      const Rect stack{float(originX - rangeX) - halfX, float(originY - rangeY) - halfY,
                       float(originX + rangeX - 1) + halfX, float(originY + rangeY - 1) + halfY};
      Covered(scene + " " + line.name + " on the stack", stack, hud, &faults);
    }
  }
  EXPECT_GE(pieces, 2);
  EXPECT_TRUE(faults.empty()) << faults.size() << " jigsaw places under the HUD:\n" << Report(faults);
}

}  // namespace
