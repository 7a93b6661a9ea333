#pragma once

// The crossword maker's board as data, without an engine: the grid of maker cells, the maker's mode,
// the drag rules, the word-selection steps, the word items with their numbers, undo and redo, and the
// crossword they make. The maker's panels draw it and forward the pointer and the keys; tests drive it
// alone.

#include <optional>
#include <string>
#include <vector>

#include "model/crossword.h"

namespace strilka::maker {

enum class MakerState { None = 0, Idle = 1, SelectOnBoard = 2, InputOnBoard = 3, QuestionOnBoard = 4 };
enum class CellState { Empty = 0, Letter = 1, Question = 2, Selected = 3 };
enum class CellColor { Normal = 0, Off = 1, Selected = 2, Write = 3, Input = 4, Rewrite = 5 };

// One drag: where it began, its extent (Last − First; (0, 0) is one cell) and its far corner.
struct CellsSelect {
  Vec2i First, Size, Last;
};

// A rectangle (Offset + (i, j) for 0 ≤ i ≤ Size.x, 0 ≤ j ≤ Size.y; a negative extent covers nothing)
// and the value to put there.
template <class T>
struct CellsGroup {
  Vec2i Offset, Size;
  T Value;
};

struct Cell {
  Vec2i Id;
  CellState State = CellState::Empty;
  char16_t Letter = 0;
  CellColor Color = CellColor::Normal;
  bool raycast = false;
  std::vector<int> words;  // ids of the word items that use the cell
};

// A word item: its number in the list, its cells and its clue.
struct WordItem {
  int id = 0;  // stable while the item lives (numbers change when an earlier item goes)
  int number = 0;
  Question::Type type = Question::Type::Text;
  std::string question;
  std::vector<Vec2i> cellsForWord;      // reading order
  std::vector<Vec2i> cellsForQuestion;  // x outer, y inner; the upper-left cell first
  std::vector<char16_t> letters;        // of cellsForWord, in order
  Vec2i contentSize;

  Question GetQuestion() const;
  std::vector<Letter> GetLetters() const;
};

// What one frame brought to the selection steps.
struct FrameKeys {
  std::string typed;  // UTF-8
  bool spaceDown = false, anyKeyHeld = false, escape = false;
};

class Board {
 public:
  // An empty board of `size`: state Idle, no word items.
  void Init(Vec2i size);
  // Opens a crossword: its size, then each word in file order.
  void Init(const Crossword& crossword);

  MakerState state() const { return state_; }
  Vec2i boardSize() const { return size_; }
  const Cell* At(Vec2i id) const;
  const std::vector<WordItem>& words() const { return words_; }
  const CellsSelect& selectL() const { return selectL_; }
  const CellsSelect& selectQ() const { return selectQ_; }
  // The cell whose letter is being typed now (InputOnBoard), if any.
  std::optional<Vec2i> inputCell() const;

  // Typed letters are upper-cased and kept only when they are letters of this language.
  Language language = Language::UA;

  void SetCellsGroup(const std::vector<CellsGroup<CellColor>>& groups);
  void SetCellsGroup(const std::vector<CellsGroup<CellState>>& groups);
  void SetCellsGroup(const std::vector<CellsGroup<bool>>& groups);
  bool CanSelect(const CellsSelect& select, const std::vector<CellState>& notSelectable) const;
  template <class F>
  static void CellsActionOnGroup(const CellsSelect& select, F action) {
    for (int x = select.First.x; x <= select.Last.x; ++x)
      for (int y = select.First.y; y <= select.Last.y; ++y)
        action(Vec2i{x, y});
  }

  // Pointer handling of the cells.
  void OnCellDown(Vec2i id);
  void OnCellEnter(Vec2i id);
  void OnCellUp(Vec2i id);

  // Starts the word-selection steps (every item switched off first).
  void AddWord();
  // One frame of the selection steps: at most one step advances.
  void Step(const FrameKeys& keys);

  // Word items.
  void RemoveWord(int id);
  void SetQuestion(int id, std::string content);
  void TypeRight(int id);
  void TypeLeft(int id);
  void Toggle(int id, bool on);
  int toggled() const { return toggled_; }
  // Undo and redo of the last word added or removed.
  bool Undo();
  bool Redo();

  Crossword ToCrossword(const std::string& name) const;

  // A letter typed on the board as the board keeps it: upper case, and 0 unless a letter of `language`.
  static char16_t BoardLetter(char16_t typed, Language language);

 private:
  enum class Phase { None, AwaitPress, AwaitRelease, Typing, AwaitKeysUp, AwaitQPress, AwaitQRelease };
  Cell* Mut(Vec2i id);
  void Whole(CellColor color);
  void WholeRaycast(bool on);
  void OnCellEnterLetter(Vec2i id);
  void OnCellEnterQuestion(Vec2i id);
  void BeginAnswer();
  void BeginTyping();
  bool NextTypedCell();
  void BeginQuestion();
  void Finish();
  void Cancel();
  int AddWordItem(std::vector<Vec2i> cellsForWord, std::vector<Vec2i> cellsForQuestion, Vec2i contentSize,
                  const Question* question, int atIndex = -1, int id = 0);
  void Renumber();
  void Release(const WordItem& item);
  void Restore(const WordItem& item, int index);

  struct Change {
    bool added;
    WordItem item;
    int index;
  };

  MakerState state_ = MakerState::None;
  Phase phase_ = Phase::None;
  Vec2i size_;
  std::vector<Cell> cells_;  // x outer, y inner
  std::vector<WordItem> words_;
  bool onBoard_ = false;
  CellsSelect selectL_, selectQ_;
  std::vector<Vec2i> cellsForWord_;
  Vec2i typing_;
  char16_t letter_ = 0;
  int nextId_ = 1;
  int toggled_ = 0;
  std::vector<Change> undo_, redo_;
};

}  // namespace strilka::maker
