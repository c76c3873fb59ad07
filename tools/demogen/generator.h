// Runs every recipe of an art folder, checks the result and the level data,
// and writes the files below one output folder.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "raster.h"
#include "recipe.h"

namespace demogen {

struct GeneratorOptions {
  std::filesystem::path art;    // recipes: every *.txt, in name order
  std::filesystem::path data;   // hand-written data, read for the checks (may be empty)
  std::filesystem::path fonts;  // the DejaVu TrueType folder
  std::filesystem::path out;    // the game folder
};

// A recipe output path is relative, lower case, '/'-separated and has no
// "." or ".." part, so nothing can land outside the output folder. Returns
// the problem, or "" when the path is good.
std::string OutputPathProblem(const std::string& path);

class Generator {
 public:
  explicit Generator(GeneratorOptions options) : options_(std::move(options)) {}
  // Throws RecipeError (or std::runtime_error) on the first problem; writes
  // nothing unless every recipe and check passed.
  void run();
  // The files made, by output path.
  const std::map<std::string, std::string>& outputs() const { return outputs_; }

 private:
  struct Brush {
    std::string name;
    int x, y, w, h;
  };
  struct Page {
    RecipeLine line;
    std::string folder;
    int number;
    Canvas canvas;
    std::vector<Brush> brushes;
  };

  void recipeRun(const std::vector<RecipeLine>& lines);
  void command(const RecipeLine& line);
  void pictureClose();
  void pageClose();
  void soundClose();
  void coordsClose();
  void brushPut(const RecipeLine& line, const std::string& name, int x, int y);
  void itemsScatter(const RecipeLine& line);
  void output(const RecipeLine& line, const std::string& path, std::string bytes);
  Canvas& currentPicture(const RecipeLine& line);
  std::string fontSource(const RecipeLine& line, const std::string& outputPath);
  void fontsCopyAll(const RecipeLine& line);
  void levelDataCheck();
  void guiDataCheck();
  void levelSettingsCheck();
  void animationDataCheck();
  bool fileMade(const std::string& path) const;

  GeneratorOptions options_;
  std::map<std::string, std::string> outputs_;
  std::map<std::string, Canvas> pictures_;       // every picture made, for derivations and pages
  std::map<std::string, std::string> brushes_;   // brush path -> page image
  std::map<std::string, std::string> fontFiles_;  // output font path -> source file
  std::string pictureOpen_;
  std::vector<Page> pageOpen_;  // zero or one
  struct OpenSound;
  std::shared_ptr<OpenSound> soundOpen_;
  struct OpenCoords {
    RecipeLine line;
    std::string folder;
    std::string text;
  };
  std::vector<OpenCoords> coordsOpen_;  // zero or one
};

}  // namespace demogen
