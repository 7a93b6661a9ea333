/*
 * Holds the crossword maker's grid and the words on it, and takes a new word from the pointer and
 * keys. AddWord starts it: a straight run is dragged for the answer, its empty cells are typed, a
 * rectangle is dragged for the clue, and Finish adds the item. Pointer calls record the drag, and
 * Step, called again and again with the keys, moves phase_ on. A cell lists the ids of the words
 * that use it, which is how crossings survive a removal. Undo and Redo pass whole word items
 * between two stacks.
 */
#include "studio/maker/maker_board.h"

#include <algorithm>
#include <string_view>

#include "platform/base/text.h"

namespace strilka::maker {

Question WordItem::GetQuestion() const {
  const Vec2i at = cellsForQuestion.empty() ? Vec2i{} : cellsForQuestion.front();
  return Question(at, contentSize, type, question);
}

std::vector<Letter> WordItem::GetLetters() const {
  std::vector<Letter> out;
  for (size_t i = 0; i < cellsForWord.size(); ++i)
    out.emplace_back(cellsForWord[i], i < letters.size() ? letters[i] : u' ');
  return out;
}

// Upper-cases the letter and returns it if the language's alphabet has it, else 0. Languages other
// than EN and RU use the kUA letters: Ы passes for RU and gives 0 there.
char16_t Board::BoardLetter(char16_t typed, Language language) {
  static constexpr std::u16string_view kUA = u"АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯ";
  static constexpr std::u16string_view kRU = u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  static constexpr std::u16string_view kEN = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const char16_t c = text::ToUpper(typed);
  const std::u16string_view letters = language == Language::EN ? kEN : language == Language::RU ? kRU : kUA;
  return letters.find(c) == std::u16string_view::npos ? 0 : c;
}

void Board::Init(Vec2i size) {
  state_ = MakerState::Idle;
  phase_ = Phase::None;
  words_.clear();
  undo_.clear();
  redo_.clear();
  toggled_ = 0;
  onBoard_ = false;
  // Whatever a caller passes, the grid stays small: a side beyond 64 cells is no crossword.
  size_ = {std::clamp(size.x, 0, 64), std::clamp(size.y, 0, 64)};
  size = size_;
  cells_.clear();
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y) {
      Cell c;
      c.Id = {x, y};
      cells_.push_back(c);
    }
}

void Board::Init(const Crossword& crossword) {
  // Clears undo_ and redo_ too, and AddWordItem records nothing, so an opened crossword starts
  // with no history.
  Init(crossword.size);
  if (auto id = CrossIdFromFileName(crossword.name)) language = id->Language;
  for (const Word& w : crossword.words) {
    std::vector<Vec2i> forWord, forQuestion;
    // Letters go into the cells first because AddWordItem copies them from there. Positions off
    // the board are kept in the lists but touch no cell.
    for (const Letter& l : w.letters) {
      if (Cell* c = Mut(l.position)) {
        c->State = CellState::Letter;
        c->Color = CellColor::Normal;
        c->Letter = l.value;
      }
      forWord.push_back(l.position);
    }
    const Question& q = w.question;
    // q.size counts cells, unlike a selection's Size, which is the distance to the last cell.
    for (int x = q.position.x; x < q.position.x + q.size.x; ++x)
      for (int y = q.position.y; y < q.position.y + q.size.y; ++y) {
        if (Cell* c = Mut({x, y})) {
          c->State = CellState::Question;
          c->Color = CellColor::Normal;
        }
        forQuestion.push_back({x, y});
      }
    AddWordItem(std::move(forWord), std::move(forQuestion), q.size, &q);
  }
}

const Cell* Board::At(Vec2i id) const {
  if (id.x < 0 || id.y < 0 || id.x >= size_.x || id.y >= size_.y) return nullptr;
  // Cells are stored column by column: on a board 5 wide and 7 high, {2, 3} is at 2 * 7 + 3 = 17.
  return &cells_[static_cast<size_t>(id.x * size_.y + id.y)];
}

Cell* Board::Mut(Vec2i id) {
  return const_cast<Cell*>(At(id));
}

std::optional<Vec2i> Board::inputCell() const {
  // After a letter is confirmed typing_ may already lie past the run, so no other phase reports
  // it.
  if (phase_ == Phase::Typing) return typing_;
  return std::nullopt;
}

