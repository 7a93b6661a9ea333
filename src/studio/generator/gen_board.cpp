/*
 * Holds the board as row-major grids: one character per cell, and counts of how many slots and
 * clue areas cover it. A drag passes through OnPoint and GetSelectedPoses to WordAdd, or to
 * QuestionAdd when a slot is chosen. Commands change the grids and the slot list first;
 * RefreshWords then renumbers the slots, and RefreshCells derives what each cell shows, so cells_
 * is a view and never the source. Letters belong to the board, so crossing slots share them.
 * Callers that pass refresh as false must refresh once themselves at the end.
 */
#include "studio/generator/gen_board.h"

#include <algorithm>
#include <set>

#include "model/crossword.h"
#include "tools/generator/pattern.h"

namespace strilka::Generator {

namespace {

// A board larger than any stage's by far; a size from a damaged file beyond it is refused.
constexpr int kMaxSide = 64;

// Callers refuse repeated cells because one slot would otherwise raise the same fill count twice,
// and the count would no longer say how many slots cover the cell.
bool HasDuplicates(const std::vector<Vec2i>& positions) {
  std::set<Vec2i> seen;
  for (const Vec2i& p : positions)
    if (!seen.insert(p).second) return true;
  return false;
}

bool Contains(const std::vector<Vec2i>& positions, Vec2i p) {
  return std::find(positions.begin(), positions.end(), p) != positions.end();
}

}  // namespace

const char* GenStageName(GenStage stage) {
  switch (stage) {
    case GenStage::Easy:
      return "Easy";
    case GenStage::Normal:
      return "Normal";
    case GenStage::Hard:
      return "Hard";
    case GenStage::Extra:
      return "Extra";
    case GenStage::Custom:
      break;
  }
  return "Custom";
}

GenStage StageOfSize(GenStage wanted, Vec2i size) {
  // Custom is -1 and cannot index the sizes, so it is answered before the lookup.
  if (wanted == GenStage::Custom) return GenStage::Custom;
  return Crossword::sizes[static_cast<size_t>(wanted)] == size ? wanted : GenStage::Custom;
}

Vec2i BoardSizeOf(GenStage stage, Vec2i custom) {
  return stage == GenStage::Custom ? custom : Crossword::sizes[static_cast<size_t>(stage)];
}

std::string BackgroundId(GenStage stage) {
  return std::string("bs_") + GenStageName(stage);
}

std::string GenCell::ColorId(GenStage stage) const {
  if (Selected) return State == GenCellState::Question ? "cell_Question_Select" : "cell_Select";
  switch (State) {
    case GenCellState::Empty:
      return "cell_Empty";
    case GenCellState::Question:
      return "cell_Question";
    case GenCellState::Letter:
      break;
  }
  return std::string("cell_Letter_") + GenStageName(stage);
}

std::string QuestionInfo::Content() const {
  if (!isImage) return text;
  // The kept content is used only while it still starts with the current picture's name and "*|";
  // choosing another picture therefore drops the old credits.
  if (!isCC && !unreadContent.empty() && unreadContent.rfind(imageName + "*|", 0) == 0) return unreadContent;
  std::string out = imageName + "*|";
  // An empty credit still writes its "\n|", so the later ones keep their places: name "a.png" with
  // only an author X begins "a.png*|\n|\nX|".
  if (isCC)
    for (const std::string* part : {&ccName, &ccAuthor, &ccLicense, &ccChanges, &ccSource})
      out += "\n" + *part + "|";
  return out;
}

bool GenWord::IsContainPos(Vec2i p) const {
  return Contains(CellsPos, p);
}

GenManager::GenManager(GenStage stage, Vec2i customSize) {
  stage_ = stage;
  size_ = BoardSizeOf(stage, customSize);
  // A side outside 1 to 64 falls back to the first stage's size without a message, as onError
  // cannot be set yet.
  if (size_.x < 1 || size_.y < 1 || size_.x > kMaxSide || size_.y > kMaxSide) size_ = Crossword::sizes[0];
  ResetFill();
  InitBoard(size_);
}

void GenManager::Fail(const std::string& message) const {
  if (onError) onError(message);
}

bool GenManager::OnBoard(Vec2i p) const {
  return p.x >= 0 && p.y >= 0 && p.x < size_.x && p.y < size_.y;
}

void GenManager::Init(GenStage newStage, Vec2i size) {
  if (size.x < 1 || size.y < 1 || size.x > kMaxSide || size.y > kMaxSide) {
    Fail("[GenManager] can't open a board of " + std::to_string(size.x) + "x" + std::to_string(size.y));
    return;
  }
  // The old slots go while size_ is still the old one, because Index depends on it. After the
  // change ResetFill sizes the grids, and only then may InitBoard run, since its RefreshCells
  // reads them.
  WordClearAll();
  size_ = size;
  stage_ = StageOfSize(newStage, size);
  ResetFill();
  InitBoard(size_);
}

void GenManager::ResetFill() {
  const size_t n = static_cast<size_t>(size_.x) * static_cast<size_t>(size_.y);
  letters_.assign(n, u' ');
  lettersFill_.assign(n, 0);
  questionsFill_.assign(n, 0);
}

void GenManager::InitBoard(Vec2i size) {
  selectingCells_ = false;
  cells_.assign(static_cast<size_t>(size.x) * static_cast<size_t>(size.y), GenCell{});
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y) {
      GenCell& c = cells_[Index({x, y})];
      c.Pos = {x, y};
    }
  RefreshCells();
}

