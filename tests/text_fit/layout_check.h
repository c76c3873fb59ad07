// What the layout checks share: the demo data's GUI layouts read with the
// strict layout reader and placed on the canvas (a layout's root at the
// canvas centre), the pictures' sizes from the generated game folder, and a
// level's coordinates and settings.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gui_layout.h"
#include "tests/support/level_coords.h"
#include "tests/support/settings_entry.h"

namespace layout_check {

namespace fs = std::filesystem;
using demogen::GuiElement;
using demogen::GuiLayout;

inline const fs::path kData = DEMO_DATA_DIR;
inline const fs::path kGame = fs::path(VKT_BINARY_DIR) / "yulmarra";
constexpr float kCanvasHalfW = 512, kCanvasHalfH = 384;
// Half a pixel either way is rounding, not a thing out of its place.
constexpr float kSlack = 1.0f;

inline std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The keys of a settings file ("name = "value","), in file order.
inline std::vector<std::string> SettingKeys(const std::string& text) {
  std::vector<std::string> keys;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("--", 0) == 0) continue;
    const size_t equals = line.find(" = ");
    if (equals != std::string::npos && line.find('"') > equals) keys.push_back(line.substr(0, equals));
  }
  return keys;
}

// A setting's value ("key = "value","), or "" when the file has none.
inline std::string SettingValue(const std::string& text, const std::string& key) {
  return vkt_test::SettingsEntry(text, key).value_or("");
}

struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(const Rect& inner) const {
    return inner.left >= left - kSlack && inner.right <= right + kSlack && inner.top >= top - kSlack &&
           inner.bottom <= bottom + kSlack;
  }
  bool ContainsPoint(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool Overlaps(const Rect& other) const {
    return left < other.right - kSlack && other.left < right - kSlack && top < other.bottom - kSlack &&
           other.top < bottom - kSlack;
  }
  float Area() const { return (right - left) * (bottom - top); }
  void Join(const Rect& other) {
    left = std::min(left, other.left), top = std::min(top, other.top);
    right = std::max(right, other.right), bottom = std::max(bottom, other.bottom);
  }
};

inline const Rect kCanvas{-kCanvasHalfW, -kCanvasHalfH, kCanvasHalfW, kCanvasHalfH};

inline std::string Show(const Rect& r) {
  std::ostringstream out;
  out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return out.str();
}

inline Rect Centred(float x, float y, float w, float h) { return Rect{x - w / 2, y - h / 2, x + w / 2, y + h / 2}; }

// A picture's size from its PNG header, or 0 x 0.
inline std::pair<int, int> PngSize(const fs::path& path) {
  const std::string bytes = FileText(path);
  if (bytes.size() < 24) return {0, 0};
  auto be32 = [&](size_t at) {
    return int(uint8_t(bytes[at])) << 24 | int(uint8_t(bytes[at + 1])) << 16 | int(uint8_t(bytes[at + 2])) << 8 |
           int(uint8_t(bytes[at + 3]));
  };
  return {be32(16), be32(20)};
}

// One element of a layout, placed: its world position (the layout's root at
// the canvas centre, or where a screen puts it) and its place in the tree.
struct Placed {
  const GuiElement* element;
  float x, y;
  std::vector<const GuiElement*> ancestors;
  std::string Name() const { return element->get("name"); }
  // The name, behind the name of the pick list it is a slot of.
  std::string ListedName() const {
    for (auto a = ancestors.rbegin(); a != ancestors.rend(); ++a)
      if ((*a)->type == "krCPickListGui") return (*a)->get("name") + "." + Name();
    return Name();
  }
  bool Below(const Placed& other) const {
    return std::find(ancestors.begin(), ancestors.end(), other.element) != ancestors.end();
  }
};

inline void Place(const GuiElement& element, float x, float y, std::vector<const GuiElement*> ancestors,
                  std::vector<Placed>* out) {
  const float px = x + (element.get("posX").empty() ? 0.0f : std::stof(element.get("posX")));
  const float py = y + (element.get("posY").empty() ? 0.0f : std::stof(element.get("posY")));
  out->push_back({&element, px, py, ancestors});
  ancestors.push_back(&element);
  for (const GuiElement& child : element.children) Place(child, px, py, ancestors, out);
}