// Size is the distance to the last cell, so {2, 0} covers three cells and {0, 0} one; a negative
// side covers none. Groups are painted in order, the later over the earlier, and cells off the
// board are skipped.
template <class T, class Set>
static void Paint(std::vector<Cell>& cells, Vec2i size, const std::vector<CellsGroup<T>>& groups, Set set) {
  for (const auto& g : groups)
    for (int i = 0; i <= g.Size.x; ++i)
      for (int j = 0; j <= g.Size.y; ++j) {
        const Vec2i p{g.Offset.x + i, g.Offset.y + j};
        if (p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y)
          set(cells[static_cast<size_t>(p.x * size.y + p.y)], g.Value);
      }
}

void Board::SetCellsGroup(const std::vector<CellsGroup<CellColor>>& groups) {
  Paint(cells_, size_, groups, [](Cell& c, CellColor v) { c.Color = v; });
}
void Board::SetCellsGroup(const std::vector<CellsGroup<CellState>>& groups) {
  Paint(cells_, size_, groups, [](Cell& c, CellState v) { c.State = v; });
}
void Board::SetCellsGroup(const std::vector<CellsGroup<bool>>& groups) {
  Paint(cells_, size_, groups, [](Cell& c, bool v) { c.raycast = v; });
}

bool Board::CanSelect(const CellsSelect& select, const std::vector<CellState>& notSelectable) const {
  bool ok = true;
  CellsActionOnGroup(select, [&](Vec2i p) {
    const Cell* c = At(p);
    if (!c || std::ranges::find(notSelectable, c->State) != notSelectable.end()) ok = false;
  });
  return ok;
}

void Board::Whole(CellColor color) {
  // Taken as a distance, size_ reaches one column and one row too far; Paint drops those.
  SetCellsGroup(std::vector<CellsGroup<CellColor>>{{{0, 0}, size_, color}});
}
void Board::WholeRaycast(bool on) {
  SetCellsGroup(std::vector<CellsGroup<bool>>{{{0, 0}, size_, on}});
}

void Board::OnCellDown(Vec2i id) {
  onBoard_ = true;
  if (state_ == MakerState::QuestionOnBoard) selectQ_.First = id;
  if (state_ == MakerState::SelectOnBoard) selectL_.First = id;
  // A press and its release may both come between two frames: the awaited press is not lost.
  if (phase_ == Phase::AwaitPress) phase_ = Phase::AwaitRelease;
  if (phase_ == Phase::AwaitQPress) phase_ = Phase::AwaitQRelease;
  OnCellEnter(id);
}

void Board::OnCellEnter(Vec2i id) {
  if (!onBoard_) return;
  if (state_ == MakerState::QuestionOnBoard) OnCellEnterQuestion(id);
  if (state_ == MakerState::SelectOnBoard) OnCellEnterLetter(id);
}

void Board::OnCellUp(Vec2i) {
  onBoard_ = false;
}

void Board::OnCellEnterLetter(Vec2i id) {
  // The longer direction wins and a tie goes across. From {2, 3} to {6, 4} the distance is {4, 1},
  // so the run is {4, 0}: five cells ending at {6, 3}. A drag straight left or up leaves neither
  // side above 0, and Step then asks for the run again.
  const Vec2i d{id.x - selectL_.First.x, id.y - selectL_.First.y};
  const Vec2i size = d.x < d.y ? Vec2i{0, d.y} : Vec2i{d.x, 0};
  SetCellsGroup(std::vector<CellsGroup<CellColor>>{{{0, 0}, size_, CellColor::Off},
                                                   {selectL_.First, size, CellColor::Selected}});
  selectL_ = {selectL_.First, size, {selectL_.First.x + size.x, selectL_.First.y + size.y}};
}

void Board::OnCellEnterQuestion(Vec2i id) {
  const Vec2i size{id.x - selectQ_.First.x, id.y - selectQ_.First.y};
  SetCellsGroup(std::vector<CellsGroup<CellColor>>{{{0, 0}, size_, CellColor::Off},
                                                   {selectL_.First, selectL_.Size, CellColor::Write},
                                                   {selectQ_.First, size, CellColor::Selected}});
  selectQ_ = {selectQ_.First, size, id};
}