// Down starts a drag, Enter moves its end and Up commits it. Leaving a cell or entering a position
// off the board keeps the drag with its last valid end.
void GenManager::OnPoint(PointType type, Vec2i p) {
  switch (type) {
    case PointType::Down:
      if (!OnBoard(p)) return;
      selectPosStart_ = selectPosEnd_ = p;
      selectingCells_ = true;
      RefreshCells();
      return;
    case PointType::Enter:
      if (!selectingCells_ || !OnBoard(p)) return;
      selectPosEnd_ = p;
      RefreshCells();
      return;
    case PointType::Up: {
      if (!selectingCells_) return;
      // Taken before the flag is dropped: without a running drag GetSelectedPoses returns the
      // chosen slot's cells instead.
      const std::vector<Vec2i> positions = GetSelectedPoses();
      selectingCells_ = false;
      if (selectedWord_)
        QuestionAdd(positions, true);
      else
        WordAdd(positions, true);
      // Needed even when the add was refused, for instance after a click on a single cell, to
      // remove the drag's highlight.
      RefreshCells();
      return;
    }
    case PointType::Exit:
      return;
  }
}

std::vector<Vec2i> GenManager::GetSelectedPoses() const {
  std::vector<Vec2i> out;
  if (selectingCells_) {
    const Vec2i s = selectPosStart_, e = selectPosEnd_;
    const Vec2i d{e.x - s.x, e.y - s.y};
    // A drag up or to the left selects nothing, so a slot's cells always come in reading order.
    if (d.x < 0 || d.y < 0) return out;
    // A slot runs one way: down when the drag went further down, across otherwise (a tie too).
    Vec2i far = e;
    // With no slot chosen, (1,1) to (3,2) gives d = (2,1) and the cells (1,1), (2,1), (3,1). With
    // a slot chosen the same drag keeps the whole 3 × 2 rectangle for the clue.
    if (!selectedWord_) far = d.x < d.y ? Vec2i{s.x, e.y} : Vec2i{e.x, s.y};
    for (int x = s.x; x <= far.x; ++x)
      for (int y = s.y; y <= far.y; ++y)
        out.push_back({x, y});
    return out;
  }
  if (selectedWord_) {
    out = selectedWord_->CellsPos;
    out.insert(out.end(), selectedWord_->CellsQPos.begin(), selectedWord_->CellsQPos.end());
  }
  return out;
}

void GenManager::RefreshCells() {
  const std::vector<Vec2i> sel = GetSelectedPoses();
  std::set<Vec2i> selected(sel.begin(), sel.end());
  for (GenCell& c : cells_) {
    const size_t i = Index(c.Pos);
    c.Selected = selected.count(c.Pos) > 0;
    c.Value = letters_[i];
    // A clue area wins over letters where a cell has both counts.
    c.State = questionsFill_[i] > 0 ? GenCellState::Question
              : lettersFill_[i] > 0 ? GenCellState::Letter
                                    : GenCellState::Empty;
  }
}

