/*
 * Turns recipe text files into a tree of game data: pictures, texture pages, sounds, fonts and
 * coordinates files, then checks the hand-written data against what was made. Each recipe line
 * goes through command, which draws into or adds to whatever output is open; opening another one
 * closes and encodes the earlier. Finished bytes collect in outputs_, keyed by relative path,
 * while brushes_ holds pictures that were packed into a page and pictures_ keeps the canvases for
 * later use. The checks need all recipes to have run, since they look names up in these maps.
 * Files are written last, so a failed recipe or check leaves the output folder untouched.
 */
#include "generator.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "gui_layout.h"
#include "platform/png_writer.h"
#include "platform/wav_writer.h"
#include "mp3_encoder.h"
#include "sound_synth.h"

namespace fs = std::filesystem;

namespace demogen {

// The sound being built between its opening command and soundClose. Since shared_ptr can hold a
// type that is still incomplete, the definition can stay here with the encoder and synthesiser
// includes.
struct Generator::OpenSound {
  RecipeLine line;
  std::string path;
  SoundTrack track;
  int mp3Kbps = 0;  // 0: a WAV file
};

namespace {

// Binary mode keeps the bytes as they are, which fonts need as much as CRLF text does. An empty
// file gives an empty string, not an error.
std::string FileRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Folds ASCII letters only and ignores the locale, so bytes of UTF-8 names pass through unchanged.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Reads the word at index as a colour and reports a bad one against its recipe line.
Rgba Colour(const RecipeLine& line, size_t index) {
  Rgba c;
  if (!RgbaParse(Word(line, index), &c)) Fail(line, "not a colour rrggbbaa: " + Word(line, index));
  return c;
}

std::string PngBytes(const Canvas& canvas) {
  std::vector<uint8_t> png;
  if (!vkt::platform::PngEncodeRgba(canvas.width(), canvas.height(), canvas.data(), &png))
    throw std::runtime_error("PNG encoding failed");
  return std::string(png.begin(), png.end());
}

// Every file below root/sub with the extension, as paths relative to root, in
// name order.
std::vector<std::string> DataFiles(const fs::path& root, const std::string& sub, const std::string& extension) {
  std::vector<std::string> files;
  // A missing folder counts as having no files, so callers can loop over the result without
  // testing for it.
  if (root.empty() || !fs::is_directory(root / sub)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root / sub))
    if (entry.is_regular_file() && entry.path().extension() == extension)
      files.push_back(fs::relative(entry.path(), root).generic_string());
  // Directory iteration has no fixed order; sorting makes the same file get reported first on each
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

// A file in the settings text form (name = "value", one a line; "--"
// starts a comment line), by name folded to lower case as the game looks
// names up.
std::map<std::string, std::string> SettingsRead(const std::string& text) {
  std::map<std::string, std::string> settings;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name;
    for (char c : line.substr(0, eq))
      if (c != ' ' && c != '\t') name += c;
    // Blanks were stripped from the name just above, so an indented comment line is recognised
    // too.
    if (name.empty() || name.rfind("--", 0) == 0) continue;
    std::string value = line.substr(eq + 1);
    // The value runs from the first quote to the last quote that is followed by a comma. For '
    // "gui/a.png",' open is 1 and close is 11, which leaves the nine characters between them. A
    // value without that closing pair reads as empty.
    size_t open = value.find('"'), close = value.rfind("\",");
    value = open != std::string::npos && close != std::string::npos && close > open
                ? value.substr(open + 1, close - open - 1)
                : "";
    // A repeated name keeps its last value.
    settings[Lower(name)] = value;
  }
  return settings;
}

// The names alone, in the lower case that SettingsRead gives them, so lookups have to fold their
// key first.
std::set<std::string> SettingNames(const std::string& text) {
  std::set<std::string> names;
  for (const auto& [name, value] : SettingsRead(text)) names.insert(name);
  return names;
}

}  // namespace

// Returns what is wrong with a relative path, or an empty string when it may be used. The rules
// keep a path below the folder it is joined to and in the one spelling under which the maps store
// it.
std::string OutputPathProblem(const std::string& path) {
  if (path.empty()) return "empty path";
  if (path[0] == '/') return "absolute path";
  if (path.find('\\') != std::string::npos) return "backslash in path";
  if (path.find(':') != std::string::npos) return "drive or scheme in path";
  if (Lower(path) != path) return "upper-case letter in path";
  size_t start = 0;
  // Runs while start is at most the size, so a trailing slash is caught: for "gui/" the second
  // round starts at 4, finds an empty part and reports it.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.empty()) return "empty part in path";
    if (part == "..") return "\"..\" in path";
    if (part == ".") return "\".\" in path";
    start = end + 1;
  }
  return "";
}

