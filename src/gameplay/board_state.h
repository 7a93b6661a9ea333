#pragma once

// The board as data, without an engine: which cells hold letters, which lie under clues, the clues with
// their areas and arrows, and the letters earned. The play screen draws it; the authoring tools use it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/arrow.h"
#include "model/crossword.h"
#include "platform/base/types.h"

namespace strilka {

enum class CellState {
  Empty = 0,
  Letter = 1,
  Question = 2,
  QuestionText = 3,
  QuestionImage = 4,
  Hide = 5,
  Disable = 6
};
const char* CellStateName(CellState s);

// What the board asks of the player's progress: whether the crossword in play is solved, and the
// earned letter at a grid position, if any.
class BoardLetters {
 public:
  virtual ~BoardLetters() = default;
  virtual bool CrosswordSolved() const = 0;
  virtual std::optional<char16_t> LetterAt(Vec2i position) const = 0;
  // Every letter of the word earned.
  bool CheckSolved(const std::vector<Letter>& letters) const;
};

// Cell side and spacing of a board fitted into an area, in layout units.
struct BoardGeometry {
  float cell = 0, spacing = 0;
  // The largest whole cell side (at most `maxCell`) with which `size` cells fit into `area`.
  static BoardGeometry Fit(Vec2i size, Vec2 area, float spacing, float maxCell);
  // The grid's size for `size` cells.
  Vec2 GridSize(Vec2i size) const;
  // A clue area's top-left corner from the grid's top-left corner (x right, y down) and its size.
  Vec2 Origin(Vec2i position) const;
  Vec2 AreaSize(Vec2i cells) const;
};

struct BoardCell {
  CellState state = CellState::Disable;
  char16_t letter = u' ';
  bool solved = false;     // the letter was earned
  std::vector<int> clues;  // the clues whose answers pass through this cell
};

struct BoardClue {
  const Word* word = nullptr;
  CellState state = CellState::QuestionText;  // QuestionText or QuestionImage
  bool solved = false;
  std::optional<ArrowPlacement> arrow;  // none when no rule applies
  // A text clue as shown: its lines, the board's size for clues of its kind, and whether it fits.
  std::string text;
  float fontSize = 0;
  bool fits = true;
};

class BoardState {
 public:
  static constexpr int kColumns = 12, kRows = 16, kQuestions = 30;
  // Code points of a clue that are laid out: the largest clue area never shows a tenth of it, and a
  // damaged file's clue may be any length.
  static constexpr size_t kMaxClueLength = 400;

  Vec2i size;
  BoardGeometry geometry;
  std::map<Vec2i, BoardCell> cells;  // every position of the largest board
  std::vector<BoardClue> clues;      // one per word, at most kQuestions

  // An empty board of `size` cells: cells beyond it are disabled.
  void Reset(Vec2i size, BoardGeometry geometry);
  // Lays the words out: their letter cells, the cells under their clues, and each clue's arrow for
  // `arrowPictures` arrow pictures. Words beyond the board's capacity are left out.
  void SetWords(const std::vector<Word>& words, int arrowPictures);
  // Other cell sizes for the words laid out: the arrows placed again, the rest kept.
  void Resize(BoardGeometry geometry, int arrowPictures);
  // The letters the player earned (every letter once the crossword is solved) and the solved clues.
  void ApplyLetters(const BoardLetters& letters);
  const BoardCell* At(Vec2i position) const;
};

}  // namespace strilka
