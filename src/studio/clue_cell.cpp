/*
 * Lays the play board's clue cell over a studio board and measures whether a clue's text would fit
 * on a phone. Placing instantiates the library's "CellQ", gives it the question's position, size
 * and arrow, then turns off its pointer handling. Measuring borrows the font of a cell placed
 * earlier, so it has an answer only once such a cell exists.
 */
#include "studio/clue_cell.h"

#include <algorithm>
#include <vector>

#include "gameplay/arrow.h"
#include "gameplay/board.h"
#include "gameplay/cell_q.h"
#include "platform/core/engine.h"
#include "platform/core/scene_source.h"
#include "platform/ui/widgets.h"

namespace strilka::studio {

Node* PlaceClueCell(Node& parent, const std::string& name, const Word& word, const Picture* picture,
                    float cell, float spacing) {
  SceneSource* library = parent.engine().sceneLibrary();
  if (!library) return nullptr;
  // Shared by the whole program, not held per cell: the values of the last call stay in force.
  strilka::Board::CellSize = {cell, cell};
  strilka::Board::CellSpacing = {spacing, spacing};
  Node& n = library->Instantiate(parent.engine(), "CellQ", parent);
  n.name = name;
  CellQ* cq = n.GetComponent<CellQ>();
  if (!cq) return &n;
  const Question& q = word.question;
  const float step = cell + spacing;
  cq->Set(q.position, {static_cast<float>(q.position.x) * step, static_cast<float>(q.position.y) * step});
  // The gaps inside the area count too: a 2 × 1 clue with cell 100 and spacing 4 is 204 by 100.
  const Vec2 size{cell * static_cast<float>(q.size.x) + spacing * static_cast<float>(q.size.x - 1),
                  cell * static_cast<float>(q.size.y) + spacing * static_cast<float>(q.size.y - 1)};
  const auto placed = PlaceArrow(q, word.letters, cell, spacing,
                                 static_cast<int>(std::max<size_t>(cq->spritesArrow.size(), 4)));
  if (q.type == Question::Type::Image)
    cq->SetQuestionImage(word, picture, size, placed);
  else
    cq->SetQuestionText(word, CellQ::Hyphenate(q.content).empty() ? std::string() : q.content, size, placed);
  std::vector<Graphic*> graphics;
  n.GetComponentsInChildren(graphics);
  for (Graphic* g : graphics)
    g->raycastTarget = false;
  std::vector<strilka::Button*> buttons;
  n.GetComponentsInChildren(buttons);
  for (strilka::Button* b : buttons)
    b->SetEnabled(false);
  return &n;
}

std::optional<bool> ClueFitsOnPhone(Node& clues, Hyphenator& hyphenator, Language language, Vec2i boardSize,
                                    const std::string& content, Vec2i area, const PhoneBoard& phone) {
  std::vector<CellQ*> cells;
  clues.GetComponentsInChildren(cells);
  Text* font = nullptr;
  // The last cell with a text wins; only its font is used, not its content.
  for (CellQ* cq : cells)
    if (cq->textQuestion) font = cq->textQuestion;
  if (!font) return std::nullopt;
  // The cell the play screen gives this board on the phone.
  const strilka::BoardGeometry g =
      strilka::BoardGeometry::Fit(boardSize, phone.area, phone.spacing, phone.maxCell);
  return strilka::Board::ClueFitsAt(*font, hyphenator, language, g, content, area);
}

}  // namespace strilka::studio