// Everything is checked before the first change, so a refused slot leaves the grids untouched.
// Fewer than two cells, as from a plain click, are dropped without a message. A cell already
// counted 255 times is refused because the next increment would wrap to 0.
void GenManager::WordAdd(const std::vector<Vec2i>& positions, bool refresh) {
  if (positions.size() < 2) return;
  for (const Vec2i& p : positions)
    if (!OnBoard(p) || lettersFill_[Index(p)] == UINT8_MAX) {
      Fail("[GenManager] can't add a slot off the board");
      return;
    }
  if (HasDuplicates(positions)) {
    Fail("[GenManager] can't add a slot over the same cell twice");
    return;
  }
  for (const Vec2i& p : positions) {
    const size_t i = Index(p);
    // Only a blank cell becomes open; a letter already set by a crossing slot stays.
    if (letters_[i] == u' ') letters_[i] = DOT;
    ++lettersFill_[i];
  }
  auto word = std::make_unique<GenWord>();
  word->CellsPos = positions;
  words_.push_back(std::move(word));
  if (refresh) RefreshWords();
}

void GenManager::QuestionAdd(const std::vector<Vec2i>& positions, bool refresh) {
  // A slot takes one clue area; the old one has to be removed before another can be drawn.
  // Refusals here are silent, including an area that touches a slot's letters or another clue.
  if (!selectedWord_ || selectedWord_->HasQuestion() || positions.empty()) return;
  for (const Vec2i& p : positions)
    if (!OnBoard(p) || lettersFill_[Index(p)] > 0 || questionsFill_[Index(p)] > 0) return;
  if (HasDuplicates(positions)) return;
  for (const Vec2i& p : positions)
    ++questionsFill_[Index(p)];
  selectedWord_->CellsQPos = positions;
  if (refresh) RefreshWords();
}

// The callback runs before the callers refresh, so the slots' Selected flags are still the old
// ones at that moment.
void GenManager::Choose(GenWord* word) {
  selectedWord_ = word;
  if (onChoose) onChoose(word);
}

void GenManager::WordClick(GenWord* word) {
  // The pointer is only compared with the list, so null or a slot no longer there is ignored
  // without being read.
  const auto it = std::find_if(words_.begin(), words_.end(), [&](const auto& w) { return w.get() == word; });
  if (it == words_.end()) return;
  Choose(word);
  RefreshWords();
}

void GenManager::ClickBack() {
  Choose(nullptr);
  RefreshWords();
}

void GenManager::RefreshWords() {
  for (size_t i = 0; i < words_.size(); ++i) {
    words_[i]->Index = static_cast<int>(i);
    words_[i]->Selected = words_[i].get() == selectedWord_;
  }
  RefreshCells();
}

void GenManager::WordDelete(GenWord* word, bool refresh) {
  const auto it = std::find_if(words_.begin(), words_.end(), [&](const auto& w) { return w.get() == word; });
  if (it == words_.end()) return;
  // The choice is dropped while the slot still exists; after the erase selectedWord_ would dangle.
  if (word == selectedWord_) Choose(nullptr);
  for (const Vec2i& p : word->CellsPos) {
    const size_t i = Index(p);
    // A crossing letter survives: a count of 2 falls to 1 and keeps it, and only the last slot to
    // go blanks the cell. The clue area's counts are not touched here; RowDelete takes them back
    // first.
    if (lettersFill_[i] > 0 && --lettersFill_[i] == 0) letters_[i] = u' ';
  }
  words_.erase(it);
  if (refresh) RefreshWords();
}

void GenManager::WordClearAll() {
  if (selectedWord_) Choose(nullptr);
  while (!words_.empty())
    WordDelete(words_.front().get(), false);
  RefreshWords();
}

// Lowers the counts only; the slot's own CellsQPos is for the caller to clear.
void GenManager::QuestionDelete(const std::vector<Vec2i>& positions, bool refresh) {
  for (const Vec2i& p : positions)
    if (OnBoard(p) && questionsFill_[Index(p)] > 0) --questionsFill_[Index(p)];
  if (refresh) RefreshWords();
}

void GenManager::RowDelete(GenWord* word) {
  if (!word) return;
  QuestionDelete(word->CellsQPos, false);
  word->CellsQPos.clear();
  WordDelete(word, true);
}

void GenManager::RowDeleteQ(GenWord* word) {
  if (!word) return;
  // Moved out first, so that the refresh inside QuestionDelete no longer highlights the removed
  // area for a chosen slot.
  const std::vector<Vec2i> old = std::move(word->CellsQPos);
  word->CellsQPos.clear();
  QuestionDelete(old, true);
}

void GenManager::WordSetValue(const std::vector<Vec2i>& positions, const std::u16string& value) {
  if (value.size() != positions.size()) {
    Fail("[GenManager] can't set " + std::to_string(value.size()) + " letters on " +
         std::to_string(positions.size()) + " cells");
    return;
  }
  for (const Vec2i& p : positions)
    if (!OnBoard(p)) {
      Fail("[GenManager] can't set a letter off the board");
      return;
    }
  for (size_t i = 0; i < positions.size(); ++i)
    letters_[Index(positions[i])] = value[i];
  RefreshWords();
}