// Runs the recipes in name order, then the checks, then the writing. The order of names matters,
// because a recipe can use pictures and fonts made by the recipes before it.
void Generator::run() {
  std::vector<fs::path> recipes;
  for (const auto& entry : fs::directory_iterator(options_.art))
    if (entry.is_regular_file() && entry.path().extension() == ".txt") recipes.push_back(entry.path());
  std::sort(recipes.begin(), recipes.end());
  if (recipes.empty()) throw std::runtime_error("no recipes in " + options_.art.string());
  for (const fs::path& file : recipes) recipeRun(RecipeParse(file.filename().string(), FileRead(file)));
  levelDataCheck();
  guiDataCheck();
  animationDataCheck();
  levelSettingsCheck();

  for (const auto& [path, bytes] : outputs_) {
    fs::path target = options_.out / path;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test covers both steps: a stream that failed to open stays failed through the write.
    if (!out) throw std::runtime_error("cannot write " + target.string());
  }
}

// Nothing stays open from one recipe file to the next, but finished pictures, outputs and copied
// fonts do remain available.
void Generator::recipeRun(const std::vector<RecipeLine>& lines) {
  for (const RecipeLine& line : lines) command(line);
  // A recipe file closes what it opened.
  pictureClose();
  pageClose();
  soundClose();
  coordsClose();
}

// Stores finished bytes under a checked path. A path in brushes_ counts as taken too, although its
// picture no longer has a file of its own.
void Generator::output(const RecipeLine& line, const std::string& path, std::string bytes) {
  std::string problem = OutputPathProblem(path);
  if (!problem.empty()) Fail(line, problem + ": " + path);
  if (outputs_.count(path) || brushes_.count(path)) Fail(line, "made twice: " + path);
  outputs_[path] = std::move(bytes);
}

// The drawing commands reach their canvas through here, so one used with no picture open is
// reported against its line.
Canvas& Generator::currentPicture(const RecipeLine& line) {
  if (pictureOpen_.empty()) Fail(line, "no picture open");
  return pictures_[pictureOpen_];
}

// Encodes the open picture, if there is one. The path goes in directly because the picture command
// has already checked it and reserved it in pictures_; the canvas stays there for brushes,
// silhouettes and animation checks.
void Generator::pictureClose() {
  if (pictureOpen_.empty()) return;
  outputs_[pictureOpen_] = PngBytes(pictures_[pictureOpen_]);
  pictureOpen_.clear();
}

// Encodes the finished track as MP3 when a bit rate was given and as WAV otherwise. It does
// nothing when no sound is open, so it can be called before any opening command.
void Generator::soundClose() {
  if (!soundOpen_) return;
  const SoundTrack& t = soundOpen_->track;
  outputs_[soundOpen_->path] = soundOpen_->mp3Kbps ? Mp3Encode(t.pcm16(), t.rate(), soundOpen_->mp3Kbps)
                                                   : wavw::Pcm16(t.pcm16(), static_cast<wavw::u32>(t.rate()));
  soundOpen_.reset();
}

// coordsOpen_ is a vector used as an optional value: it holds at most one entry, because the
// coords command closes the earlier file before adding its own.
void Generator::coordsClose() {
  if (coordsOpen_.empty()) return;
  OpenCoords& c = coordsOpen_.front();
  output(c.line, c.folder + "/coords.txt", c.text);
  coordsOpen_.clear();
}

// Places a finished picture on the open page at x, y, after checking that its size is even, that
// it lies inside the page and that it covers no other brush.
void Generator::brushPut(const RecipeLine& line, const std::string& name, int x, int y) {
  if (pageOpen_.empty()) Fail(line, "no page open");
  Page& page = pageOpen_.front();
  const Canvas& picture = pictures_.at(name);
  Brush b{name, x, y, picture.width(), picture.height()};
  if (b.w % 2 || b.h % 2) Fail(line, "brush size must be even: " + name);
  if (b.x < 0 || b.y < 0 || b.x + b.w > page.canvas.width() || b.y + b.h > page.canvas.height())
    Fail(line, "brush outside its page: " + name);
  // The comparisons are strict, so brushes may touch: with one at x 0 and 64 wide, another at x 64
  // passes because 64 < 64 is false.
  for (const Brush& o : page.brushes)
    if (b.x < o.x + o.w && o.x < b.x + b.w && b.y < o.y + o.h && o.y < b.y + b.h)
      Fail(line, "brush " + name + " overlaps " + o.name);
  page.canvas.paste(picture, b.x, b.y);
  page.brushes.push_back(b);
  // The picture now lives in the page only.
  outputs_.erase(name);
  // The entry keeps the name known to the later checks and blocks a second output with it. The
  // canvas itself stays in pictures_.
  brushes_[name] = page.folder + "/texturepage" + std::to_string(page.number) + ".png";
}

