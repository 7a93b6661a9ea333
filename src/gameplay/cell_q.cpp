/*
 * Shows one clue on the board as a reusable scene component. A clue setter stores the word, fills
 * the text or picture, sizes the cell, places the arrow and ends in SetState, which picks the
 * visible part and applies the theme. The word must be stored before the arrow is placed, because
 * SetQuestionArrow does nothing without one. The solved flag is shared state: it outlives a change
 * of clue and selects the colours whenever SetState runs. Words and pictures are held by pointer,
 * not copied.
 */
#include "gameplay/cell_q.h"

#include <cmath>

#include "model/text_helper.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"

namespace strilka {
namespace {

// Anchors a rectangle to its parent's corners with offsets, as a stretched rectangle.
void SetOffsets(Node& n, Vec2 pivot, Vec2 offsetMin, Vec2 offsetMax) {
  // The size is relative to the parent. Offsets (4, 6) and (-10, -2) with a central pivot give
  // sizeDelta (-14, -8) and anchoredPosition (4 - 7, 6 - 4) = (-3, 2).
  n.rect.anchorMin = {0, 0};
  n.rect.anchorMax = {1, 1};
  n.rect.pivot = pivot;
  n.rect.sizeDelta = {offsetMax.x - offsetMin.x, offsetMax.y - offsetMin.y};
  n.rect.anchoredPosition = {offsetMin.x + n.rect.sizeDelta.x * pivot.x,
                             offsetMin.y + n.rect.sizeDelta.y * pivot.y};
}

}  // namespace

// Turns "cross--word" into "cross-", a line break and "word". Pairs are taken from the left, so
// "---" gives a hyphen, a break and a hyphen. Going byte by byte is sound in UTF-8, where a
// hyphen's byte never occurs inside a longer character.
std::string CellQ::Hyphenate(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // At the last byte only one character is compared, so a single trailing hyphen is copied as it
    // is.
    if (text.compare(i, 2, "--") == 0) {
      out += "-\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void CellQ::DeclareProperties(Props<CellQ>& p) {
  p.Base<Component>();
  p.Add("panelQuestion", &CellQ::panelQuestion);
  p.Add("buttonQuestion", &CellQ::buttonQuestion);
  p.Add("frameQuestion", &CellQ::frameQuestion);
  p.Add("textQuestion", &CellQ::textQuestion);
  p.Add("imageQuestion", &CellQ::imageQuestion);
  p.Add("arrowPanel", &CellQ::arrowPanel);
  p.Add("arrowDiagonalBack", &CellQ::arrowDiagonalBack);
  p.Add("arrowIcon", &CellQ::arrowIcon);
  p.Add("creditsIcon", &CellQ::creditsIcon);
  p.Add("animHint", &CellQ::animHint);
  p.Add("spritesDiagonalBack", &CellQ::spritesDiagonalBack);
  p.Add("spritesArrow", &CellQ::spritesArrow);
  // Empty lists pass both tests; SetQuestionArrow then leaves the sprites alone.
  p.Check([](const CellQ& q) -> std::string {
    if (q.spritesArrow.size() % 4 != 0) return "spritesArrow must hold a multiple of four pictures";
    if (!q.spritesDiagonalBack.empty() && q.spritesDiagonalBack.size() != 2)
      return "spritesDiagonalBack holds two pictures";
    return "";
  });
}

void CellQ::RegisterItem(int count) {
  // The first call decides the pool's size; a later count is ignored while the pool exists.
  if (!PoolOf<CellQ>::Exists()) PoolOf<CellQ>::Setup(node(), count);
}

void CellQ::Set(Vec2i id, Vec2 pos) {
  Id = id;
  node().rect.anchorMin = node().rect.anchorMax = {0, 1};
  node().rect.pivot = {0, 1};
  // Board positions grow downwards from the top-left corner, so y changes sign: (186, 62) becomes
  // (186, -62).
  node().rect.anchoredPosition = {pos.x, -pos.y};
}

void CellQ::SetPanelSize(Vec2 size) {
  // The clue cell and its face take the content rectangle.
  node().rect.anchorMin = node().rect.anchorMax = {0, 1};
  node().rect.sizeDelta = size;
}

// The type is written strilka::Word because the member Word hides it inside this class. The value
// is kept with its "--" marks; only the displayed text is hyphenated.
void CellQ::SetQuestionText(const strilka::Word& word, const std::string& value, Vec2 size,
                            const std::optional<ArrowPlacement>& placed) {
  Word = &word;
  questionText = value;
  if (textQuestion) textQuestion->SetText(Hyphenate(value));
  ShowPart(creditsIcon, false);
  SetPanelSize(size);
  SetQuestionArrow(placed);
  SetState(CellState::QuestionText);
}

// Null is allowed and clears the texture, so a clue can be set up before its picture arrives and
// get it through a second call.
void CellQ::SetPicture(const Picture* picture) {
  questionTexture = picture;
  if (!imageQuestion) return;
  if (picture) {
    imageQuestion->SetPicture(*picture);
  } else {
    imageQuestion->SetTexture(0);
  }
}

void CellQ::SetQuestionImage(const strilka::Word& word, const Picture* picture, Vec2 size,
                             const std::optional<ArrowPlacement>& placed) {
  Word = &word;
  SetPicture(picture);
  SetPanelSize(size);
  SetQuestionArrow(placed);
  if (creditsIcon) {
    // The credits mark keeps its share of the cell, whatever the cell's size.
    const float c = Board::CellSize.x;
    // For a cell of 64 the mark is 13 by 13 (12.8 rounded), shifted by -3 and 3 (2.56 rounded).
    // Board::CellSize must be up to date before this runs.
    creditsIcon->node().rect.sizeDelta = {std::round(0.2f * c), std::round(0.2f * c)};
    creditsIcon->node().rect.anchoredPosition = {-std::round(0.04f * c), std::round(0.04f * c)};
  }
  ShowPart(creditsIcon, TextHelper::IsImageContainsInfo(word.question.content));
  SetState(CellState::QuestionImage);
}

void CellQ::SetQuestionEmpty(const strilka::Word& word, Vec2 size) {
  Word = &word;
  if (textQuestion) textQuestion->SetText("");
  if (imageQuestion) imageQuestion->SetTexture(0);
  ShowPart(creditsIcon, false);
  SetPanelSize(size);
  // Passing no placement hides both arrow plates, so nothing remains from an earlier clue.
  SetQuestionArrow(std::nullopt);
  SetState(CellState::QuestionText);
}

void CellQ::SetQuestionSolved(bool isSolved) {
  solved = isSolved;
  // Setting the same state again is what repaints the cell in its new colours.
  SetState(State);
}

void CellQ::OnClick(std::function<void(Vec2i, const strilka::Word*)> action) {
  if (!buttonQuestion) return;
  // Cells are reused, so the previous handler has to go or one click would run both.
  buttonQuestion->onClick.RemoveAll();
  // Id and Word are read at the time of the click, so the action gets the clue shown then, not the
  // one present at registration.
  buttonQuestion->onClick.Add([this, action = std::move(action)] {
    if (action) action(Id, Word);
  });
}

void CellQ::Highlight() {
  if (animHint) animHint->SetTrigger("Play");
}

void CellQ::SetQuestionArrow(const std::optional<ArrowPlacement>& placed) {
  if (!Word) return;
  int n = static_cast<int>(spritesArrow.size());
  arrow = placed;
  // No rule applies: no arrow at all, rather than one left from the clue this cell showed before.
  ShowPart(arrowPanel, placed.has_value());
  if (!placed) {
    ShowPart(arrowDiagonalBack, false);
    return;
  }  // no rule applies: the arrow stays as it was
  const ArrowPlacement& a = *placed;
  if (arrowPanel) {
    Node& plate = arrowPanel->node();
    plate.rect.anchorMin = plate.rect.anchorMax = {0, 1};
    plate.rect.pivot = {0.5f, 0.5f};
    plate.rect.anchoredPosition = a.plateCenter;
    plate.rect.sizeDelta = a.plateSize;
    // A diagonal arrow uses arrowDiagonalBack as its plate, so only this image is switched off
    // while its node stays active.
    arrowPanel->SetEnabled(!a.diagonal);
  }
  if (arrowIcon) {
    SetOffsets(arrowIcon->node(), a.iconPivot, a.iconOffsetMin, a.iconOffsetMax);
    // An index outside the list keeps the sprite already set.
    if (a.sprite >= 0 && a.sprite < n) arrowIcon->sprite = spritesArrow[static_cast<size_t>(a.sprite)];
  }
  if (arrowDiagonalBack) {
    Node& back = arrowDiagonalBack->node();
    if (a.diagonal) {
      back.rect.anchorMin = back.rect.anchorMax = {0, 1};
      back.rect.pivot = {0.5f, 0.5f};
      back.rect.anchoredPosition = a.plateCenter;
      back.rect.sizeDelta = a.plateSize;
      // The placement's choice is used as an index without a range test, so it must be 0 or 1.
      if (spritesDiagonalBack.size() == 2)
        arrowDiagonalBack->sprite = spritesDiagonalBack[static_cast<size_t>(a.diagonalBack)];
    }
    back.SetActive(a.diagonal);
  }
}

// Disable switches the node off and skips the painting. Any other state switches it on again; one
// that is neither text nor picture, such as the Hide that ResetItem sets, leaves both parts'
// visibility unchanged and only repaints.
void CellQ::SetState(CellState state) {
  State = state;
  if (state == CellState::Disable) {
    node().SetActive(false);
    return;
  }
  node().SetActive(true);
  if (state == CellState::QuestionImage) {
    ShowPart(imageQuestion, true);
    ShowPart(textQuestion, false);
  } else if (state == CellState::QuestionText) {
    if (textQuestion) textQuestion->color = ThemeColor(solved ? "cellq font solved" : "cellq font free");
    ShowPart(textQuestion, true);
    ShowPart(imageQuestion, false);
  }
  const Gradient face = ThemeGradient(solved ? "cellq solved" : "cellq free");
  const Gradient cell = ThemeGradient(solved ? "cell solved" : "cell free");
  const Material material = ThemeMaterial(solved ? "GrabHole board" : "Overlay board");
  // The arrow's icon shares the clue's face and its plates share the frame's gradient below, so
  // the arrow changes together with the cell when solved.
  for (Image* i : {panelQuestion, arrowIcon}) {
    if (!i) continue;
    i->SetGradient(face);
    i->material = material;
  }
  for (Image* i : {frameQuestion, arrowPanel, arrowDiagonalBack}) {
    if (i) i->SetGradient(cell);
  }
}

}  // namespace strilka
