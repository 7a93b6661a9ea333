#pragma once

// The crossword grid of the play screen: letter cells with the clue cells laid over them.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/arrow.h"
#include "gameplay/board_state.h"
#include "gameplay/hyphenation.h"
#include "model/crossword.h"
#include "model/picture_set.h"
#include "platform/formats/picture.h"
#include "platform/ui/widgets.h"
#include "runtime/pool.h"

namespace strilka {

class CellQ;

// The player's progress in the crossword in play, as the board asks for it.
class ProgressLetters : public BoardLetters {
 public:
  bool CrosswordSolved() const override;
  std::optional<char16_t> LetterAt(Vec2i position) const override;
};

// The gradients, colours and materials of the active stage theme by id.
Gradient ThemeGradient(const std::string& id);
Rgba ThemeColor(const std::string& id);
Material ThemeMaterial(const std::string& id);

// Switches the node a cell part sits on; a part the prefab lacks is skipped.
void ShowPart(Component* part, bool on);

class Cell : public Component, public IPoolItem {
 public:
  Image* panel = nullptr;
  Image* frame = nullptr;
  Button* button = nullptr;
  Text* textL = nullptr;
  std::string spriteNormal, spriteEmpty;

  Vec2i Id;
  CellState State = CellState::Empty;
  char16_t letter = u' ';
  bool solved = false;
  std::vector<CellQ*> cellQs;

  void Init(Vec2i id);
  void SetLetter(char16_t value, bool isSolved);
  void SetHide() { SetState(CellState::Hide); }
  void SetDisable() { SetState(CellState::Disable); }
  void SetEmpty() { SetState(CellState::Empty); }
  void SetState(CellState state);
  void ResetQs() { cellQs.clear(); }
  void AddQs(CellQ& q) { cellQs.push_back(&q); }
  void OnClick();

  std::string itemType() const override { return "Cell"; }
  void RegisterItem(int count) override;
  void ResetItem() override;
  static void DeclareProperties(Props<Cell>& p);

 private:
};

class Board : public Component {
 public:
  float cellSpacing = 4;
  float maxCellSize = 120;
  LayoutGroup* grid = nullptr;  // places the letter cells; its node is gridRT
  Node* questionsRt = nullptr;

  // Shared by the clue cells.
  static inline Vec2 CellSize{0, 0};
  static inline Vec2 CellSpacing{0, 0};

  std::map<Vec2i, Cell*> cells;
  std::map<Vec2i, Cell*> letters;
  std::map<int, CellQ*> questions;
  int questionIndex = 0;
  bool builded = false;
  const BoardLetters* progress = nullptr;
  std::function<void(Vec2i, const Word*)> onQuestion;  // the play screen opens word entry

  static constexpr int kColumns = BoardState::kColumns, kRows = BoardState::kRows,
                       kQuestions = BoardState::kQuestions;
  // What the board shows, as data; the cells and clue cells draw it.
  BoardState state;

  void Build();
  // Fits the board into its own rectangle, and again whenever layout gives the rectangle another size
  // (another screen shape, a resized window).
  void Init(const Crossword& crossword);
  // Fits the board into `parentSize` once, whatever its rectangle.
  void Init(const Crossword& crossword, Vec2 parentSize);
  void LayoutChildren() override;
  void SetCrossword(const std::vector<Word>& words, const std::map<std::string, Picture>& images);
  // With pictures decoded as they are shown: the board is drawn at once, each picture clue empty until
  // its picture is decoded on a worker.
  void SetCrossword(const std::vector<Word>& words, std::shared_ptr<PictureSet> pictures);
  void SetQuestions(int index, const std::map<std::string, Picture>& images);
  // Puts pictures decoded since the last frame on their clues.
  void Update() override;
  void UpdateLetters();
  void OnCellQuestion(Vec2i id, const Word* word);
  // One text size for the one-cell clues and one for the larger ones: the largest with which every clue
  // of the kind fits its cell, never below a readable size; words too long for a line are hyphenated.
  void FitClueTexts();
  // Whether a text clue fits a clue area of `area` cells of this board at the smallest readable size,
  // hyphenated where it must be (the board must have been shown, for its cell size and fonts); `margin`
  // layout units narrower and lower, to hold on screens whose whole pixels round differently.
  bool ClueFits(const std::string& content, Vec2i area, float margin = 0);
  // The same measure for a board of `geometry` in `language`, with `text` (any clue text of the play
  // board's clue cell) for its font: what an author's tool asks of a board it does not show.
  static bool ClueFitsAt(Text& text, Hyphenator& hyphenator, Language language, const BoardGeometry& geometry,
                         const std::string& content, Vec2i area, float margin = 0);
  // The smallest clue text that stays readable, in layout units: 11 pixels on a 540 × 960 screen, where
  // a unit is half a pixel; the layout scales with the screen, so it stays as readable on every screen.
  static constexpr float kMinClueText = 22;
  static void DeclareProperties(Props<Board>& p);

 private:
  void ApplyGeometry();
  int ArrowPictures() const;
  Vec2i size_;
  Vec2 fitted_;  // the area the cells were fitted into
  bool followsRect_ = false;
  Language language_ = Language::NONE;
  Hyphenator hyphenator_;
  const std::vector<Word>* words_ = nullptr;
  using PictureOf = std::function<const Picture*(int clue, const std::string& name)>;
  void SetCrosswordWith(const std::vector<Word>& words, const PictureOf& picture);
  void SetQuestion(int index, const PictureOf& picture);
  std::shared_ptr<PictureSet> pictures_;
  std::vector<std::pair<int, std::string>> waiting_;  // clue index → the picture it waits for
};

}  // namespace strilka