// items <seed> <count> <entity prefix> <w> <h> <left> <top> <right> <bottom>:
// count seeded pictures named prefix + three digits, each with an opaque
// centre of at least 48 by 48 so a tap grid of 48 always meets it, packed
// into the open page below its brushes and listed in the open coords file,
// one a cell of a grid over the box (scene coordinates, origin at the
// centre), jittered inside its cell so that no two overlap.
void Generator::itemsScatter(const RecipeLine& line) {
  WordCount(line, 10);
  if (pageOpen_.empty() || coordsOpen_.empty()) Fail(line, "needs an open page and an open coords file");
  // All the variation below comes from this one generator, so the number and order of its calls
  // decide the result: an extra draw shifts every item after it.
  Prng prng(static_cast<uint64_t>(WordInt(line, 1)));
  int count = WordInt(line, 2);
  const std::string& prefix = Word(line, 3);
  int w = WordInt(line, 4), h = WordInt(line, 5);
  int left = WordInt(line, 6), top = WordInt(line, 7), right = WordInt(line, 8), bottom = WordInt(line, 9);
  if (count < 1 || count > 999) Fail(line, "count must be 1 to 999");
  if (prefix.find_first_of(",\r\n") != std::string::npos) Fail(line, "a name holds no comma or line break");
  // At the smallest size, 56, the 48 by 48 centre starts at 28 - 24 = 4 and leaves a margin of 4
  // on each side.
  if (w < 56 || h < 56 || w % 2 || h % 2) Fail(line, "item size must be even and at least 56");
  // Rounds down to whole rows. A box given upside down ends up with no positive row count and is
  // refused by the next line.
  int rows = (bottom - top) / h;
  if (rows < 1) Fail(line, "the box is lower than one item");
  // Rounds up so that rows times cols holds every item. A box 800 wide and 600 high with 50 items
  // of 64 by 64 gives 600 / 64 = 9 rows, (50 + 8) / 9 = 6 columns and cells 800 / 6 = 133 wide.
  int cols = (count + rows - 1) / rows;
  int cellW = (right - left) / cols;
  if (cellW < w) Fail(line, "the items do not fit in the box");
  Page& page = pageOpen_.front();
  int pageY = 0;
  // Finds the lowest edge of the brushes already on the page; the new items are laid out in rows
  // from there down.
  for (const Brush& b : page.brushes) pageY = std::max(pageY, b.y + b.h);
  int perPageRow = page.canvas.width() / w;
  if (perPageRow < 1) Fail(line, "the page is narrower than one item");
  const std::string folder = coordsOpen_.front().folder;
  for (int i = 0; i < count; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", i);
    // The coordinates file gets the name as the recipe spells it, while the picture is stored
    // under the folded path. levelDataCheck folds names in the same way, so the two meet again.
    std::string entity = prefix + number + ".png";
    std::string path = folder + "/" + Lower(entity);
    std::string problem = OutputPathProblem(path);
    if (!problem.empty()) Fail(line, problem + ": " + path);
    if (pictures_.count(path)) Fail(line, "made twice: " + path);
    // Braces evaluate their contents from left to right, which fixes which draw becomes red, green
    // and blue. Ordinary call arguments would not promise that.
    Rgba body{static_cast<uint8_t>(prng.range(40, 230)), static_cast<uint8_t>(prng.range(40, 230)),
              static_cast<uint8_t>(prng.range(40, 230)), 255};
    Rgba rim = RgbaMix(body, Rgba{255, 255, 255, 255}, 1, 2);
    Canvas c(w, h);
    c.ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2, rim);
    c.ellipse(w / 2, h / 2, w / 2 - 5, h / 2 - 5, body);
    c.rect(w / 2 - 24, h / 2 - 24, 48, 48, body);
    c.ellipse(w / 2 - 6, h / 2 - 6, 6, 6, rim);
    // The canvas goes into pictures_ because brushPut finds it there by path. It never enters
    // outputs_, since an item exists only on its page.
    pictures_[path] = c;
    // The page fills row by row, without gaps, while the scene below fills column by column; the
    // two layouts are independent.
    brushPut(line, path, (i % perPageRow) * w, pageY + (i / perPageRow) * h);
    int cellX = left + (i / rows) * cellW, cellY = top + (i % rows) * h;
    // The jitter is at most half the spare width, so an item stays in its cell. With cells of 133
    // and items of 64 it is up to 69 / 2 = 34 either way: the centre lies 32 to 100 into the cell
    // and the item covers 0 to 132. Only x moves; rows are exactly one item high.
    int x = cellX + cellW / 2 + prng.range(-(cellW - w) / 2, (cellW - w) / 2);
    int y = cellY + h / 2;
    coordsOpen_.front().text += entity + "," + std::to_string(x) + "," + std::to_string(y) + "\n";
  }
}

// Writes the page image and its listing. The listing starts with the image path, then has one
// "name,x,y,w,h" line per brush. The CRLF goes before each brush and not after it, so the text
// ends without a line break.
void Generator::pageClose() {
  if (pageOpen_.empty()) return;
  Page& page = pageOpen_.front();
  const std::string base = page.folder + "/texturepage" + std::to_string(page.number);
  std::string text = base + ".png";
  for (const Brush& b : page.brushes)
    text += "\r\n" + b.name + "," + std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.w) + "," +
            std::to_string(b.h);
  output(page.line, base + ".png", PngBytes(page.canvas));
  output(page.line, base + ".txt", text);
  pageOpen_.clear();
}

