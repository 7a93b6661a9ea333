#include "gameplay/board.h"

#include <cmath>

#include "gameplay/cell_q.h"
#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/base/text.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/services/device.h"
#include "playerdata/progress.h"
#include "shell/containers.h"

namespace strilka {

const char* CellStateName(CellState s) {
  switch (s) {
    case CellState::Empty:
      return "Empty";
    case CellState::Letter:
      return "Letter";
    case CellState::Question:
      return "Question";
    case CellState::QuestionText:
      return "QuestionText";
    case CellState::QuestionImage:
      return "QuestionImage";
    case CellState::Hide:
      return "Hide";
    case CellState::Disable:
      return "Disable";
  }
  return "Empty";
}

bool BoardLetters::CheckSolved(const std::vector<Letter>& word) const {
  for (const Letter& l : word) {
    if (!LetterAt(l.position)) return false;
  }
  return !word.empty();
}

bool ProgressLetters::CrosswordSolved() const {
  return Progress::CrosswordSolved;
}

std::optional<char16_t> ProgressLetters::LetterAt(Vec2i position) const {
  DataCrosswordLetter l = Progress::GetLetterWithPos(position);
  if (l.Value == u' ' || l.Value == 0) return std::nullopt;  // blank: nothing earned there
  return text::ToUpper(l.Value);
}

Gradient ThemeGradient(const std::string& id) {
  if (ColorManager* m = ColorManager::Instance()) return m->ActiveGradientPreset().Get(id);
  return Source::Gradients().Get(id);
}

Rgba ThemeColor(const std::string& id) {
  if (ColorManager* m = ColorManager::Instance()) return m->ActiveColorPreset().Get(id);
  return Source::Colors().Get(id);
}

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

void Cell::RegisterItem(int count) {
  if (!PoolOf<Cell>::Exists()) PoolOf<Cell>::Setup(node(), count);
}

void Cell::ResetItem() {
  if (button) button->onClick.RemoveAll();
  SetState(CellState::Empty);
}

void Cell::Init(Vec2i id) {
  Id = id;
  if (button) {
    button->onClick.RemoveAll();
    button->onClick.Add([this] { OnClick(); });
  }
  SetState(CellState::Empty);
}

void Cell::SetLetter(char16_t value, bool isSolved) {
  letter = value;
  solved = isSolved;
  if (textL) textL->SetText(text::Utf16ToUtf8(value));
  SetState(CellState::Letter);
}

void ShowPart(Component* part, bool on) {
  if (part) part->node().SetActive(on);
}

void Cell::OnClick() {
  for (CellQ* q : cellQs)
    q->Highlight();
}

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

void Board::Build() {
  Node& gridNode = grid ? grid->node() : node();
  for (const auto& c : gridNode.children())
    engine().Destroy(*c);
  if (questionsRt) {
    for (const auto& c : questionsRt->children())
      engine().Destroy(*c);
  }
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

void Board::Init(const Crossword& crossword, Vec2 parentSize) {
  if (!builded) Build();
  size_ = crossword.size;
  const float W = parentSize.x, H = parentSize.y, s = cellSpacing;
  const float X = static_cast<float>(std::max(1, size_.x)), Y = static_cast<float>(std::max(1, size_.y));
  float c = std::min({maxCellSize, (W - (s * X - 1)) / X, (H - (s * Y - 1)) / Y});
  c = std::max(1.0f, std::trunc(c));
  Node& gridNode = grid ? grid->node() : node();
  gridNode.rect.anchorMin = gridNode.rect.anchorMax = {0.5f, 0.5f};
  gridNode.rect.sizeDelta = {X * c + s * (X - 1), Y * c + s * (Y - 1) + 1};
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
  }
  for (auto& [pos, cell] : cells) {
    if (pos.x < size_.x && pos.y < size_.y) {
      cell->SetEmpty();
      cell->ResetQs();
    } else {
      cell->SetDisable();
    }
  }
}

void Board::SetCrossword(const std::vector<Word>& words, const std::map<std::string, Picture>& images) {
  letters.clear();
  words_ = &words;
  Node& gridNode = grid ? grid->node() : node();
  if (questionsRt) questionsRt->rect.sizeDelta = gridNode.rect.sizeDelta;
  questionIndex = 0;
  for (const Word& word : words) {
    if (questionIndex >= kQuestions) break;  // beyond the board's capacity
    CellQ* q = questions[questionIndex];
    for (const Letter& l : word.letters) {
      auto it = cells.find(l.position);
      if (it == cells.end()) continue;  // outside the largest grid
      it->second->SetLetter(u' ', false);
      it->second->AddQs(*q);
      letters.emplace(l.position, it->second);
    }
    SetQuestions(word, images);
    ++questionIndex;
  }
  for (int i = static_cast<int>(std::min<size_t>(words.size(), kQuestions)); i < kQuestions; ++i)
    questions[i]->SetDisable();
  UpdateLetters();
}

void Board::SetQuestions(const Word& word, const std::map<std::string, Picture>& images) {
  const Question& q = word.question;
  for (int x = q.position.x; x < q.position.x + q.size.x; ++x) {
    for (int y = q.position.y; y < q.position.y + q.size.y; ++y) {
      if (auto it = cells.find({x, y}); it != cells.end()) it->second->SetHide();
    }
  }
  CellQ* cq = questions[questionIndex];
  const float c = CellSize.x, s = CellSpacing.x;
  cq->Set(q.position,
          {static_cast<float>(q.position.x) * (c + s), static_cast<float>(q.position.y) * (c + s)});
  Vec2 size{(c + s) * static_cast<float>(q.size.x) - s, (c + s) * static_cast<float>(q.size.y) - s};
  if (q.type == Question::Type::Image) {
    auto it = images.find(TextHelper::GetImageNameFromContent(q.content));
    cq->SetQuestionImage(word, it == images.end() ? nullptr : &it->second, size);
  } else if (q.type == Question::Type::Text) {
    cq->SetQuestionText(word, q.content, size);
  }
  cq->OnClick([this](Vec2i id, const Word* w) { OnCellQuestion(id, w); });
}

void Board::UpdateLetters() {
  if (!words_) return;
  const std::vector<Word>& words = *words_;
  const bool all = progress && progress->CrosswordSolved();
  for (size_t k = 0; k < words.size() && k < static_cast<size_t>(kQuestions); ++k) {
    const Word& w = words[k];
    bool solvedWord = all;
    if (!all && progress) {
      for (const Letter& l : w.letters) {
        if (auto v = progress->LetterAt(l.position); v && letters.contains(l.position))
          letters[l.position]->SetLetter(*v, true);
      }
      solvedWord = progress->CheckSolved(w.letters);
    }
    if (all) {
      for (const Letter& l : w.letters) {
        if (letters.contains(l.position)) letters[l.position]->SetLetter(l.Value(), true);
      }
    }
    questions[static_cast<int>(k)]->SetQuestionSolved(solvedWord);
  }
}

void Board::OnCellQuestion(Vec2i id, const Word* word) {
  if (engine().vibration) engine().vibration->Pop();
  if (onQuestion) onQuestion(id, word);
}

}  // namespace strilka
