// Load and frame times of a hidden-object level: the benchmark level of the
// generated game folder (scenes/benchhog: a 1024 x 768 main picture and 100
// hidden items cut from one texture page) in the real host, run by the hog
// probe module in the game module's place with the game's libraries, beside a
// bare loop in this process that does the same drawing work by hand.
//
// Host: load = sceneSet("benchhog") with no scene shown, to the end of the
// first present showing the level (the application's scene change, the
// loader's pages, coordinates, pictures and hit maps, the first frame), once
// per reload, every reload clearing the caches; frame = the mean frame of the
// level over 600 frames. Bare: load = read coords.txt and the texture page's
// list, decode the pictures with libpng, upload them and draw and present the
// first frame; frame = clear, the same sprites in the same order with the same
// blending (pictures with alpha blended, the others opaque), present. Both
// sides read one pixel back after each present so each is timed to the end of
// its drawing. Headless (Mesa's surfaceless platform, a pbuffer), OpenGL ES
// 2.0 on both sides.
//
// The attic with its HUD and pick list: the host times its frames after
// recording the engine draws of one of them; the bare loop redraws those
// draws (quads, colours, blending, textures of the same sizes) as its frame.
//
// Builds by lines: the host's build of a level against the length of its
// coordinates file, the slide puzzle with one tile's line repeated and the
// attic with its items' lines repeated, 1,000, 3,000 and 10,000 extra lines
// each (copies of the generated folders under names of their own); the best
// build of each, and each against the 1,000 lines' build of the same run
// (a build linear in its lines gives 3 and 10).
//
//   levelbench [--loads N] [--frames F] [--lines-only]
//
// Five rounds, alternating the sides; each side keeps its best load and its
// best mean frames. Prints them and their ratios (host / bare), and the median
// loads beside them; then the builds by lines (--lines-only: only those).
#include <png.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/bare_gl/bare_gles2.h"
#include "tool_args.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 5;
constexpr const char* kLevel = "benchhog";

struct Times {
  double load = 1e30;      // seconds, the best single load
  double build = 1e30;     // seconds, the scene's build within the best load (host)
  double frame = 1e30;     // seconds, the mean frame
  double hudFrame = 1e30;  // seconds, the mean frame of the attic with its HUD
  std::vector<double> loads;  // seconds, every timed load of every round
};

// The middle of the loads: what a load usually costs, where the best shows
// what it can cost.
double MedianLoad(std::vector<double> loads) {
  if (loads.empty()) return 0;
  std::nth_element(loads.begin(), loads.begin() + loads.size() / 2, loads.end());
  return loads[loads.size() / 2];
}

// One engine draw of the attic's frame as the host recorded it: its texture
// (0 none) with the texture's uploaded size, the material's alpha mode,
// whether the texture has alpha, and per vertex x, y, u, v and a colour word.
struct RecordedDraw {
  size_t texture = 0;
  int textureWidth = 0, textureHeight = 0;
  unsigned alphaMode = 0;
  bool textureAlpha = false;
  std::vector<GLfloat> positions, uvs;
  std::vector<unsigned> colours;
};