void GenManager::WordClearAllValue(const std::vector<Vec2i>& positions) {
  // Cells without a slot stay blank rather than becoming open; shared letters are opened for their
  // crossing slots too.
  for (const Vec2i& p : positions)
    if (OnBoard(p) && lettersFill_[Index(p)] > 0) letters_[Index(p)] = DOT;
  RefreshWords();
}

// A letter used by one slot is always cleared. Where a slot crosses, "A.C" lets the shared letter
// go, while a complete "ABC" keeps it. The chosen slot and one with exactly these cells do not
// count as crossing.
void GenManager::WordClearValue(const std::vector<Vec2i>& positions) {
  std::vector<Vec2i> clear;
  for (const Vec2i& p : positions) {
    if (!OnBoard(p) || lettersFill_[Index(p)] == 0) continue;
    if (lettersFill_[Index(p)] <= 1) {
      clear.push_back(p);
      continue;
    }
    // A shared letter goes only when a crossing slot still needs it open.
    const bool crossingOpen = std::any_of(words_.begin(), words_.end(), [&](const auto& w) {
      return w.get() != selectedWord_ && w->CellsPos != positions && w->IsContainPos(p) && !IsValueSetted(*w);
    });
    if (crossingOpen) clear.push_back(p);
  }
  // Decided on the letters as they were, so that a cell cleared first does not open a crossing slot.
  for (const Vec2i& p : clear)
    letters_[Index(p)] = DOT;
  RefreshWords();
}

bool GenManager::IsValueSetted(const GenWord& word) const {
  // A slot without cells counts as filled.
  return std::none_of(word.CellsPos.begin(), word.CellsPos.end(),
                      [&](Vec2i p) { return OnBoard(p) && letters_[Index(p)] == DOT; });
}

std::u16string GenManager::WordText(const GenWord& word) const {
  std::u16string out;
  for (const Vec2i& p : word.CellsPos)
    out += OnBoard(p) ? letters_[Index(p)] : DOT;
  return out;
}

std::string GenManager::RowColorId(const GenWord& word) const {
  return word.Selected ? "cell_Select" : std::string("cell_Letter_") + GenStageName(stage_);
}

std::optional<Pattern> GenManager::GetPattern() const {
  Pattern pattern;
  for (const auto& w : words_) {
    // One unfinished slot voids the whole layout; a board without slots gives an empty pattern.
    if (w->CellsPos.empty() || w->CellsQPos.empty()) return std::nullopt;
    pattern.words.push_back({w->CellsPos, w->CellsQPos});
  }
  return pattern;
}

bool GenManager::SetPattern(const Pattern& pattern) {
  // Checked whole first: a pattern file is edited by hand, and a refused one leaves the board as it was.
  for (size_t i = 0; i < pattern.words.size(); ++i) {
    const PatternWord& w = pattern.words[i];
    const auto off = [&](const std::vector<Vec2i>& ps) {
      return std::any_of(ps.begin(), ps.end(), [&](Vec2i p) { return !OnBoard(p); });
    };
    // With at most 255 slots and no cell twice in a slot, no fill count reaches 255 before the
    // last WordAdd. It therefore cannot refuse below, and words_.back() is the slot just added.
    if (w.wPoses.size() < 2 || off(w.wPoses) || off(w.qPoses) || HasDuplicates(w.wPoses) ||
        HasDuplicates(w.qPoses) || pattern.words.size() > static_cast<size_t>(UINT8_MAX)) {
      Fail("[GenManager] can't lay the pattern " + pattern.Name + ": its slot " + std::to_string(i + 1) +
           " does not fit the board");
      return false;
    }
  }
  WordClearAll();
  // Deleting the slots took back only the letter counts; this clears the clue areas' counts as
  // well.
  ResetFill();
  for (const PatternWord& w : pattern.words) {
    WordAdd(w.wPoses, false);
    // QuestionAdd works on the chosen slot. It is set directly, not through Choose, so onChoose is
    // not called for each slot; ClickBack reports the final empty choice once and refreshes.
    selectedWord_ = words_.back().get();
    QuestionAdd(w.qPoses, false);
  }
  ClickBack();
  return true;
}

}  // namespace strilka::Generator
