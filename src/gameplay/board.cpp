/*
 * Draws a crossword as pooled letter cells with clue cells over them, and keeps that drawing in
 * step with progress, decoded pictures and the board's size. Init fits the grid and resets the
 * cells, and must run before SetCrossword, which fills the board from the words. BoardState holds
 * what each cell and clue shows; the widgets are redrawn from it, so a resize recomputes the state
 * first and then repeats the drawing steps. The words are kept by pointer, so the caller's vector
 * must outlive their display.
 */
#include "gameplay/board.h"

#include <cmath>

#include "gameplay/cell_q.h"
#include "gameplay/clue_text.h"
#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/base/text.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "playerdata/progress.h"
#include "runtime/audio_manager.h"
#include "runtime/containers.h"

namespace strilka {

bool ProgressLetters::CrosswordSolved() const {
  return Progress::CrosswordSolved;
}

// The letter is raised to upper case here, so whatever case the progress holds, the board gets
// capitals.
std::optional<char16_t> ProgressLetters::LetterAt(Vec2i position) const {
  DataCrosswordLetter l = Progress::GetLetterWithPos(position);
  if (l.Value == u' ' || l.Value == 0) return std::nullopt;  // blank: nothing earned there
  return text::ToUpper(l.Value);
}

// Without a ColorManager instance the source presets serve, so cells can be drawn before or
// without a stage theme.
Gradient ThemeGradient(const std::string& id) {
  if (ColorManager* m = ColorManager::Instance()) return m->ActiveGradientPreset().Get(id);
  return Source::Gradients().Get(id);
}

Rgba ThemeColor(const std::string& id) {
  if (ColorManager* m = ColorManager::Instance()) return m->ActiveColorPreset().Get(id);
  return Source::Colors().Get(id);
}

// Unlike gradients and colours, materials come straight from the source and do not follow the
// active preset.
Material ThemeMaterial(const std::string& id) {
  return Source::Materials().Get(id);
}

void Cell::DeclareProperties(Props<Cell>& p) {
  p.Base<Component>();
  p.Add("panel", &Cell::panel);
  p.Add("frame", &Cell::frame);
  p.Add("button", &Cell::button);
  p.Add("textL", &Cell::textL);
  p.Add("spriteNormal", &Cell::spriteNormal);
  p.Add("spriteEmpty", &Cell::spriteEmpty);
}

// Only the first registration sets up the pool; later ones leave it as it is.
void Cell::RegisterItem(int count) {
  if (!PoolOf<Cell>::Exists()) PoolOf<Cell>::Setup(node(), count);
}

// The handlers go because Init adds one that captures this cell. The cellQs list is left alone
// here; Board::Init clears it.
void Cell::ResetItem() {
  if (button) button->onClick.RemoveAll();
  SetState(CellState::Empty);
}

void Cell::Init(Vec2i id) {
  Id = id;
  if (button) {
    // Clearing first keeps a cell that is initialised twice from highlighting its clues twice per
    // tap.
    button->onClick.RemoveAll();
    button->onClick.Add([this] { OnClick(); });
  }
  SetState(CellState::Empty);
}

// The letter and the solved flag must be stored before SetState, which reads them to choose the
// gradient and to decide whether the text shows.
void Cell::SetLetter(char16_t value, bool isSolved) {
  letter = value;
  solved = isSolved;
  if (textL) textL->SetText(text::Utf16ToUtf8(value));
  SetState(CellState::Letter);
}

void ShowPart(Component* part, bool on) {
  if (part) part->node().SetActive(on);
}

// A letter where words cross belongs to several clues, and a tap highlights them all.
void Cell::OnClick() {
  for (CellQ* q : cellQs)
    q->Highlight();
}

// Disable switches off the whole node, while Hide keeps the node active and switches off only its
// panel and frame. Every other state turns the node back on first, so a cell disabled by a small
// board returns on a larger one. The text starts hidden and only a letter that is not blank shows
// it again.
void Cell::SetState(CellState state) {
  State = state;
  if (state == CellState::Disable) {
    node().SetActive(false);
    return;
  }
  node().SetActive(true);
  ShowPart(textL, false);
  if (state == CellState::Empty) {
    if (panel) {
      panel->SetGradient(ThemeGradient("cell empty"));
      panel->sprite = spriteEmpty;
    }
    ShowPart(panel, true);
    ShowPart(frame, true);
  } else if (state == CellState::Letter) {
    if (panel) {
      panel->SetGradient(ThemeGradient(solved ? "cell solved" : "cell free"));
      panel->sprite = spriteNormal;
    }
    ShowPart(panel, true);
    ShowPart(frame, true);
    bool blank = letter == u' ' || letter == 0 || letter == u'\t' || letter == u'\n';
    ShowPart(textL, !blank);
  } else if (state == CellState::Hide) {
    ShowPart(panel, false);
    ShowPart(frame, false);
  }
  if (frame) frame->SetGradient(ThemeGradient("cell free"));
}

namespace {
// The cell size is shared by every clue cell of the board on screen; a new process has none.
const bool kReset = ProcessState::OnReset([] { Board::CellSize = Board::CellSpacing = Vec2{0, 0}; });
}  // namespace

void Board::DeclareProperties(Props<Board>& p) {
  p.Base<Component>();
  p.Add("cellSpacing", &Board::cellSpacing, Range{0, 100});
  p.Add("maxCellSize", &Board::maxCellSize, Range{1, 1000});
  p.Add("grid", &Board::grid);
  p.Add("questionsRt", &Board::questionsRt);
}

// Runs once per board and creates the largest grid and all clue cells; Init and SetCrosswordWith
// then disable those a crossword does not use. If a pool yields nothing it returns with builded
// still false, so the next Init starts over.
void Board::Build() {
  Node& gridNode = grid ? grid->node() : node();
  for (const auto& c : gridNode.children())
    engine().Destroy(*c);
  if (questionsRt) {
    for (const auto& c : questionsRt->children())
      engine().Destroy(*c);
  }
  // Columns are the outer loop because the grid fills vertically (startVertical in ApplyGeometry):
  // children must come column by column.
  for (int x = 0; x < kColumns; ++x) {
    for (int y = 0; y < kRows; ++y) {
      Cell* cell = PoolOf<Cell>::Get(&gridNode);
      if (!cell) return;
      cell->node().name = "Cell_" + std::to_string(x) + "_" + std::to_string(y);
      cell->Init({x, y});
      cells[{x, y}] = cell;
    }
  }
  for (int i = 0; i < kQuestions; ++i) {
    CellQ* q = PoolOf<CellQ>::Get(questionsRt ? questionsRt : &node());
    if (!q) return;
    q->node().name = "CellQ_" + std::to_string(i);
    q->Init(i);
    questions[i] = q;
  }
  builded = true;
}

void Board::Init(const Crossword& crossword) {
  Init(crossword, node().rect.Size());
  // Must follow the call, since the other overload clears this flag.
  followsRect_ = true;
}

// Leaves the board without words: with words_ null, LayoutChildren and UpdateLetters do nothing
// until SetCrossword supplies them.
void Board::Init(const Crossword& crossword, Vec2 parentSize) {
  if (!builded) Build();
  followsRect_ = false;
  words_ = nullptr;
  size_ = crossword.size;
  // The language is the part of the name before the first underscore: "xx_12" passes "xx". A name
  // without one is passed whole, and an unrecognised code gives NONE.
  language_ = ParseLanguage(crossword.name.substr(0, crossword.name.find('_'))).value_or(Language::NONE);
  state.Reset(size_, BoardGeometry::Fit(size_, parentSize, cellSpacing, maxCellSize));
  fitted_ = parentSize;
  ApplyGeometry();
  for (auto& [pos, cell] : cells) {
    cell->ResetQs();
    if (state.At(pos)->state == CellState::Disable) {
      cell->SetDisable();
    } else {
      cell->SetEmpty();
    }
  }
}

// Taken from the first clue cell, on the footing that all share one set of pictures; 0 before
// Build has made any.
int Board::ArrowPictures() const {
  return questions.empty() ? 0 : static_cast<int>(questions.begin()->second->spritesArrow.size());
}

// Carries the fitted geometry to the widgets. The clue layer takes the grid's anchors, position
// and size, so that clue origins computed from the geometry fall on the right cells. With a cell
// of 100 the letter inset is 26 on each side.
void Board::ApplyGeometry() {
  const float c = state.geometry.cell, s = state.geometry.spacing;
  Node& gridNode = grid ? grid->node() : node();
  gridNode.rect.anchorMin = gridNode.rect.anchorMax = {0.5f, 0.5f};
  gridNode.rect.sizeDelta = state.geometry.GridSize(size_);
  CellSize = {c, c};
  CellSpacing = {s, s};
  if (grid) {
    grid->kind = LayoutGroup::Kind::Grid;
    grid->cellSize = {c, c};
    grid->gridSpacing = {s, s};
    grid->startVertical = true;
    grid->rows = size_.y;
  }
  if (questionsRt) {
    questionsRt->rect.anchorMin = questionsRt->rect.anchorMax = gridNode.rect.anchorMin;
    questionsRt->rect.anchoredPosition = gridNode.rect.anchoredPosition;
    questionsRt->rect.sizeDelta = gridNode.rect.sizeDelta;
  }
  // Letters keep clear of the cell's edges, where the clues' arrows come in.
  const float inset = std::round(0.26f * c);
  for (auto& [pos, cell] : cells) {
    if (cell->textL) cell->textL->node().rect.sizeDelta = {-2 * inset, -2 * inset};
  }
}

// Refits a shown board after its rectangle changes. State.Resize comes first because
// ApplyGeometry, SetQuestion and FitClueTexts all read the new geometry from state. A clue still
// waiting for its picture stays in waiting_ under the same index, so Update can still fill it.
void Board::LayoutChildren() {
  if (!followsRect_ || !words_) return;
  const Vec2 area = node().rect.Size();
  // Whole layout units: a size that only wobbles below that keeps its board.
  if (std::abs(area.x - fitted_.x) < 0.5f && std::abs(area.y - fitted_.y) < 0.5f) return;
  fitted_ = area;
  state.Resize(BoardGeometry::Fit(size_, area, cellSpacing, maxCellSize), ArrowPictures());
  ApplyGeometry();
  // The clues move and grow with their cells and keep the pictures they show.
  const int n = static_cast<int>(state.clues.size());
  for (int i = 0; i < n; ++i) {
    SetQuestion(i, [this](int clue, const std::string&) { return questions[clue]->questionTexture; });
  }
  FitClueTexts();
  UpdateLetters();
}

void Board::SetCrossword(const std::vector<Word>& words, const std::map<std::string, Picture>& images) {
  // Drops the previous crossword's picture set and queue, or Update would go on putting its
  // pictures on the new clues.
  pictures_.reset();
  waiting_.clear();
  SetCrosswordWith(words, [&images](int, const std::string& name) -> const Picture* {
    auto it = images.find(name);
    return it == images.end() ? nullptr : &it->second;
  });
}

// The queue is emptied before drawing because the lookup refills it: a decoded picture is returned
// at once, an undecoded one is prefetched and queued with its clue, and a name the set lacks gives
// null and is not queued.
void Board::SetCrossword(const std::vector<Word>& words, std::shared_ptr<PictureSet> pictures) {
  pictures_ = std::move(pictures);
  waiting_.clear();
  SetCrosswordWith(words, [this](int clue, const std::string& name) -> const Picture* {
    if (!pictures_ || !pictures_->Contains(name)) return nullptr;
    if (pictures_->Decoded(name)) return pictures_->Get(name);
    PictureSet::Prefetch(pictures_, name);
    waiting_.emplace_back(clue, name);
    return nullptr;
  });
}

void Board::Update() {
  if (!pictures_ || waiting_.empty()) return;
  // An entry leaves the queue once its picture is decoded, so each clue is filled once and an
  // empty queue costs nothing per frame.
  std::erase_if(waiting_, [this](const std::pair<int, std::string>& w) {
    if (!pictures_->Decoded(w.second)) return false;
    if (CellQ* cq = questions[w.first]) cq->SetPicture(pictures_->Get(w.second));
    return true;
  });
}

// Both overloads end here and differ only in how a picture is found. Init must run before each
// call: AddQs only appends, and Init is what empties the cells' clue lists.
void Board::SetCrosswordWith(const std::vector<Word>& words, const PictureOf& picture) {
  letters.clear();
  words_ = &words;
  state.SetWords(words, ArrowPictures());
  for (auto& [pos, cell] : cells) {
    const BoardCell& data = *state.At(pos);
    if (data.state == CellState::Letter) {
      // Each letter starts blank and unsolved; UpdateLetters at the end fills in what progress has
      // earned.
      cell->SetLetter(u' ', false);
      letters.emplace(pos, cell);
    } else if (data.state == CellState::Hide) {
      cell->SetHide();
    }
    for (int clue : data.clues)
      cell->AddQs(*questions[clue]);
  }
  questionIndex = static_cast<int>(state.clues.size());
  for (int i = 0; i < questionIndex; ++i)
    SetQuestion(i, picture);
  // Clue cells beyond the crossword's count may still show an earlier crossword, so they are
  // disabled.
  for (int i = questionIndex; i < kQuestions; ++i)
    questions[i]->SetDisable();
  FitClueTexts();
  UpdateLetters();
}

namespace {

// A clue's text as its cell lays it out: its beginning only, the author's breaks made.
std::string ClueShown(const std::string& content) {
  // The cut counts code points, so a multi-byte UTF-8 character is not split, and it comes before
  // Hyphenate, so the limit applies to the content as written.
  return CellQ::Hyphenate(std::string(text::FirstCodePoints(content, BoardState::kMaxClueLength)));
}

}  // namespace

// Sorts text clues into one-cell and larger groups, then searches a common size for each, so a
// single long clue lowers its whole group. Results go both to the widgets and to state.clues. With
// c = 100 the padding is 6, each box is 12 smaller than its area on both axes, and sizes run from
// 22 to 30 for one-cell clues and to 36 for larger ones.
void Board::FitClueTexts() {
  const float c = state.geometry.cell;
  const float pad = std::max(2.0f, std::round(0.06f * c));
  const float minSize = kMinClueText;
  struct Clue {
    size_t index;
    Text* text;
    Vec2 box;
    std::string given;
  };
  std::vector<Clue> single, larger;
  for (size_t i = 0; i < state.clues.size(); ++i) {
    const BoardClue& clue = state.clues[i];
    CellQ* cq = questions[static_cast<int>(i)];
    if (clue.word->question.type != Question::Type::Text || !cq->textQuestion) continue;
    Text* t = cq->textQuestion;
    t->node().rect.sizeDelta = {-2 * pad, -2 * pad};
    t->autoSize = false;
    Vec2 area = state.geometry.AreaSize(clue.word->question.size);
    Clue entry{i, t, {area.x - 2 * pad, area.y - 2 * pad}, ClueShown(clue.word->question.content)};
    (clue.word->question.size == Vec2i{1, 1} ? single : larger).push_back(std::move(entry));
  }
  auto breaks = [this](std::string_view word) { return hyphenator_.BreakPoints(language_, word); };
  for (auto* group : {&single, &larger}) {
    if (group->empty()) continue;
    // On small cells the cap would drop below the minimum: c = 60 gives 18 for one-cell clues,
    // which is raised to 22, leaving one size to try.
    const float maxSize = std::max(minSize, std::floor((group == &single ? 0.30f : 0.36f) * c));
    // The texts at a size: as given, or with their too-long words hyphenated for that size.
    auto shown = [&](const Clue& clue, float size, bool hyphenate) {
      if (!hyphenate) return clue.given;
      auto measure = [&](const std::string& s) { return clue.text->Width(s, size); };
      return BreakToWidth(clue.given, clue.box.x, measure, breaks);
    };
    // Trying a size overwrites the widgets' texts and stops at the first clue that does not fit,
    // so the final loop has to set every text again.
    auto allFit = [&](float size, bool hyphenate) {
      return std::all_of(group->begin(), group->end(), [&](const Clue& clue) {
        clue.text->SetText(shown(clue, size, hyphenate));
        return clue.text->FitsIn(size, clue.box);
      });
    };
    // Binary search over whole sizes, which relies on a text that fits at one size also fitting at
    // smaller ones. From 22 to 30 it tries 26; if that fits, 28; if that does not, 27. None means
    // even the minimum failed.
    auto largest = [&](bool hyphenate) -> std::optional<float> {
      std::optional<float> best;
      for (int lo = static_cast<int>(minSize), hi = static_cast<int>(maxSize); lo <= hi;) {
        int mid = (lo + hi) / 2;
        if (allFit(static_cast<float>(mid), hyphenate)) {
          best = static_cast<float>(mid);
          lo = mid + 1;
        } else {
          hi = mid - 1;
        }
      }
      return best;
    };
    // Whole words where they can be had; hyphenated words only where they cannot.
    std::optional<float> size = largest(false);
    bool hyphenate = !size;
    if (!size) size = largest(true);
    // When hyphenation does not help either, the group falls back to the minimum size with
    // hyphenated text, and clues that overflow are marked by fits = false.
    const float used = size.value_or(minSize);
    for (const Clue& clue : *group) {
      std::string text = shown(clue, used, hyphenate || !size);
      clue.text->SetText(text);
      clue.text->fontSize = used;
      BoardClue& data = state.clues[clue.index];
      data.text = text;
      data.fontSize = used;
      data.fits = clue.text->FitsIn(used, clue.box);
      // Too long even so: it reads from its beginning, and the cell cuts the rest.
      clue.text->alignment = data.fits ? TextAlign::Center : TextAlign::Top;
    }
  }
}

// Borrows the text widget of the first clue cell that has one, for its font; without any, as
// before Build, the answer is false.
bool Board::ClueFits(const std::string& content, Vec2i area, float margin) {
  Text* t = nullptr;
  for (const auto& [id, cq] : questions) {
    if (cq && cq->textQuestion) {
      t = cq->textQuestion;
      break;
    }
  }
  if (!t) return false;
  return ClueFitsAt(*t, hyphenator_, language_, state.geometry, content, area, margin);
}

bool Board::ClueFitsAt(Text& t, Hyphenator& hyphenator, Language language, const BoardGeometry& geometry,
                       const std::string& content, Vec2i area, float margin) {
  // Padding, cut and hyphenation must match FitClueTexts, or this answer would differ from what
  // the board draws. The margin comes off each axis once, not per side: with c = 100 and margin 2,
  // the box is 14 smaller than the area.
  const float c = geometry.cell;
  const float pad = std::max(2.0f, std::round(0.06f * c));
  const Vec2 size = geometry.AreaSize(area);
  const Vec2 box{size.x - 2 * pad - margin, size.y - 2 * pad - margin};
  auto measure = [&](const std::string& s) { return t.Width(s, kMinClueText); };
  auto breaks = [&](std::string_view word) { return hyphenator.BreakPoints(language, word); };
  // The widget may be on screen, so its own text is put back after measuring.
  const std::string saved = t.text();
  t.SetText(BreakToWidth(ClueShown(content), box.x, measure, breaks));
  const bool fits = t.FitsIn(kMinClueText, box);
  t.SetText(saved);
  return fits;
}

void Board::SetQuestions(int index, const std::map<std::string, Picture>& images) {
  SetQuestion(index, [&images](int, const std::string& name) -> const Picture* {
    auto it = images.find(name);
    return it == images.end() ? nullptr : &it->second;
  });
}

// Draws one clue from state; the index must be below state.clues.size(). The clue's state is
// tested before the question's type, and the picture lookup runs only for image clues, which is
// what keeps other clues out of waiting_. A null picture is passed on, and a clue that is neither
// image nor text is drawn empty, without an arrow.
void Board::SetQuestion(int index, const PictureOf& picture) {
  const BoardClue& clue = state.clues[static_cast<size_t>(index)];
  const Word& word = *clue.word;
  const Question& q = word.question;
  CellQ* cq = questions[index];
  cq->Set(q.position, state.geometry.Origin(q.position));
  Vec2 size = state.geometry.AreaSize(q.size);
  if (clue.state == CellState::QuestionImage) {
    cq->SetQuestionImage(word, picture(index, TextHelper::GetImageNameFromContent(q.content)), size,
                         clue.arrow);
  } else if (q.type == Question::Type::Text) {
    cq->SetQuestionText(word, q.content, size, clue.arrow);
  } else {
    cq->SetQuestionEmpty(word, size);
  }
  cq->OnClick([this](Vec2i id, const Word* w) { OnCellQuestion(id, w); });
}

// Only solved letters are redrawn, so this can add letters but not blank one again; that takes a
// new SetCrossword. Without a progress source the state's present flags are drawn as they are.
void Board::UpdateLetters() {
  if (!words_) return;
  if (progress) state.ApplyLetters(*progress);
  for (auto& [pos, cell] : letters) {
    const BoardCell& data = *state.At(pos);
    if (data.solved) cell->SetLetter(data.letter, true);
  }
  for (size_t k = 0; k < state.clues.size(); ++k)
    questions[static_cast<int>(k)]->SetQuestionSolved(state.clues[k].solved);
}

void Board::OnCellQuestion(Vec2i id, const Word* word) {
  Vibro::TapPopVibrate();
  if (onQuestion) onQuestion(id, word);
}

}  // namespace strilka
