#pragma once

// The generator workbench's board as data, without an engine: the fill grids, the cells with their
// colour ids, the slots with their clue areas, the drag that makes them, the choice of a slot and the
// letter edits. The workbench's panels draw it and forward the pointer; tests drive it alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/formats/picture.h"

namespace strilka::Generator {

struct Pattern;

enum class GenStage { Custom = -1, Easy = 0, Normal = 1, Hard = 2, Extra = 3 };
enum class PointType { Down = 0, Up = 1, Enter = 2, Exit = 3 };
// Only the three states the workbench shows; the numbers are the play board's.
enum class GenCellState { Empty = 0, Letter = 1, Question = 2 };

const char* GenStageName(GenStage stage);
// `wanted` when `size` is its board size, otherwise Custom.
GenStage StageOfSize(GenStage wanted, Vec2i size);
// The board size of a stage; `custom` for Custom.
Vec2i BoardSizeOf(GenStage stage, Vec2i custom);
// "bs_Normal": the picture behind the board.
std::string BackgroundId(GenStage stage);

struct GenCell {
  Vec2i Pos;
  char16_t Value = u' ';
  GenCellState State = GenCellState::Empty;
  bool Selected = false;

  // cell_Empty, cell_Question, cell_Question_Select, cell_Select, cell_Letter_{stage}.
  std::string ColorId(GenStage stage) const;
};

// A slot's clue as the author edits it: a text, or a picture by file name with optional credits.
struct QuestionInfo {
  std::string text;
  bool isImage = false;
  std::string imageName;
  bool isCC = false;
  std::string ccName, ccAuthor, ccLicense, ccChanges, ccSource;
  // A picture clue's content as read when its credits did not fill the five fields (one left empty,
  // as the bundled drawings' source is): written back as it was while the author gives none.
  std::string unreadContent;

  // The clue content as the crossword file holds it: the text, or "name*|" and each credit as "\nvalue|"
  // in the order the credits popup reads them.
  std::string Content() const;
};

// A slot: its cells in reading order and its clue area's cells (x outer, y inner; none yet when empty).
struct GenWord {
  int Index = -1;
  bool Selected = false;
  std::vector<Vec2i> CellsPos;
  std::vector<Vec2i> CellsQPos;
  QuestionInfo qInfo;
  std::optional<Picture> lastIm;  // the clue picture in use
  std::string lastImName;

  bool HasQuestion() const { return !CellsQPos.empty(); }
  bool IsContainPos(Vec2i p) const;
};

class GenManager {
 public:
  // The shared settings the cells and rows read.
  char16_t DOT = u'.';

  // Told when the chosen slot changes (the word and clue inspectors follow it); none when dropped.
  std::function<void(const GenWord*)> onChoose;
  // Errors of the commands; the board is left as it was.
  std::function<void(const std::string&)> onError;

  GenManager(GenStage stage, Vec2i customSize);

  // An empty board: the stage follows the size (Custom when it is no stage's).
  void Init(GenStage newStage, Vec2i size);
  void ResetFill();
  void InitBoard(Vec2i size);

  GenStage stage() const { return stage_; }
  Vec2i boardSize() const { return size_; }
  bool OnBoard(Vec2i p) const;
  char16_t Letter(Vec2i p) const { return letters_[Index(p)]; }
  uint8_t LettersFill(Vec2i p) const { return lettersFill_[Index(p)]; }
  uint8_t QuestionsFill(Vec2i p) const { return questionsFill_[Index(p)]; }
  const GenCell& Cell(Vec2i p) const { return cells_[Index(p)]; }
  const std::vector<std::unique_ptr<GenWord>>& Words() const { return words_; }
  GenWord* selectedWord() const { return selectedWord_; }
  bool selectingCells() const { return selectingCells_; }

  // Pointer events of the cells: a drag with no slot chosen makes a slot, with one chosen its clue area.
  void OnPoint(PointType type, Vec2i p);
  std::vector<Vec2i> GetSelectedPoses() const;
  void RefreshCells();

  void WordAdd(const std::vector<Vec2i>& positions, bool refresh);
  void QuestionAdd(const std::vector<Vec2i>& positions, bool refresh);
  void WordClick(GenWord* word);
  void ClickBack();
  void RefreshWords();
  void WordDelete(GenWord* word, bool refresh);
  void WordClearAll();
  void QuestionDelete(const std::vector<Vec2i>& positions, bool refresh);
  // `value` holds one character per position.
  void WordSetValue(const std::vector<Vec2i>& positions, const std::u16string& value);
  void WordClearAllValue(const std::vector<Vec2i>& positions);
  // Clears the letters but those shared only with completely filled slots.
  void WordClearValue(const std::vector<Vec2i>& positions);

  // A slot row's buttons: remove the slot with its clue area, remove the clue area alone.
  void RowDelete(GenWord* word);
  void RowDeleteQ(GenWord* word);

  // No cell of the slot is open.
  bool IsValueSetted(const GenWord& word) const;
  // The slot's characters, DOT where open.
  std::u16string WordText(const GenWord& word) const;
  // cell_Select when chosen, cell_Letter_{stage} otherwise.
  std::string RowColorId(const GenWord& word) const;

  // The layout; none when a slot has no cells or no clue area. The name is left to the caller.
  std::optional<Pattern> GetPattern() const;
  // Replaces every slot by the pattern's; a pattern off the board or with a cell twice in one slot or
  // area is refused whole.
  bool SetPattern(const Pattern& pattern);

 private:
  size_t Index(Vec2i p) const { return static_cast<size_t>(p.y) * static_cast<size_t>(size_.x) + p.x; }
  void Fail(const std::string& message) const;
  void Choose(GenWord* word);

  GenStage stage_ = GenStage::Easy;
  Vec2i size_;
  std::vector<char16_t> letters_;
  std::vector<uint8_t> lettersFill_, questionsFill_;
  std::vector<GenCell> cells_;
  bool selectingCells_ = false;
  Vec2i selectPosStart_, selectPosEnd_;
  std::vector<std::unique_ptr<GenWord>> words_;
  GenWord* selectedWord_ = nullptr;
};

}  // namespace strilka::Generator