void Board::AddWord() {
  if (state_ != MakerState::Idle) return;  // one word at a time
  // A toggled word's answer cells and first clue cell are in the Selected state, which the checks
  // for Letter and Question cells would not recognise.
  if (toggled_) Toggle(toggled_, false);
  state_ = MakerState::SelectOnBoard;
  BeginAnswer();
}

void Board::BeginAnswer() {
  Whole(CellColor::Off);
  WholeRaycast(true);
  phase_ = onBoard_ ? Phase::AwaitRelease : Phase::AwaitPress;
}

void Board::BeginTyping() {
  state_ = MakerState::InputOnBoard;
  cellsForWord_.clear();
  Whole(CellColor::Off);
  SetCellsGroup(std::vector<CellsGroup<CellColor>>{{selectL_.First, selectL_.Size, CellColor::Write}});
  WholeRaycast(false);
  typing_ = selectL_.First;
  if (!NextTypedCell()) BeginQuestion();
}

// Moves to the next empty cell of the run from `typing_` on, taking in the crossed letters on the way;
// false when the run is done.
bool Board::NextTypedCell() {
  for (; typing_.x <= selectL_.Last.x && typing_.y <= selectL_.Last.y;) {
    const Cell* c = At(typing_);
    if (c && c->State == CellState::Empty) {
      SetCellsGroup(std::vector<CellsGroup<CellColor>>{{selectL_.First, selectL_.Size, CellColor::Write},
                                                       {typing_, {0, 0}, CellColor::Input}});
      // Typing moves on from a cell only when letter_ is not 0, so a cell holding 0 must get a
      // letter first.
      letter_ = c->Letter;
      phase_ = Phase::Typing;
      return true;
    }
    cellsForWord_.push_back(typing_);
    if (selectL_.Size.x > 0)
      ++typing_.x;
    else
      ++typing_.y;
  }
  return false;
}

void Board::BeginQuestion() {
  // Marks the run before the clue is dragged, so that CanSelect refuses a clue area over the new
  // answer. Running it again after a refusal changes nothing.
  SetCellsGroup(std::vector<CellsGroup<CellState>>{{selectL_.First, selectL_.Size, CellState::Letter}});
  state_ = MakerState::QuestionOnBoard;
  Whole(CellColor::Off);
  SetCellsGroup(std::vector<CellsGroup<CellColor>>{{selectL_.First, selectL_.Size, CellColor::Write}});
  WholeRaycast(true);
  phase_ = onBoard_ ? Phase::AwaitQRelease : Phase::AwaitQPress;
}

void Board::Step(const FrameKeys& keys) {
  if (phase_ == Phase::None) return;
  if (keys.escape) {
    Cancel();
    return;
  }
  switch (phase_) {
    case Phase::AwaitPress:
      if (onBoard_) phase_ = Phase::AwaitRelease;
      break;
    case Phase::AwaitRelease:
      if (onBoard_) break;
      // An answer needs at least two cells and may cross letters, but not clue areas.
      if ((selectL_.Size.x < 1 && selectL_.Size.y < 1) || !CanSelect(selectL_, {CellState::Question})) {
        BeginAnswer();
        break;
      }
      BeginTyping();
      break;
    case Phase::Typing: {
      // Another letter overwrites the last until space confirms it; a character outside the
      // alphabet changes nothing.
      if (!keys.typed.empty() && !keys.spaceDown) {
        const std::u16string typed = text::Utf8ToUtf16(keys.typed);
        if (const char16_t l = BoardLetter(typed.front(), language)) {
          letter_ = l;
          Mut(typing_)->Letter = l;
        }
      } else if (letter_ != 0 && keys.spaceDown) {
        cellsForWord_.push_back(typing_);
        if (selectL_.Size.x > 0)
          ++typing_.x;
        else
          ++typing_.y;
        // Waits for the keys to come up, so that a held key does not carry over into the next
        // cell.
        phase_ = Phase::AwaitKeysUp;
      }
      break;
    }
    case Phase::AwaitKeysUp:
      if (keys.anyKeyHeld) break;
      if (!NextTypedCell()) BeginQuestion();
      break;
    case Phase::AwaitQPress:
      if (onBoard_) phase_ = Phase::AwaitQRelease;
      break;
    case Phase::AwaitQRelease:
      if (onBoard_) break;
      // A side of 0 is allowed, so one cell is enough for a clue.
      if (selectQ_.Size.x < 0 || selectQ_.Size.y < 0 ||
          !CanSelect(selectQ_, {CellState::Letter, CellState::Question})) {
        BeginQuestion();
        break;
      }
      Finish();
      break;
    case Phase::None:
      break;
  }
}