// Goes from the path a font was copied to back to the file it came from. A label can therefore use
// only a font that an earlier fonts or font command has put into the output.
std::string Generator::fontSource(const RecipeLine& line, const std::string& outputPath) {
  auto it = fontFiles_.find(outputPath);
  if (it == fontFiles_.end()) Fail(line, "no font copied to " + outputPath);
  return it->second;
}

void Generator::fontsCopyAll(const RecipeLine& line) {
  std::vector<fs::path> fonts;
  if (fs::is_directory(options_.fonts))
    for (const auto& entry : fs::directory_iterator(options_.fonts))
      if (entry.path().extension() == ".ttf") fonts.push_back(entry.path());
  std::sort(fonts.begin(), fonts.end());
  if (fonts.empty()) Fail(line, "no TrueType fonts in " + options_.fonts.string());
  for (const fs::path& f : fonts) {
    // Source names that differ only in case fold to the same target, and output then reports the
    // second as made twice.
    std::string target = "fonts/" + Lower(f.filename().string());
    output(line, target, FileRead(f));
    fontFiles_[target] = f.string();
  }
}

// Runs one recipe line. It first closes what the new command ends, then picks the branch by the
// first word, which has to exist. Each branch checks its words before it changes any state, apart
// from outputs that are closed on the way.
void Generator::command(const RecipeLine& line) {
  const std::string& op = line.words[0];
  // Opening a new output closes the one before it.
  if (op == "picture" || op == "page" || op == "sound" || op == "music" || op == "silhouette" || op == "hitmask" || op == "fonts" ||
      op == "font" || op == "coords") {
    pictureClose();
    soundClose();
    // A page stays open across picture and coords: pictures can then be drawn and placed on it one
    // after another, and items can find both a page and a coordinates file open. The other
    // commands in this group end the page.
    if (op != "picture" && op != "coords") pageClose();
    if (op == "coords") coordsClose();
  }

  if (op == "picture") {
    WordCount(line, 4);
    const std::string& path = Word(line, 1);
    int w = WordInt(line, 2), h = WordInt(line, 3);
    // Sizes are even from the start because brushPut accepts nothing else.
    if (w <= 0 || h <= 0 || w % 2 || h % 2) Fail(line, "picture size must be even and positive");
    std::string problem = OutputPathProblem(path);
    if (!problem.empty()) Fail(line, problem + ": " + path);
    if (pictures_.count(path) || outputs_.count(path)) Fail(line, "made twice: " + path);
    // Entering the canvas now reserves the name while the picture is still being drawn; its bytes
    // reach outputs_ only when it closes.
    pictures_[path] = Canvas(w, h);
    pictureOpen_ = path;
  } else if (op == "fill") {
    WordCount(line, 2);
    Canvas& c = currentPicture(line);
    c.rect(0, 0, c.width(), c.height(), Colour(line, 1));
  } else if (op == "rect") {
    WordCount(line, 6);
    currentPicture(line).rect(WordInt(line, 1), WordInt(line, 2), WordInt(line, 3), WordInt(line, 4), Colour(line, 5));
  } else if (op == "disc") {
    WordCount(line, 5);
    int r = WordInt(line, 3);
    currentPicture(line).ellipse(WordInt(line, 1), WordInt(line, 2), r, r, Colour(line, 4));
  } else if (op == "ellipse") {
    WordCount(line, 6);
    currentPicture(line).ellipse(WordInt(line, 1), WordInt(line, 2), WordInt(line, 3), WordInt(line, 4),
                                 Colour(line, 5));
  } else if (op == "gradient") {
    WordCount(line, 8);
    const std::string& dir = Word(line, 7);
    if (dir != "v" && dir != "h") Fail(line, "direction must be v or h");
    currentPicture(line).gradient(WordInt(line, 1), WordInt(line, 2), WordInt(line, 3), WordInt(line, 4),
                                  Colour(line, 5), Colour(line, 6), dir == "v");
  } else if (op == "clutter") {
    WordCount(line, 11);
    Canvas& c = currentPicture(line);
    Prng prng(static_cast<uint64_t>(WordInt(line, 1)));
    int count = WordInt(line, 2), x = WordInt(line, 3), y = WordInt(line, 4), w = WordInt(line, 5),
        h = WordInt(line, 6), minR = WordInt(line, 7), maxR = WordInt(line, 8);
    Rgba from = Colour(line, 9), to = Colour(line, 10);
    for (int i = 0; i < count; ++i) {
      int r = prng.range(minR, maxR);
      // The centre stays one radius away from each side, so the whole disc lies in the box: with x
      // 0, w 100 and r 10 it is drawn between 10 and 90. These are separate steps, so cx always
      // takes its draw before cy.
      int cx = prng.range(x + r, x + w - r), cy = prng.range(y + r, y + h - r);
      c.ellipse(cx, cy, r, r, RgbaMix(from, to, prng.range(0, 255), 255));
    }
  } else if (op == "label") {
    WordCount(line, 7);
    Canvas& c = currentPicture(line);
    LabelDraw(c, fontSource(line, Word(line, 4)), WordInt(line, 3), WordInt(line, 1), WordInt(line, 2),
              Colour(line, 5), Word(line, 6));
  } else if (op == "silhouette" || op == "hitmask") {
    WordCount(line, op == "silhouette" ? 4 : 3);
    // The lookup is in pictures_, so the source may already have been packed into a page or be a
    // derived picture itself.
    auto src = pictures_.find(Word(line, 2));
    if (src == pictures_.end()) Fail(line, "no picture " + Word(line, 2) + " made before");
    Rgba ink{255, 255, 255, 255};
    if (op == "silhouette") ink = Colour(line, 3);
    Canvas derived(src->second.width(), src->second.height());
    for (int y = 0; y < derived.height(); ++y)
      for (int x = 0; x < derived.width(); ++x) {
        // The source alpha scales the ink's own alpha: ink 128 over a pixel of 200 gives 128 * 200
        // / 255 = 100.
        int a = src->second.at(x, y).a;
        // A silhouette keeps the picture's edge softness; a hit image is a hard mask.
        if (op == "silhouette" && a) derived.set(x, y, {ink.r, ink.g, ink.b, static_cast<uint8_t>(ink.a * a / 255)});
        // The cut is at half coverage: alpha 127 leaves the pixel unset and 128 sets it to full
        // white.
        if (op == "hitmask" && a >= 128) derived.set(x, y, ink);
      }
    const std::string& path = Word(line, 1);
    // This refuses a path already made, so it has to come before the canvas is stored, or an
    // existing picture would be replaced.
    output(line, path, PngBytes(derived));
    pictures_[path] = derived;
  } else if (op == "page") {
    WordCount(line, 5);
    pageClose();
    const std::string& folder = Word(line, 1);
    // The folder goes through the same rules as a file path, because the page's image, listing and
    // brush entries are all built from it.
    std::string problem = OutputPathProblem(folder);
    if (!problem.empty()) Fail(line, problem + ": " + folder);
    int n = WordInt(line, 2), w = WordInt(line, 3), h = WordInt(line, 4);
    if (n < 0 || w <= 0 || h <= 0 || w % 2 || h % 2) Fail(line, "page number or size out of range");
    pageOpen_.push_back(Page{line, folder, n, Canvas(w, h), {}});
  } else if (op == "brush") {
    WordCount(line, 4);
    // Closing first moves a picture that was just drawn into outputs_, where the next test looks
    // for it.
    pictureClose();
    const std::string& name = Word(line, 1);
    // Both maps are needed: pictures_ rules out sounds and fonts, and outputs_ rules out a picture
    // that is already on a page, since brushPut removes it from there.
    if (!pictures_.count(name) || !outputs_.count(name)) Fail(line, "no picture " + name + " made before");
    brushPut(line, name, WordInt(line, 2), WordInt(line, 3));
  } else if (op == "coords") {
    WordCount(line, 2);
    const std::string& folder = Word(line, 1);
    std::string problem = OutputPathProblem(folder);
    if (!problem.empty()) Fail(line, problem + ": " + folder);
    coordsOpen_.push_back(OpenCoords{line, folder, ""});
  } else if (op == "coord") {
    WordCount(line, 4);
    if (coordsOpen_.empty()) Fail(line, "no coords file open");
    const std::string& name = Word(line, 1);
    // The fields are split at commas and the entries at line breaks with no escaping, so a name
    // holding either would be read back wrongly.
    if (name.find_first_of(",\n\r") != std::string::npos) Fail(line, "a name holds no comma or line break");
    coordsOpen_.front().text += name + "," + std::to_string(WordInt(line, 2)) + "," + std::to_string(WordInt(line, 3)) + "\n";
  } else if (op == "items") {
    // Finishes a picture that is still open; the page and the coordinates file stay open, as
    // itemsScatter needs both.
    pictureClose();
    itemsScatter(line);
  } else if (op == "sound" || op == "music") {
    WordCount(line, op == "music" ? 5 : 4);
    const std::string& path = Word(line, 1);
    std::string problem = OutputPathProblem(path);
    if (!problem.empty()) Fail(line, problem + ": " + path);
    if (outputs_.count(path)) Fail(line, "made twice: " + path);
    int rate = WordInt(line, 2), ms = WordInt(line, 3);
    // The length is in milliseconds, so the upper limit is ten minutes.
    if (rate < 8000 || rate > 96000 || ms <= 0 || ms > 600000) Fail(line, "rate or length out of range");
    // Zero is what soundClose reads as a WAV file, and it stays zero for the sound command.
    int kbps = 0;
    if (op == "music") {
      kbps = WordInt(line, 4);
      if (rate != 22050 && rate != 44100 && rate != 48000) Fail(line, "MP3 rate must be 22050, 44100 or 48000");
      if (kbps < 32 || kbps > 320) Fail(line, "bit rate out of range");
    }
    soundOpen_ = std::make_shared<OpenSound>(OpenSound{line, path, SoundTrack(rate, ms), kbps});
  } else if (op == "envelope" || op == "tone" || op == "chirp" || op == "noise" || op == "notes") {
    if (!soundOpen_) Fail(line, "no sound open");
    SoundTrack& t = soundOpen_->track;
    if (op == "envelope") {
      WordCount(line, 3);
      t.envelopeSet(WordInt(line, 1), WordInt(line, 2));
    } else if (op == "tone") {
      WordCount(line, 5);
      t.tone(WordReal(line, 1), WordReal(line, 2), WordInt(line, 3), WordInt(line, 4));
    } else if (op == "chirp") {
      WordCount(line, 6);
      t.chirp(WordReal(line, 1), WordReal(line, 2), WordReal(line, 3), WordInt(line, 4), WordInt(line, 5));
    } else if (op == "noise") {
      WordCount(line, 5);
      t.noise(static_cast<uint64_t>(WordInt(line, 1)), WordReal(line, 2), WordInt(line, 3), WordInt(line, 4));
    } else {
      // notes <bpm> <amp> <note or -> ...: one beat each from the start.
      int bpm = WordInt(line, 1);
      if (bpm <= 0 || line.words.size() < 4) Fail(line, "needs a tempo, a volume and notes");
      double amp = WordReal(line, 2);
      // Length of a beat in whole milliseconds: 120 bpm gives 500, and 130 gives 461 with the rest
      // dropped. The third note, at word 5, starts at (5 - 3) * 500 = 1000.
      int beat = 60000 / bpm;
      for (size_t i = 3; i < line.words.size(); ++i) {
        // A rest adds no sound but still uses up its beat, because start times come from the
        // word's position.
        if (line.words[i] == "-") continue;
        double hz = SoundTrack::NoteHz(line.words[i]);
        if (hz <= 0) Fail(line, "not a note: " + line.words[i]);
        t.tone(hz, amp, static_cast<int>(i - 3) * beat, beat);
      }
    }
  } else if (op == "fonts") {
    WordCount(line, 1);
    fontsCopyAll(line);
  } else if (op == "font") {
    // font <file in the font folder> <output path>: one more copy under another name.
    WordCount(line, 3);
    const std::string& name = Word(line, 1);
    // A slash would let the name lead out of the font folder or into a folder below it.
    if (name.find('/') != std::string::npos) Fail(line, "font file name must be a plain name: " + name);
    fs::path source = options_.fonts / name;
    output(line, Word(line, 2), FileRead(source));
    // Recorded under the output path, so that labels can use the copy by that name.
    fontFiles_[Word(line, 2)] = source.string();
  } else {
    Fail(line, "unknown command");
  }
}