// A "draw ..." line of the probe's dump; false when it is not one.
bool RecordedDrawParse(const std::string& line, RecordedDraw* draw) {
  std::istringstream in(line);
  std::string word, size;
  int alpha = 0, vertices = 0;
  if (!(in >> word >> draw->texture >> size >> draw->alphaMode >> alpha >> vertices) || word != "draw" ||
      std::sscanf(size.c_str(), "%dx%d", &draw->textureWidth, &draw->textureHeight) != 2 || vertices <= 0 ||
      vertices % 4 != 0)
    return false;
  draw->textureAlpha = alpha != 0;
  for (int i = 0; i < vertices; ++i) {
    GLfloat x, y, u, v;
    std::string colour;
    if (!(in >> x >> y >> u >> v >> colour)) return false;
    draw->positions.insert(draw->positions.end(), {x, y});
    draw->uvs.insert(draw->uvs.end(), {u, v});
    draw->colours.push_back(unsigned(std::strtoul(colour.c_str(), nullptr, 16)));
  }
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// ---- The host side ----

// The game folder copied into `data`, with the probe module in the game's
// place, reading its script from script.txt, and the host headless.
void ProbeGameFolder(const fs::path& bin, const fs::path& game, const fs::path& data) {
  fs::copy(game, data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy_file(bin / "hog_probe.q86", data / "yulmarra5Deploy.q86", fs::copy_options::overwrite_existing);
  std::ofstream(data / "app.kcf", std::ios::app) << "\n[hogprobe]\nscript = script.txt\n";
  std::ofstream(data / "vkt.kcf", std::ios::app) << "\n[vkt]\nWinHeadless = 1\n";
}

// One run of the host: `loads` timed loads, then `frames` timed frames.
// False with the reason printed.
bool HostRun(const fs::path& bin, const fs::path& game, int loads, int frames, Times* times,
             std::vector<RecordedDraw>* hudDraws) {
  vkt_test::TempFolder data{"levelbench-data"};
  vkt_test::TempFolder work{"levelbench-work"};
  ProbeGameFolder(bin, game, data.path);
  // A first load outside the timing, then each timed one from an empty
  // screen; the frames once the level's fade-in is over.
  // The start-up splash screen goes first: its later pictures would load in
  // the middle of the timed loads.
  std::string script = std::string("profile create bench\ndestroy splashScreen\nwait frames 2\nscene ") + kLevel +
                       "\nwait ms 1000\n";
  for (int i = 0; i < loads; ++i)
    script += std::string("destroy HogLevel\nwait frames 2\nbench load ") + kLevel + "\nwait ms 700\n";
  script += "bench frames " + std::to_string(frames) + "\ndump tree SubScene0\n";
  // The attic with its HUD and pick list, its opening conversation closed,
  // once the fade-in is over: one frame's draws recorded for the bare loop,
  // then the frames timed.
  script += "destroy HogLevel\nwait frames 2\nscene attic\nawaitbuilt attic\nawait hogPickList shown\n"
            "destroy conversationGui\nwait ms 1000\nbench record\nwait frames 1\nbench frames " +
            std::to_string(frames) + "\ndump tree hogGui\nquit\n";
  data.Write("script.txt", script);
  vkt_test::ProgramResult r = vkt_test::RunProgram(
      {(data.path / "yulmarraGlenmorrow5").string()}, work.path,
      {"SDL_AUDIODRIVER=dummy", "DISPLAY", "SDL_VIDEODRIVER=dummy", "EGL_PLATFORM=surfaceless"}, 600);
  const std::string dump = vkt_test::ReadWholeFile(work.path / "probe.txt");
  int loadsSeen = 0, framesSeen = 0;
  std::vector<RecordedDraw> draws;
  for (const std::string& line : LinesOf(dump)) {
    if (line.rfind("draw ", 0) == 0) {
      RecordedDraw draw;
      if (RecordedDrawParse(line, &draw)) draws.push_back(std::move(draw));
      continue;
    }
    std::istringstream words(line);
    std::string bench, kind, what, buildWord;
    unsigned long long ns = 0, buildNs = 0;
    if (!(words >> bench >> kind >> what >> ns) || bench != "bench") continue;
    if (kind == "load") {
      words >> buildWord >> buildNs;
      if (double(ns) * 1e-9 < times->load) times->build = double(buildNs) * 1e-9;
      times->load = std::min(times->load, double(ns) * 1e-9);
      times->loads.push_back(double(ns) * 1e-9);
      ++loadsSeen;
    } else if (kind == "frames") {
      // The benchmark level's frames first, then the attic's.
      double& best = framesSeen == 0 ? times->frame : times->hudFrame;
      best = std::min(best, double(ns) * 1e-9 / frames);
      ++framesSeen;
    }
  }
  // Every item of the level was built: a load that lost them times nothing.
  size_t items = 0;
  for (const std::string& line : LinesOf(dump)) items += line.rfind("tree   HDN-", 0) == 0;
  // The attic's frame held its HUD and pick list.
  const bool hud = dump.find("tree   hogPickList") != std::string::npos;
  if (r.timedOut || r.status != 0 || loadsSeen != loads || framesSeen != 2 || items < 100 || !hud || draws.empty()) {
    std::fprintf(stderr,
                 "levelbench: the host's run gave %d of %d loads, %d of 2 frame runs, %zu items, %s pick list, %zu "
                 "recorded draws (status %d)\n%s%s%s",
                 loadsSeen, loads, framesSeen, items, hud ? "a" : "no", draws.size(), r.status, dump.c_str(),
                 r.err.c_str(), vkt_test::ReadWholeFile(work.path / "log.txt").c_str());
    return false;
  }
  if (hudDraws->empty()) *hudDraws = std::move(draws);
  return true;
}

// ---- Builds by lines ----

constexpr int kLineCounts[] = {1000, 3000, 10000};

// A level of the generated folder whose coordinates file grows by repeated
// lines: the lines cycle through those of `from` that begin with one of the
// prefixes.
struct LinesLevel {
  const char* what;
  const char* from;
  std::vector<std::string> prefixes;
  std::string Name(int lines) const { return std::string(from) + "x" + std::to_string(lines); }
};

const LinesLevel kLinesLevels[] = {
    {"slide puzzle, one tile again", "sld_tiles", {"SLD-tile1.png,"}},
    {"attic, its items again", "attic", {"PCK-", "HDN-"}},
};

// Copies `from` as its variant of so many extra lines: the folder, its
// settings file and its texture pages' own paths renamed.
bool LinesLevelWrite(const fs::path& scenes, const LinesLevel& level, int lines) {
  const std::string name = level.Name(lines);
  const fs::path folder = scenes / name;
  fs::copy(scenes / level.from, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::rename(folder / (std::string(level.from) + ".txt"), folder / (name + ".txt"));
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("texturepage", 0) != 0 || entry.path().extension() != ".txt") continue;
    std::string page = vkt_test::ReadWholeFile(entry.path());
    const std::string own = std::string("scenes/") + level.from + "/";
    for (size_t at = page.find(own); at != std::string::npos; at = page.find(own, at + 1))
      page.replace(at, own.size(), "scenes/" + name + "/");
    std::ofstream(entry.path(), std::ios::binary) << page;
  }
  std::vector<std::string> repeated;
  std::string coords = vkt_test::ReadWholeFile(folder / "coords.txt");
  for (const std::string& line : LinesOf(coords))
    for (const std::string& prefix : level.prefixes)
      if (line.rfind(prefix, 0) == 0) repeated.push_back(line);
  if (repeated.empty()) {
    std::fprintf(stderr, "levelbench: scenes/%s/coords.txt has no line to repeat\n", level.from);
    return false;
  }
  if (!coords.empty() && coords.back() != '\n') coords += "\n";
  for (int i = 0; i < lines; ++i) coords += repeated[size_t(i) % repeated.size()] + "\n";
  std::ofstream(folder / "coords.txt", std::ios::binary) << coords;
  return true;
}

// One run of the host building each variant `loads` times; the best build of
// each in builds[level][count]. False with the reason printed.
bool LinesRun(const fs::path& bin, const fs::path& game, int loads, std::vector<std::vector<double>>* builds) {
  vkt_test::TempFolder data{"levelbench-lines"};
  vkt_test::TempFolder work{"levelbench-lines-work"};
  ProbeGameFolder(bin, game, data.path);
  std::string script = "profile create bench\ndestroy splashScreen\nwait frames 2\n";
  for (const LinesLevel& level : kLinesLevels) {
    // A first build of the level as it is, outside the timing: its pictures
    // and sounds are then loaded as for every variant.
    script += std::string("scene ") + level.from + "\nwait ms 700\n";
    for (int lines : kLineCounts) {
      if (!LinesLevelWrite(data.path / "scenes", level, lines)) return false;
      for (int i = 0; i < loads; ++i)
        script += "destroy HogLevel\nwait frames 2\nbench load " + level.Name(lines) + "\nwait ms 300\n";
    }
    script += "destroy HogLevel\nwait frames 2\n";
  }
  data.Write("script.txt", script + "quit\n");
  vkt_test::ProgramResult r = vkt_test::RunProgram(
      {(data.path / "yulmarraGlenmorrow5").string()}, work.path,
      {"SDL_AUDIODRIVER=dummy", "DISPLAY", "SDL_VIDEODRIVER=dummy", "EGL_PLATFORM=surfaceless"}, 1800);
  const std::string dump = vkt_test::ReadWholeFile(work.path / "probe.txt");
  int seen = 0;
  for (const std::string& line : LinesOf(dump)) {
    std::istringstream words(line);
    std::string bench, kind, what, buildWord;
    unsigned long long ns = 0, buildNs = 0;
    if (!(words >> bench >> kind >> what >> ns >> buildWord >> buildNs) || bench != "bench" || kind != "load") continue;
    for (size_t l = 0; l < std::size(kLinesLevels); ++l)
      for (size_t c = 0; c < std::size(kLineCounts); ++c)
        if (what == kLinesLevels[l].Name(kLineCounts[c])) {
          (*builds)[l][c] = std::min((*builds)[l][c], double(buildNs) * 1e-9);
          ++seen;
        }
  }
  const int expected = loads * int(std::size(kLinesLevels) * std::size(kLineCounts));
  if (r.timedOut || r.status != 0 || seen != expected) {
    std::fprintf(stderr, "levelbench: the builds by lines gave %d of %d builds (status %d%s)\n%s%s", seen, expected,
                 r.status, r.timedOut ? ", timed out" : "", dump.c_str(), r.err.c_str());
    return false;
  }
  return true;
}

void LinesPrint(const std::vector<std::vector<double>>& builds, int rounds, int loads) {
  std::printf("level builds by coordinates lines, host + game libraries, best of %d rounds of %d builds "
              "(a build linear in its lines gives 3.0 and 10.0):\n",
              rounds, loads);
  std::printf("  %-30s %12s %12s %12s %12s %13s\n", "extra lines:", "1,000", "3,000", "10,000", "3,000/1,000",
              "10,000/1,000");
  for (size_t l = 0; l < builds.size(); ++l) {
    const std::vector<double>& b = builds[l];
    std::printf("  %-30s %9.1f ms %9.1f ms %9.1f ms %12.2f %13.2f\n", kLinesLevels[l].what, b[0] * 1e3, b[1] * 1e3,
                b[2] * 1e3, b[1] / b[0], b[2] / b[0]);
  }
}

// ---- The bare side ----

struct Picture {
  int width = 0, height = 0;
  bool alpha = false;  // the file has an alpha channel: drawn blended, as the engine does
  std::vector<unsigned char> rgba;
};

bool PngRead(const fs::path& path, Picture* picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  picture->alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  picture->width = int(image.width);
  picture->height = int(image.height);
  picture->rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// A sprite: its texture and the part of it, its centre on the screen.
struct Sprite {
  size_t texture;
  float u0, v0, u1, v1;
  int width, height;
  int x, y;
};

// The level as the bare loop holds it once loaded.
class BareLevel {
 public:
  BareLevel(const baregl::Gles2Calls& c, fs::path folder) : c_(c), folder_(std::move(folder)) {}
  ~BareLevel() { Unload(); }

  // Reads, decodes, uploads; false with the reason printed.
  bool Load() {
    Unload();
    const fs::path scene = folder_ / "scenes" / kLevel;
    // The texture page: its picture, then "path,x,y,w,h" a brush.
    std::map<std::string, std::vector<int>> brushes;
    size_t pageTexture = 0;
    const std::vector<std::string> page = LinesOf(vkt_test::ReadWholeFile(scene / "texturepage0.txt"));
    if (!page.empty()) {
      pageTexture = TextureLoad(folder_ / Lower(page[0]));
      if (pageTexture == 0) return false;
      for (size_t i = 1; i < page.size(); ++i) {
        std::vector<std::string> fields;
        std::istringstream line(page[i]);
        for (std::string field; std::getline(line, field, ',');) fields.push_back(field);
        if (fields.size() != 5) continue;
        brushes[Lower(fields[0])] = {std::atoi(fields[1].c_str()), std::atoi(fields[2].c_str()),
                                     std::atoi(fields[3].c_str()), std::atoi(fields[4].c_str())};
      }
    }
    // "name.png,x,y" a line, centres relative to the screen's.
    for (const std::string& line : LinesOf(vkt_test::ReadWholeFile(scene / "coords.txt"))) {
      std::vector<std::string> fields;
      std::istringstream in(line);
      for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
      if (fields.size() != 3) continue;
      const std::string path = "scenes/" + std::string(kLevel) + "/" + Lower(fields[0]);
      Sprite sprite{};
      sprite.x = kWidth / 2 + std::atoi(fields[1].c_str());
      sprite.y = kHeight / 2 + std::atoi(fields[2].c_str());
      auto brush = brushes.find(path);
      if (brush != brushes.end()) {
        const Picture& pagePicture = pictures_[pageTexture - 1];
        const std::vector<int>& r = brush->second;
        sprite = {pageTexture, float(r[0]) / float(pagePicture.width), float(r[1]) / float(pagePicture.height),
                  float(r[0] + r[2]) / float(pagePicture.width), float(r[1] + r[3]) / float(pagePicture.height),
                  r[2], r[3], sprite.x, sprite.y};
      } else {
        const size_t texture = TextureLoad(folder_ / path);
        if (texture == 0) return false;
        sprite = {texture, 0, 0, 1, 1, pictures_[texture - 1].width, pictures_[texture - 1].height, sprite.x, sprite.y};
      }
      sprites_.push_back(sprite);
    }
    indices_.resize(sprites_.size() * 6);
    for (size_t i = 0; i < sprites_.size(); ++i) {
      const GLushort b = GLushort(i * 4);
      const GLushort quad[6] = {b, GLushort(b + 1), GLushort(b + 3), GLushort(b + 3), GLushort(b + 1), GLushort(b + 2)};
      std::memcpy(&indices_[i * 6], quad, sizeof quad);
    }
    positions_.resize(sprites_.size() * 8);
    uvs_.resize(sprites_.size() * 8);
    return !sprites_.empty();
  }

  // One frame: the sprites' quads built, one draw call per run of a texture,
  // blended when its picture has alpha (the engine draws the others opaque).
  void Draw() {
    for (size_t i = 0; i < sprites_.size(); ++i) {
      const Sprite& s = sprites_[i];
      const float left = float(s.x - s.width / 2), top = float(s.y - s.height / 2);
      const float right = left + float(s.width), bottom = top + float(s.height);
      const GLfloat corners[8] = {left, top, left, bottom, right, bottom, right, top};
      const GLfloat uv[8] = {s.u0, s.v0, s.u0, s.v1, s.u1, s.v1, s.u1, s.v0};
      std::memcpy(&positions_[i * 8], corners, sizeof corners);
      std::memcpy(&uvs_[i * 8], uv, sizeof uv);
    }
    c_.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions_.data());
    c_.vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uvs_.data());
    c_.clear(GL_COLOR_BUFFER_BIT);
    for (size_t first = 0; first < sprites_.size();) {
      size_t end = first + 1;
      while (end < sprites_.size() && sprites_[end].texture == sprites_[first].texture) ++end;
      if (pictures_[sprites_[first].texture - 1].alpha) c_.enable(GL_BLEND);
      else c_.disable(GL_BLEND);
      c_.bindTexture(GL_TEXTURE_2D, textures_[sprites_[first].texture - 1]);
      c_.drawElements(GL_TRIANGLES, GLsizei((end - first) * 6), GL_UNSIGNED_SHORT, &indices_[first * 6]);
      first = end;
    }
  }
  size_t SpriteCount() const { return sprites_.size(); }

 private:
  // A picture decoded and uploaded: its index + 1, or 0 with the reason printed.
  size_t TextureLoad(const fs::path& path) {
    Picture picture;
    if (!PngRead(path, &picture)) {
      std::fprintf(stderr, "levelbench: cannot decode %s\n", path.c_str());
      return 0;
    }
    GLuint texture = 0;
    c_.genTextures(1, &texture);
    c_.bindTexture(GL_TEXTURE_2D, texture);
    c_.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    c_.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    c_.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    c_.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    c_.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  picture.rgba.data());
    textures_.push_back(texture);
    pictures_.push_back(std::move(picture));
    return textures_.size();
  }
  void Unload() {
    if (!textures_.empty()) c_.deleteTextures(GLsizei(textures_.size()), textures_.data());
    textures_.clear();
    pictures_.clear();
    sprites_.clear();
  }

  const baregl::Gles2Calls& c_;
  fs::path folder_;
  std::vector<GLuint> textures_;
  std::vector<Picture> pictures_;
  std::vector<Sprite> sprites_;
  std::vector<GLfloat> positions_, uvs_;
  std::vector<GLushort> indices_;
};