void Board::Finish() {
  std::vector<Vec2i> forQuestion;
  CellsActionOnGroup(selectQ_, [&](Vec2i p) { forQuestion.push_back(p); });
  SetCellsGroup(std::vector<CellsGroup<CellState>>{{selectQ_.First, selectQ_.Size, CellState::Question}});
  state_ = MakerState::Idle;
  phase_ = Phase::None;
  Whole(CellColor::Normal);
  WholeRaycast(false);
  // From distance to cell count: a Size of {2, 1} is a clue area of 3 × 2 cells.
  const Vec2i contentSize{selectQ_.Size.x + 1, selectQ_.Size.y + 1};
  const int id = AddWordItem(cellsForWord_, std::move(forQuestion), contentSize, nullptr);
  const auto it = std::ranges::find(words_, id, &WordItem::id);
  // The copy and its index let Redo put the word back in its old place. A new change makes the
  // undone ones stale, so they go.
  undo_.push_back({true, *it, static_cast<int>(it - words_.begin())});
  redo_.clear();
}

// Escape while a word is being made: the cells it took and the letters typed so far go back to what they
// were; the word items are untouched.
void Board::Cancel() {
  for (Cell& c : cells_) {
    // The new word's id is in no cell until Finish, so the cells without ids are the ones to
    // clear, and crossed letters stay.
    if (c.words.empty()) {
      c.State = CellState::Empty;
      c.Letter = 0;
    }
  }
  state_ = MakerState::Idle;
  phase_ = Phase::None;
  Whole(CellColor::Normal);
  WholeRaycast(false);
}

// The cells must already hold their letters, as the item copies them from there. An id of 0 asks
// for a new one; Restore passes the old one so that the changes on both stacks still find the
// word. An index below 0 or past the end appends.
int Board::AddWordItem(std::vector<Vec2i> cellsForWord, std::vector<Vec2i> cellsForQuestion,
                       Vec2i contentSize, const Question* question, int atIndex, int id) {
  WordItem item;
  item.id = id ? id : nextId_++;
  item.cellsForWord = std::move(cellsForWord);
  item.cellsForQuestion = std::move(cellsForQuestion);
  item.contentSize = contentSize;
  for (Vec2i p : item.cellsForWord) {
    Cell* c = Mut(p);
    item.letters.push_back(c ? c->Letter : u' ');
    if (c) c->words.push_back(item.id);
  }
  for (Vec2i p : item.cellsForQuestion)
    if (Cell* c = Mut(p)) c->words.push_back(item.id);
  if (question) {
    item.type = question->type;
    item.question = question->content;
  }
  const int index =
      atIndex < 0 || atIndex > static_cast<int>(words_.size()) ? static_cast<int>(words_.size()) : atIndex;
  words_.insert(words_.begin() + index, std::move(item));
  Renumber();
  return words_[static_cast<size_t>(index)].id;
}

void Board::Renumber() {
  for (size_t i = 0; i < words_.size(); ++i)
    words_[i].number = static_cast<int>(i) + 1;
}

void Board::Release(const WordItem& item) {
  // A crossing cell with ids 1 and 2 still has 1 after word 2 goes, so it keeps its letter; with
  // the last id gone the cell is empty again.
  auto release = [&](Vec2i p) {
    Cell* c = Mut(p);
    if (!c) return;
    std::erase(c->words, item.id);
    if (c->words.empty()) {
      c->State = CellState::Empty;
      c->Letter = 0;
      c->Color = CellColor::Normal;
    }
  };
  for (Vec2i p : item.cellsForWord)
    release(p);
  for (Vec2i p : item.cellsForQuestion)
    release(p);
}