// Checks that every picture a coordinates file names exists, either made by a recipe or present in
// the data folder. On the way it also refuses data files whose path has upper-case letters or is
// made by a recipe as well.
void Generator::levelDataCheck() {
  // Coordinates files: hand-written ones in data/ and generated ones.
  std::vector<std::pair<std::string, std::string>> coords;  // path, text
  for (const auto& [path, bytes] : outputs_)
    if (fs::path(path).filename() == "coords.txt") coords.emplace_back(path, bytes);
  if (!options_.data.empty() && fs::is_directory(options_.data)) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(options_.data))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::string rel = fs::relative(file, options_.data).generic_string();
      if (Lower(rel) != rel) throw RecipeError("data/" + rel + ": upper-case letter in a data path");
      // Both would claim the same relative path in the finished game data, so neither is allowed
      // to win silently.
      if (outputs_.count(rel)) throw RecipeError("data/" + rel + ": also made by a recipe");
      if (file.filename() == "coords.txt") coords.emplace_back(rel, FileRead(file));
    }
  }
  // A picture may be a file of its own, a brush inside a page, or a hand-written data file; any of
  // the three will do.
  auto exists = [&](const std::string& path) {
    return outputs_.count(path) || brushes_.count(path) ||
           (!options_.data.empty() && fs::exists(options_.data / path));
  };
  for (const auto& [rel, text] : coords) {
    std::string folder = fs::path(rel).parent_path().generic_string();
    std::istringstream lines(text);
    std::string entry;
    int number = 0;
    while (std::getline(lines, entry)) {
      ++number;
      // getline leaves the CR of a CRLF file in place. Without this a blank line would read as a
      // name of one character and not end the list.
      if (!entry.empty() && entry.back() == '\r') entry.pop_back();
      std::string name = entry.substr(0, entry.find(','));
      if (name.empty()) break;  // the loader stops at the first empty name
      // Generated files are named by their output path and hand-written ones get "data/" in front,
      // so the message points at the right place.
      std::string where = (outputs_.count(rel) ? "" : "data/") + rel + ":" + std::to_string(number) + ": ";
      if (entry.find(',') == std::string::npos) throw RecipeError(where + "expected name,x,y");
      if (name.rfind("PAR-", 0) == 0 || name.rfind("TSK-", 0) == 0 || name.find("tutorial-") != std::string::npos)
        continue;  // these draw no picture
      // The marker may stand anywhere in the name, and what precedes it is dropped: "CMN-Door.png"
      // becomes "common/door.png". Otherwise "Key.png" in scenes/attic becomes
      // "scenes/attic/key.png".
      size_t cmn = name.find("CMN-");
      std::string picture = Lower(cmn != std::string::npos ? "common/" + name.substr(cmn + 4) : folder + "/" + name);
      // An animated entry is looked for with .xml in place of its extension, so "ANM-fan.png"
      // needs "anm-fan.xml" in its folder; a picture under the unchanged name is accepted as well.
      if (name.rfind("ANM-", 0) == 0) {
        std::string animation = fs::path(picture).replace_extension(".xml").generic_string();
        if (!exists(animation) && !exists(picture)) throw RecipeError(where + "no animation " + animation);
      } else if (!exists(picture)) {
        throw RecipeError(where + "no picture " + picture);
      }
    }
  }
}

}  // namespace demogen

