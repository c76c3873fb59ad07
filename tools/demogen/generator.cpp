#include "generator.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "platform/png_writer.h"
#include "platform/wav_writer.h"
#include "mp3_encoder.h"
#include "sound_synth.h"

namespace fs = std::filesystem;

namespace demogen {

struct Generator::OpenSound {
  RecipeLine line;
  std::string path;
  SoundTrack track;
  int mp3Kbps = 0;  // 0: a WAV file
};

namespace {

std::string FileRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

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

}  // namespace

std::string OutputPathProblem(const std::string& path) {
  if (path.empty()) return "empty path";
  if (path[0] == '/') return "absolute path";
  if (path.find('\\') != std::string::npos) return "backslash in path";
  if (path.find(':') != std::string::npos) return "drive or scheme in path";
  if (Lower(path) != path) return "upper-case letter in path";
  size_t start = 0;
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

void Generator::run() {
  std::vector<fs::path> recipes;
  for (const auto& entry : fs::directory_iterator(options_.art))
    if (entry.is_regular_file() && entry.path().extension() == ".txt") recipes.push_back(entry.path());
  std::sort(recipes.begin(), recipes.end());
  if (recipes.empty()) throw std::runtime_error("no recipes in " + options_.art.string());
  for (const fs::path& file : recipes) recipeRun(RecipeParse(file.filename().string(), FileRead(file)));
  levelDataCheck();

  for (const auto& [path, bytes] : outputs_) {
    fs::path target = options_.out / path;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + target.string());
  }
}

void Generator::recipeRun(const std::vector<RecipeLine>& lines) {
  for (const RecipeLine& line : lines) command(line);
  // A recipe file closes what it opened.
  pictureClose();
  pageClose();
  soundClose();
}

void Generator::output(const RecipeLine& line, const std::string& path, std::string bytes) {
  std::string problem = OutputPathProblem(path);
  if (!problem.empty()) Fail(line, problem + ": " + path);
  if (outputs_.count(path) || brushes_.count(path)) Fail(line, "made twice: " + path);
  outputs_[path] = std::move(bytes);
}

Canvas& Generator::currentPicture(const RecipeLine& line) {
  if (pictureOpen_.empty()) Fail(line, "no picture open");
  return pictures_[pictureOpen_];
}

void Generator::pictureClose() {
  if (pictureOpen_.empty()) return;
  outputs_[pictureOpen_] = PngBytes(pictures_[pictureOpen_]);
  pictureOpen_.clear();
}

void Generator::soundClose() {
  if (!soundOpen_) return;
  const SoundTrack& t = soundOpen_->track;
  outputs_[soundOpen_->path] = soundOpen_->mp3Kbps ? Mp3Encode(t.pcm16(), t.rate(), soundOpen_->mp3Kbps)
                                                   : wavw::Pcm16(t.pcm16(), static_cast<wavw::u32>(t.rate()));
  soundOpen_.reset();
}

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
    std::string target = "fonts/" + Lower(f.filename().string());
    output(line, target, FileRead(f));
    fontFiles_[target] = f.string();
  }
}