void Board::RemoveWord(int id) {
  if (state_ != MakerState::Idle) return;
  auto it = std::ranges::find(words_, id, &WordItem::id);
  if (it == words_.end()) return;
  // Must come before Release, which leaves the state of shared cells alone: they would stay
  // Selected.
  if (toggled_ == id) Toggle(id, false);
  undo_.push_back({false, *it, static_cast<int>(it - words_.begin())});
  redo_.clear();
  Release(*it);
  words_.erase(it);
  Renumber();
}

void Board::SetQuestion(int id, std::string content) {
  auto it = std::ranges::find(words_, id, &WordItem::id);
  if (it != words_.end()) it->question = std::move(content);
}

void Board::TypeRight(int id) {
  auto it = std::ranges::find(words_, id, &WordItem::id);
  if (it == words_.end()) return;
  const int t = static_cast<int>(it->type) + 1;
  // A step past the end wraps round to Text; Last is a bound, not a type.
  it->type =
      t >= static_cast<int>(Question::Type::Last) ? Question::Type::Text : static_cast<Question::Type>(t);
}

void Board::TypeLeft(int id) {
  auto it = std::ranges::find(words_, id, &WordItem::id);
  if (it == words_.end()) return;
  const int t = static_cast<int>(it->type) - 1;
  it->type =
      t <= static_cast<int>(Question::Type::None) ? Question::Type::Image : static_cast<Question::Type>(t);
}

void Board::Toggle(int id, bool on) {
  // One word is toggled at a time; 0 in toggled_ stands for none.
  if (on && toggled_ && toggled_ != id) Toggle(toggled_, false);
  auto it = std::ranges::find(words_, id, &WordItem::id);
  if (it == words_.end()) return;
  for (Vec2i p : it->cellsForWord)
    if (Cell* c = Mut(p)) {
      c->State = on ? CellState::Selected : CellState::Letter;
      c->Color = on ? CellColor::Write : CellColor::Normal;
      c->raycast = on;
    }
  if (!it->cellsForQuestion.empty())
    if (Cell* c = Mut(it->cellsForQuestion.front()))
      c->State = on ? CellState::Selected : CellState::Question;
  // Turning off a word that is not the toggled one leaves toggled_ as it is.
  toggled_ = on ? id : (toggled_ == id ? 0 : toggled_);
}

bool Board::Undo() {
  if (state_ != MakerState::Idle || undo_.empty()) return false;
  // Changes come off in reverse order, so the list is again as it was right after this one and the
  // stored index fits.
  Change c = undo_.back();
  undo_.pop_back();
  if (toggled_) Toggle(toggled_, false);
  if (c.added) {
    auto it = std::ranges::find(words_, c.item.id, &WordItem::id);
    if (it == words_.end()) return false;
    Release(*it);
    words_.erase(it);
    Renumber();
  } else {
    Restore(c.item, c.index);
  }
  redo_.push_back(std::move(c));
  return true;
}

bool Board::Redo() {
  if (state_ != MakerState::Idle || redo_.empty()) return false;
  Change c = redo_.back();
  redo_.pop_back();
  if (toggled_) Toggle(toggled_, false);
  if (c.added) {
    Restore(c.item, c.index);
  } else {
    auto it = std::ranges::find(words_, c.item.id, &WordItem::id);
    if (it == words_.end()) return false;
    Release(*it);
    words_.erase(it);
    Renumber();
  }
  undo_.push_back(std::move(c));
  return true;
}

// A word item back where it was, with its letters and clue area (undo of a removal, redo of an addition).
void Board::Restore(const WordItem& item, int index) {
  // item.letters has one entry for each cell of the answer, off the board or not, so i fits both
  // lists. The cells are filled before AddWordItem reads them.
  for (size_t i = 0; i < item.cellsForWord.size(); ++i)
    if (Cell* c = Mut(item.cellsForWord[i])) {
      c->State = CellState::Letter;
      c->Letter = item.letters[i];
    }
  for (Vec2i p : item.cellsForQuestion)
    if (Cell* c = Mut(p)) c->State = CellState::Question;
  const Question q = item.GetQuestion();
  AddWordItem(item.cellsForWord, item.cellsForQuestion, item.contentSize, &q, index, item.id);
  auto it = std::ranges::find(words_, item.id, &WordItem::id);
  it->type = item.type;
  it->question = item.question;
}

Crossword Board::ToCrossword(const std::string& name) const {
  return Crossword::Create(name, size_, words_);
}

}  // namespace strilka::maker