namespace demogen {

// Tells whether a path names a recipe output, a packed brush or a regular data file. The path
// rules come first, so a name with ".." cannot match something outside the data folder, and
// callers fold the case beforehand.
bool Generator::fileMade(const std::string& path) const {
  if (!OutputPathProblem(path).empty()) return false;
  return outputs_.count(path) || brushes_.count(path) ||
         (!options_.data.empty() && fs::is_regular_file(options_.data / path));
}

// Reads each layout below data/gui with its includes and checks that the pictures, fonts,
// animations and text keys its elements name can be found.
void Generator::guiDataCheck() {
  std::set<std::string> stringKeys;
  // Without strings.txt the set stays empty, and then any text key in a layout is an error.
  if (!options_.data.empty() && fs::is_regular_file(options_.data / "strings.txt"))
    stringKeys = SettingNames(FileRead(options_.data / "strings.txt"));
  static const std::set<std::string> kPictureKeys = {
      "image",    "buttonImage", "buttonDownImage", "buttonDisabledImage", "disabledImage", "fillImage",
      "sliderImage", "sliderImageDown", "imageOff", "imageOffOver",      "imageOn",       "imageOnOver"};
  // Resolves an include against the data folder only; a layout cannot include something a recipe
  // makes.
  auto includeRead = [&](const std::string& path) {
    std::string file = Lower(path);
    if (!OutputPathProblem(file).empty() || !fs::is_regular_file(options_.data / file))
      throw std::runtime_error("no file data/" + file);
    return FileRead(options_.data / file);
  };
  for (const std::string& rel : DataFiles(options_.data, "gui", ".txt")) {
    std::string text = FileRead(options_.data / rel);
    // Settings files (achievement and item lists) live beside the layouts; a
    // layout always opens an element.
    if (text.find('{') == std::string::npos) continue;
    const std::string where = "data/" + rel + ": ";
    GuiLayout layout;
    // A reading error is thrown again as a recipe error, with the layout file's name in front.
    try {
      layout = GuiLayoutRead(text, includeRead);
    } catch (const GuiLayoutError& e) {
      throw RecipeError(where + e.what());
    }
    // A file without elements holds styles for others to include.
    if (layout.roots.empty() && layout.styles.empty()) throw RecipeError(where + "no element and no style");
    auto check = [&](const GuiElement& element) {
      std::string who = element.type + (element.get("name").empty() ? "" : " " + element.get("name"));
      for (const auto& [key, value] : element.settings) {
        // Matches "screen" followed by digits alone: "screen1" names a picture, while "screen" and
        // "screenWidth" do not.
        bool screen = key.size() > 6 && key.rfind("screen", 0) == 0 &&
                      key.find_first_not_of("0123456789", 6) == std::string::npos;
        std::string kind = kPictureKeys.count(key) || screen ? "picture"
                           : key == "font"                   ? "font"
                           : key == "xml"                    ? "animation"
                                                             : "";
        // An empty kind means the key does not name a file, and an empty value means nothing was
        // chosen; both are passed over.
        if (!kind.empty() && !value.empty() && !fileMade(Lower(value)))
          throw RecipeError(where + who + ": " + key + " names no " + kind + " " + value);
        if (key == "textKey" && !value.empty() && !stringKeys.count(Lower(value)))
          throw RecipeError(where + who + ": textKey \"" + value + "\" is not in data/strings.txt");
      }
    };
    for (const GuiElement& root : layout.roots) root.walk(check);
  }
}

// Each level's settings file names files that exist and a next level whose
// folder exists (after "map->", the map's pointer to it).
void Generator::levelSettingsCheck() {
  if (options_.data.empty() || !fs::is_directory(options_.data / "scenes")) return;
  std::vector<std::string> levels;
  for (const auto& entry : fs::directory_iterator(options_.data / "scenes"))
    if (entry.is_directory()) levels.push_back(entry.path().filename().string());
  std::sort(levels.begin(), levels.end());
  for (const std::string& level : levels) {
    // The settings file carries the name of its folder: level "attic" is read from
    // scenes/attic/attic.txt.
    const std::string rel = "scenes/" + level + "/" + level + ".txt";
    if (!fs::is_regular_file(options_.data / rel)) continue;  // a level loads without one
    std::map<std::string, std::string> settings = SettingsRead(FileRead(options_.data / rel));
    // Filled in before the loop so that the default file is checked too. The key is lower case
    // because SettingsRead folds names; one set to an empty value keeps it.
    if (!settings.count("gui")) settings["gui"] = "gui/hogGui/hogGui.txt";  // the level's default HUD
    for (const char* key : {"music", "ambient", "GUI"}) {
      // Indexing adds an empty value for a setting that is absent, and the next test then lets it
      // pass.
      const std::string& value = settings[Lower(key)];
      if (!value.empty() && !fileMade(Lower(value)))
        throw RecipeError("data/" + rel + ": " + key + " names no file " + value);
    }
    std::string next = settings["act1nextlev"];
    // Drops the five characters of the prefix, so "map->attic" and "attic" are checked alike.
    if (next.rfind("map->", 0) == 0) next = next.substr(5);
    // The name has to be a single folder directly below scenes, so a slash is refused. It is not
    // folded here, which means an upper-case letter is an error and not a match.
    if (!next.empty() && (!OutputPathProblem(next).empty() || next.find('/') != std::string::npos ||
                          !fs::is_directory(options_.data / "scenes" / next)))
      throw RecipeError("data/" + rel + ": ACT1NextLev names no level " + next);
  }
}

// Scans each XML file in the data folder with regular expressions, not a parser. It needs a
// sequence element, an image that exists, at least one frame whose picture is available, and
// existing files for the sounds that are played.
void Generator::animationDataCheck() {
  // Matches opening and self-closing tags whose attribute values are in double quotes. Group 1 is
  // the tag name and group 2 the raw attribute list, which kAttribute then takes apart.
  static const std::regex kTag("<([A-Za-z_][A-Za-z0-9_]*)((?:\\s+[A-Za-z_][A-Za-z0-9_]*\\s*=\\s*\"[^\"]*\")*)\\s*/?>");
  static const std::regex kAttribute("([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*\"([^\"]*)\"");
  static const std::regex kSound("PlaySound\\('([^']*)'\\)");
  for (const std::string& rel : DataFiles(options_.data, "", ".xml")) {
    const std::string where = "data/" + rel + ": ";
    const std::string text = FileRead(options_.data / rel);
    // Keeps the slash at the end. With no slash in rel, rfind gives npos, which wraps to 0 when 1
    // is added, so the folder is empty.
    const std::string folder = rel.substr(0, rel.rfind('/') + 1);
    if (text.find("<sequence") == std::string::npos) throw RecipeError(where + "no sequence element");
    std::string image;
    int frames = 0;
    for (auto tag = std::sregex_iterator(text.begin(), text.end(), kTag); tag != std::sregex_iterator(); ++tag) {
      std::map<std::string, std::string> attributes;
      const std::string list = (*tag)[2].str();
      for (auto a = std::sregex_iterator(list.begin(), list.end(), kAttribute); a != std::sregex_iterator(); ++a)
        attributes.emplace((*a)[1].str(), (*a)[2].str());  // the first of a name counts
      // Only the first img counts, and it has to come before the frames that cut areas from it, as
      // they use the image known at that point.
      if ((*tag)[1] == "img" && image.empty()) {
        image = Lower(folder + attributes["name"] + ".png");
        // The loader asks for the image as a file, not as a page brush.
        if (!outputs_.count(image) && !fs::is_regular_file(options_.data / image))
          throw RecipeError(where + "img names no picture file " + image);
      }
      // A missing attribute and one that does not start with a number both read as 0.
      auto number = [&](const char* key) { return attributes.count(key) ? std::atoi(attributes[key].c_str()) : 0; };
      // Elements without a width and height other than zero are not frames and are neither counted
      // nor checked.
      if (!attributes.count("w") || !number("w") || !number("h")) continue;
      ++frames;
      // Such a frame brings its own picture, so the shared image and the area test below do not
      // apply to it.
      if (attributes.count("texPgFn") && !attributes["texPgFn"].empty()) {
        if (!fileMade(Lower(attributes["texPgFn"])))
          throw RecipeError(where + "frame names no picture " + attributes["texPgFn"]);
        continue;
      }
      // Sizes are known only for pictures drawn by recipes, so the image has to be one of those
      // for its frames to be measured.
      auto picture = pictures_.find(image);
      if (picture == pictures_.end()) throw RecipeError(where + "a frame cuts an area from no picture");
      // The far edge may equal the picture's size: x 64 with w 64 fits a picture 128 wide, while x
      // 65 does not.
      int x = number("x"), y = number("y"), w = number("w"), h = number("h");
      if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > picture->second.width() || y + h > picture->second.height())
        throw RecipeError(where + "a frame's area lies outside " + image);
    }
    if (image.empty()) throw RecipeError(where + "no img element");
    if (!frames) throw RecipeError(where + "no frame with a picture");
    // Searches the whole text again, not only the matched tags, so a call found anywhere in the
    // file is checked.
    for (auto s = std::sregex_iterator(text.begin(), text.end(), kSound); s != std::sregex_iterator(); ++s)
      if (!fileMade(Lower((*s)[1].str()))) throw RecipeError(where + "plays no sound file " + (*s)[1].str());
  }
}

}  // namespace demogen