void Generator::command(const RecipeLine& line) {
  const std::string& op = line.words[0];
  // Opening a new output closes the one before it.
  if (op == "picture" || op == "page" || op == "sound" || op == "music" || op == "silhouette" || op == "hitmask" || op == "fonts" ||
      op == "font") {
    pictureClose();
    soundClose();
    if (op != "picture") pageClose();
  }

  if (op == "picture") {
    WordCount(line, 4);
    const std::string& path = Word(line, 1);
    int w = WordInt(line, 2), h = WordInt(line, 3);
    if (w <= 0 || h <= 0 || w % 2 || h % 2) Fail(line, "picture size must be even and positive");
    std::string problem = OutputPathProblem(path);
    if (!problem.empty()) Fail(line, problem + ": " + path);
    if (pictures_.count(path) || outputs_.count(path)) Fail(line, "made twice: " + path);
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
    auto src = pictures_.find(Word(line, 2));
    if (src == pictures_.end()) Fail(line, "no picture " + Word(line, 2) + " made before");
    Rgba ink{255, 255, 255, 255};
    if (op == "silhouette") ink = Colour(line, 3);
    Canvas derived(src->second.width(), src->second.height());
    for (int y = 0; y < derived.height(); ++y)
      for (int x = 0; x < derived.width(); ++x) {
        int a = src->second.at(x, y).a;
        // A silhouette keeps the picture's edge softness; a hit image is a hard mask.
        if (op == "silhouette" && a) derived.set(x, y, {ink.r, ink.g, ink.b, static_cast<uint8_t>(ink.a * a / 255)});
        if (op == "hitmask" && a >= 128) derived.set(x, y, ink);
      }
    const std::string& path = Word(line, 1);
    output(line, path, PngBytes(derived));
    pictures_[path] = derived;
  } else if (op == "page") {
    WordCount(line, 5);
    pageClose();
    const std::string& folder = Word(line, 1);
    std::string problem = OutputPathProblem(folder);
    if (!problem.empty()) Fail(line, problem + ": " + folder);
    int n = WordInt(line, 2), w = WordInt(line, 3), h = WordInt(line, 4);
    if (n < 0 || w <= 0 || h <= 0 || w % 2 || h % 2) Fail(line, "page number or size out of range");
    pageOpen_.push_back(Page{line, folder, n, Canvas(w, h), {}});
  } else if (op == "brush") {
    WordCount(line, 4);
    pictureClose();
    if (pageOpen_.empty()) Fail(line, "no page open");
    Page& page = pageOpen_.front();
    const std::string& name = Word(line, 1);
    auto pic = pictures_.find(name);
    if (pic == pictures_.end() || !outputs_.count(name)) Fail(line, "no picture " + name + " made before");
    Brush b{name, WordInt(line, 2), WordInt(line, 3), pic->second.width(), pic->second.height()};
    if (b.w % 2 || b.h % 2) Fail(line, "brush size must be even: " + name);
    if (b.x < 0 || b.y < 0 || b.x + b.w > page.canvas.width() || b.y + b.h > page.canvas.height())
      Fail(line, "brush outside its page: " + name);
    for (const Brush& o : page.brushes)
      if (b.x < o.x + o.w && o.x < b.x + b.w && b.y < o.y + o.h && o.y < b.y + b.h)
        Fail(line, "brush " + name + " overlaps " + o.name);
    page.canvas.paste(pic->second, b.x, b.y);
    page.brushes.push_back(b);
    // The picture now lives in the page only.
    outputs_.erase(name);
    brushes_[name] = page.folder + "/texturepage" + std::to_string(page.number) + ".png";
  } else if (op == "sound" || op == "music") {
    WordCount(line, op == "music" ? 5 : 4);
    const std::string& path = Word(line, 1);
    std::string problem = OutputPathProblem(path);
    if (!problem.empty()) Fail(line, problem + ": " + path);
    if (outputs_.count(path)) Fail(line, "made twice: " + path);
    int rate = WordInt(line, 2), ms = WordInt(line, 3);
    if (rate < 8000 || rate > 96000 || ms <= 0 || ms > 600000) Fail(line, "rate or length out of range");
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
      int beat = 60000 / bpm;
      for (size_t i = 3; i < line.words.size(); ++i) {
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
    if (name.find('/') != std::string::npos) Fail(line, "font file name must be a plain name: " + name);
    fs::path source = options_.fonts / name;
    output(line, Word(line, 2), FileRead(source));
    fontFiles_[Word(line, 2)] = source.string();
  } else {
    Fail(line, "unknown command");
  }
}

void Generator::levelDataCheck() {
  if (options_.data.empty() || !fs::is_directory(options_.data)) return;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(options_.data))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  auto exists = [&](const std::string& path) {
    return outputs_.count(path) || brushes_.count(path) || fs::exists(options_.data / path);
  };
  for (const fs::path& file : files) {
    std::string rel = fs::relative(file, options_.data).generic_string();
    if (Lower(rel) != rel) throw RecipeError("data/" + rel + ": upper-case letter in a data path");
    if (outputs_.count(rel)) throw RecipeError("data/" + rel + ": also made by a recipe");
    if (file.filename() != "coords.txt") continue;
    std::string folder = fs::path(rel).parent_path().generic_string();
    std::string text = FileRead(file);
    std::istringstream lines(text);
    std::string entry;
    int number = 0;
    while (std::getline(lines, entry)) {
      ++number;
      if (!entry.empty() && entry.back() == '\r') entry.pop_back();
      std::string name = entry.substr(0, entry.find(','));
      if (name.empty()) break;  // the loader stops at the first empty name
      std::string where = "data/" + rel + ":" + std::to_string(number) + ": ";
      if (entry.find(',') == std::string::npos) throw RecipeError(where + "expected name,x,y");
      if (name.rfind("PAR-", 0) == 0 || name.rfind("TSK-", 0) == 0 || name.find("tutorial-") != std::string::npos)
        continue;  // these draw no picture
      size_t cmn = name.find("CMN-");
      std::string picture = Lower(cmn != std::string::npos ? "common/" + name.substr(cmn + 4) : folder + "/" + name);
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
