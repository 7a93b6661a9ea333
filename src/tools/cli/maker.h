#pragma once

// Crosswords made as `generate` and `catalogue build` make them: every clue fitted to its cell on the
// play board, and the file written with the pictures its picture clues name.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/generator/crossword_maker.h"

namespace strilka::cli {

class BoardView;

// --stage Easy|Normal|Hard|Extra
Stage StageOption(const std::string& name);

// The play board's own fit check for clues on a stage's board, on the smaller phone screen (where whole
// pixels round tightest); remembered, as the fill asks it for many words.
class ClueFitter {
 public:
  ClueFitter(Language language, Stage stage);
  ~ClueFitter();
  bool operator()(const std::string& clue, Vec2i area);
  // The same view for laying whole crosswords out: one board view per process.
  BoardView& view() { return *view_; }

 private:
  static constexpr float kMargin = 6;  // layout units: three pixels on this screen
  std::unique_ptr<BoardView> view_;
  std::map<std::pair<std::string, std::pair<int, int>>, bool> known_;
};

struct Made {
  std::optional<Crossword> crossword;
  Generator::MakeReport report;
  std::vector<std::string> unfit;
};

Made MakeOne(Generator::MakeOptions o, const Generator::WordFind& find, const Generator::ClueLexicon& clues,
             ClueFitter& fitter);

// The bundled picture clues of a language.
Generator::PictureLexicon LoadPictures(Language language);

// The file with the pictures its picture clues name.
void WriteCrossword(const Crossword& crossword, const std::string& path,
                    const Generator::PictureLexicon& lexicon);

}  // namespace strilka::cli