// A layout of data/gui (its path below that folder, in lower case).
inline GuiLayout LayoutRead(const std::string& file) {
  return demogen::GuiLayoutRead(FileText(kData / "gui" / file),
                                [](const std::string& path) { return FileText(kData / Lower(path)); });
}

// Every layout under data/gui (its path below that folder), in name order;
// the settings files beside them are left out.
inline std::vector<std::string> LayoutFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kData / "gui"))
    if (entry.is_regular_file() && entry.path().extension() == ".txt" &&
        FileText(entry.path()).find('{') != std::string::npos)
      files.push_back(fs::relative(entry.path(), kData / "gui").generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

// Every element of the layout, its roots placed at (x, y).
inline std::vector<Placed> LayoutPlaced(const GuiLayout& layout, float x = 0, float y = 0) {
  std::vector<Placed> placed;
  for (const GuiElement& root : layout.roots) Place(root, x, y, {}, &placed);
  return placed;
}

// The picture an element draws itself, by the setting its kind reads.
inline std::string OwnPicture(const GuiElement& e) {
  for (const char* key : {"buttonImage", "imageOff", "image"})
    if (!e.get(key).empty()) return e.get(key);
  return "";
}

inline Rect PictureRect(const Placed& p) {
  const std::pair<int, int> size = PngSize(kGame / Lower(OwnPicture(*p.element)));
  return Centred(p.x, p.y, float(size.first), float(size.second));
}

// Hover labels follow the pointer; what they show is checked where they show it.
inline bool IsHoverLabel(const Placed& p) {
  for (const GuiElement* a : p.ancestors)
    if (a->type == "krCRollOverGui" || a->type == "krCRollOverSubSceneGui") return true;
  return false;
}

// --- levels -------------------------------------------------------------------

using vkt_test::CoordsLine;

// A level's coords.txt.
inline std::vector<CoordsLine> Coords(const std::string& scene) {
  return vkt_test::CoordsRead(kData / "scenes" / scene / "coords.txt");
}

inline std::string SceneSettings(const std::string& scene) {
  return FileText(kData / "scenes" / scene / (scene + ".txt"));
}

// The HUD layout a level names (below data/gui, lower case).
inline std::string SceneHud(const std::string& scene) {
  const std::string gui = Lower(SettingValue(SceneSettings(scene), "GUI"));
  return gui.empty() ? "hoggui/hoggui.txt" : gui.substr(gui.find('/') + 1);
}

// The size of the picture a coordinates line draws: a loose file of the
// level's folder, else a brush of one of its texture pages; 0 x 0 if neither.
inline std::pair<int, int> LevelPictureSize(const std::string& scene, const std::string& name) {
  const fs::path folder = kGame / "scenes" / scene;
  if (fs::is_regular_file(folder / Lower(name))) return PngSize(folder / Lower(name));
  const std::string brush = "scenes/" + scene + "/" + Lower(name) + ",";
  for (int page = 0; fs::is_regular_file(folder / ("texturepage" + std::to_string(page) + ".txt")); ++page) {
    std::istringstream in(FileText(folder / ("texturepage" + std::to_string(page) + ".txt")));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(brush, 0) != 0) continue;
      int x = 0, y = 0, w = 0, h = 0;
      if (std::sscanf(line.c_str() + brush.size(), "%d,%d,%d,%d", &x, &y, &w, &h) == 4) return {w, h};
    }
  }
  return {0, 0};
}

inline std::vector<std::string> Scenes() {
  std::vector<std::string> scenes;
  for (const auto& entry : fs::directory_iterator(kData / "scenes"))
    if (entry.is_directory()) scenes.push_back(entry.path().filename().string());
  std::sort(scenes.begin(), scenes.end());
  return scenes;
}

}  // namespace layout_check