// A bare GLES 2.0 pbuffer of the canvas size with the textured sprite program
// (with vertex colours or without) and the sprite state; false with the
// reason printed.
bool BareGles2Open(baregl::BareSurface& surface, bool vertexColours, baregl::Gles2Calls* calls) {
  if (!surface.Open(2, kWidth, kHeight)) {
    std::fprintf(stderr, "levelbench: no bare GLES 2.0 pbuffer\n");
    return false;
  }
  *calls = baregl::Gles2CallsBind(surface);
  if (baregl::TexturedProgramUse(*calls, vertexColours, kWidth, kHeight) == 0) return false;
  baregl::SpriteStateSet(*calls, kWidth, kHeight);
  calls->pixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return true;
}

// One bare run: `loads` loads from nothing, then `frames` frames. False with
// the reason printed.
bool BareRun(const fs::path& game, int loads, int frames, Times* times) {
  baregl::BareSurface surface;
  baregl::Gles2Calls c{};
  if (!BareGles2Open(surface, false, &c)) return false;
  c.enableVertexAttribArray(0);
  c.enableVertexAttribArray(1);
  c.clearColor(0, 0, 0, 1);
  auto present = [&] {
    surface.Swap();
    GLubyte pixel[4];
    c.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  };
  BareLevel level(c, game);
  for (int i = 0; i <= loads; ++i) {  // the first outside the timing, as the host's
    const auto start = std::chrono::steady_clock::now();
    if (!level.Load()) return false;
    level.Draw();
    present();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (i == 0) continue;
    times->load = std::min(times->load, seconds);
    times->loads.push_back(seconds);
  }
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < frames; ++n) {
    level.Draw();
    present();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  times->frame = std::min(times->frame, seconds / frames);
  if (level.SpriteCount() < 101) {
    std::fprintf(stderr, "levelbench: the bare loop found %zu sprites\n", level.SpriteCount());
    return false;
  }
  return true;
}

// The attic's recorded frame drawn by hand: a texture of each recorded size
// (a pattern with graded alpha: what the texels hold does not change the
// drawing work), each draw with its material's blending, its vertex colours
// and one glDrawElements, in the recorded order; `frames` frames timed.
bool BareHudRun(const std::vector<RecordedDraw>& draws, int frames, Times* times) {
  baregl::BareSurface surface;
  baregl::Gles2Calls c{};
  if (!BareGles2Open(surface, true, &c)) return false;
  for (GLuint attribute = 0; attribute < 3; ++attribute) c.enableVertexAttribArray(attribute);
  c.clearColor(0, 0, 0, 1);
  std::map<size_t, GLuint> textures;
  for (const RecordedDraw& draw : draws) {
    if (draw.texture == 0 || textures.count(draw.texture)) continue;
    std::vector<unsigned char> texels(size_t(draw.textureWidth) * size_t(draw.textureHeight) * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = (i % 4 == 3) ? (unsigned char)(i / 4) : 0x80;
    GLuint texture = 0;
    c.genTextures(1, &texture);
    c.bindTexture(GL_TEXTURE_2D, texture);
    c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    c.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, draw.textureWidth, draw.textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    textures[draw.texture] = texture;
  }
  // Quads as the engine splits them: corners left-top, left-bottom,
  // right-bottom, right-top.
  size_t mostQuads = 0;
  for (const RecordedDraw& draw : draws) mostQuads = std::max(mostQuads, draw.colours.size() / 4);
  std::vector<GLushort> indices(mostQuads * 6);
  for (size_t i = 0; i < mostQuads; ++i) {
    const GLushort b = GLushort(i * 4);
    const GLushort quad[6] = {b, GLushort(b + 1), GLushort(b + 3), GLushort(b + 3), GLushort(b + 1), GLushort(b + 2)};
    std::memcpy(&indices[i * 6], quad, sizeof quad);
  }
  auto frame = [&] {
    c.clear(GL_COLOR_BUFFER_BIT);
    for (const RecordedDraw& draw : draws) {
      // The engine's alpha modes: 1 and 4 blend over, 2 adds, 3 subtracts;
      // 5 on a texture with alpha and the rest draw opaque.
      switch (draw.alphaMode) {
        case 1: case 4: c.enable(GL_BLEND); c.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
        case 2: c.enable(GL_BLEND); c.blendFunc(GL_SRC_ALPHA, GL_ONE); break;
        case 3: c.enable(GL_BLEND); c.blendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR); break;
        default: c.disable(GL_BLEND); break;
      }
      c.bindTexture(GL_TEXTURE_2D, draw.texture ? textures[draw.texture] : 0);
      c.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, draw.positions.data());
      c.vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, draw.uvs.data());
      c.vertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, draw.colours.data());
      c.drawElements(GL_TRIANGLES, GLsizei(draw.colours.size() / 4 * 6), GL_UNSIGNED_SHORT, indices.data());
    }
    surface.Swap();
    GLubyte pixel[4];
    c.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  };
  frame();  // the first outside the timing, as the host's
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < frames; ++n) frame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  times->hudFrame = std::min(times->hudFrame, seconds / frames);
  for (const auto& [key, texture] : textures) c.deleteTextures(1, &texture);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  tool_args::HelpCheck(argc, argv,
                       "usage: levelbench [--loads 1-100] [--frames 1-100000] [--lines-only]   (default 5 600)");
  int loads = 5, frames = 600;
  bool linesOnly = false;
  int i = 1;
  for (; i < argc; i += 2) {
    if (!std::strcmp(argv[i], "--lines-only")) {
      linesOnly = true;
      --i;
    } else if (i + 1 >= argc) {
      loads = 0;
    } else if (!std::strcmp(argv[i], "--loads")) {
      loads = std::atoi(argv[i + 1]);
    } else if (!std::strcmp(argv[i], "--frames")) {
      frames = std::atoi(argv[i + 1]);
    } else {
      loads = 0;
    }
  }
  if (loads < 1 || loads > 100 || frames < 1 || frames > 100000) {
    std::fprintf(stderr, "usage: levelbench [--loads 1-100] [--frames 1-100000] [--lines-only]\n");
    return 2;
  }
  // The bare loop must run on the host's platform.
  setenv("EGL_PLATFORM", "surfaceless", 1);
  const fs::path bin = vkt_test::OwnFolder();
  const fs::path game = bin.parent_path() / "yulmarra";
  if (!fs::exists(game / "scenes" / kLevel / "coords.txt")) {
    std::fprintf(stderr, "levelbench: no generated game folder at %s\n", game.c_str());
    return 1;
  }
  // The builds by lines: one host run a round, every variant `loads` times.
  std::vector<std::vector<double>> lineBuilds(std::size(kLinesLevels), std::vector<double>(std::size(kLineCounts), 1e30));
  const int lineRounds = linesOnly ? kRounds : 1;
  if (linesOnly) {
    for (int round = 0; round < lineRounds; ++round)
      if (!LinesRun(bin, game, loads, &lineBuilds)) return 1;
    LinesPrint(lineBuilds, lineRounds, loads);
    return 0;
  }
  Times bare, host;
  std::vector<RecordedDraw> hudDraws;  // from the host's first run
  for (int round = 0; round < kRounds; ++round) {
    if (!HostRun(bin, game, loads, frames, &host, &hudDraws) || !BareRun(game, loads, frames, &bare) ||
        !BareHudRun(hudDraws, frames, &bare))
      return 1;
  }
  size_t hudQuads = 0;
  for (const RecordedDraw& draw : hudDraws) hudQuads += draw.colours.size() / 4;
  std::printf("level %s (%d x %d, 101 sprites), GLES 2.0 on both sides, headless pbuffer, best of %d rounds "
              "of %d loads and %d frames\n",
              kLevel, kWidth, kHeight, kRounds, loads, frames);
  std::printf("bare libpng + GLES loop: load %8.2f ms   frame %8.3f ms   attic+HUD frame %8.3f ms\n", bare.load * 1e3,
              bare.frame * 1e3, bare.hudFrame * 1e3);
  std::printf("host + game libraries:   load %8.2f ms   frame %8.3f ms   attic+HUD frame %8.3f ms\n", host.load * 1e3,
              host.frame * 1e3, host.hudFrame * 1e3);
  std::printf("  (the host's best load: %.2f ms building the scene, %.2f ms the first frame and its present)\n",
              host.build * 1e3, (host.load - host.build) * 1e3);
  std::printf("  (attic with HUD and pick list: %zu draws, %zu quads recorded from the host's frame)\n",
              hudDraws.size(), hudQuads);
  std::printf("  (median loads: host %.2f ms, bare %.2f ms, ratio %.3f)\n", MedianLoad(host.loads) * 1e3,
              MedianLoad(bare.loads) * 1e3, MedianLoad(host.loads) / MedianLoad(bare.loads));
  std::printf("ratio load host/bare:      %.3f (target <= 3.0)\n", host.load / bare.load);
  std::printf("ratio frame host/bare:     %.3f (target <= 1.5)\n", host.frame / bare.frame);
  std::printf("ratio HUD frame host/bare: %.3f (target <= 1.5)\n", host.hudFrame / bare.hudFrame);
  if (!LinesRun(bin, game, loads, &lineBuilds)) return 1;
  LinesPrint(lineBuilds, lineRounds, loads);
  return 0;
}
