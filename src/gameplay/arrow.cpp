/*
 * Picks the letter a clue's arrow points into and computes the arrow's picture and geometry, with
 * no state kept between calls. PlaceArrow tests the word's letters against the clue's cells in a
 * fixed order and hands the first match to one of two local builders, for edge or corner contact.
 * The builder sets direction and sprite, then SideGeometry or DiagonalGeometry turns the letter's
 * offset into plate and icon measures. Grid rows grow downwards while all geometry here has y up;
 * Clue::Offset makes that switch.
 */
#include "gameplay/arrow.h"

#include <algorithm>

namespace strilka {
namespace {

using A = ArrowConstants;

// The clue's rectangle in grid cells. Its three tests are disjoint: a cell touches the rectangle
// along a horizontal edge, along a vertical edge, or only at a corner. For a 2×1 clue at (3, 3),
// cell (4, 2) is above it and (5, 2) is diagonal.
struct Clue {
  int qx, qy, w, h;
  bool AboveOrBelow(Vec2i p) const { return qx <= p.x && p.x < qx + w && (p.y == qy - 1 || p.y == qy + h); }
  bool LeftOrRight(Vec2i p) const { return qy <= p.y && p.y < qy + h && (p.x == qx - 1 || p.x == qx + w); }
  bool Diagonal(Vec2i p) const {
    return (p.x == qx - 1 || p.x == qx + w) && (p.y == qy - 1 || p.y == qy + h);
  }
  // From the clue's top-left cell, x right, y up.
  Vec2i Offset(Vec2i p) const { return {p.x - qx, qy - p.y}; }
};

// Zero counts as positive, but diagonal offsets are never zero: a corner cell lies at -1 or at the
// clue's width or height.
int Sign(int v) {
  return v < 0 ? -1 : 1;
}

// The offsets in whole units hold for a cell of REFERENCE_CELL or more; a smaller cell (a landscape
// screen, say) shrinks them with it, so that the arrow keeps its proportions.
float UnitScale(float c) {
  // A cell of 50 gives 0.5; one of 120 still gives 1, so offsets never grow beyond their nominal
  // size.
  return std::clamp(c / A::REFERENCE_CELL, 0.0f, 1.0f);
}

// The plate is narrow along the arrow and straddles the clue's edge. For a letter right of a
// one-cell clue with c = 100 and s = 4, the plate is 25 × 50 and its centre x is 50 + 104 - 42.5 -
// 3.5 = 108, so it spans 95.5 to 120.5.
void SideGeometry(ArrowPlacement& a, Vec2i offset, float c, float s) {
  const float dx = static_cast<float>(a.side.x), dy = static_cast<float>(a.side.y);
  const float u = UnitScale(c), extra = A::EXTRA_OFFSET * u;
  const float fw = a.side.x != 0 ? A::FRAC_LOW : A::FRAC_BIG;
  const float fh = a.side.x != 0 ? A::FRAC_BIG : A::FRAC_LOW;
  a.plateSize = {fw * c, fh * c};
  a.plateCenter = {
      c / 2 + static_cast<float>(offset.x) * (c + s) - dx * ((1 - fw) / 2 * c + s + u) - 3.5f * u * dx,
      static_cast<float>(offset.y) * (c + s) - c / 2 - dy * ((1 - fh) / 2 * c + s + u) - 3.5f * u * dy};
  // The pivot sits on the plate's clue side and the icon reaches out towards the letter: pointing
  // right at full scale, it extends 17 past the far edge, 1 past the near edge and 9 above and
  // below.
  a.iconPivot = {0.5f - dx / 2, 0.5f - dy / 2};
  a.iconOffsetMin = {-extra * (1 - dx) - u, -extra * (1 - dy) - u};
  a.iconOffsetMax = {extra * (1 + dx) + u, extra * (1 + dy) + u};
}

void DiagonalGeometry(ArrowPlacement& a, Vec2i offset, float c, float s) {
  const float dx = static_cast<float>(a.side.x), dy = static_cast<float>(a.side.y);
  a.plateSize = {A::FRAC_D * c, A::FRAC_D * c};
  const float u = UnitScale(c);
  // The plate centres just outside the clue's corner: up and right of a one-cell clue with c = 100
  // and s = 4, it lies at (103, 3), where the corner is (100, 0).
  a.plateCenter = {4 * u * dx + c / 2 + static_cast<float>(offset.x) * (c + s) - dx * (c / 2 + s + u),
                   4 * u * dy + static_cast<float>(offset.y) * (c + s) - c / 2 - dy * (c / 2 + s + u)};
  a.iconPivot = {(1 - dx) / 2, (1 - dy) / 2};
  auto low = [u](int d) { return (d > 0 ? A::LOW_OFFSET_D : -A::BIG_OFFSET_D) * u; };
  auto high = [u](int d) { return (d > 0 ? A::BIG_OFFSET_D : -A::LOW_OFFSET_D) * u; };
  a.iconOffsetMin = {low(a.side.x), low(a.side.y)};
  a.iconOffsetMax = {high(a.side.x), high(a.side.y)};
  a.diagonalBack = a.side.x == a.side.y ? 1 : 0;
}

}  // namespace

std::optional<ArrowPlacement> PlaceArrow(const Question& q, const std::vector<Letter>& letters, float c,
                                         float s, int pictures) {
  // The word's direction is read from its first two letters, so a shorter word has none.
  if (letters.size() < 2) return std::nullopt;
  const Clue clue{q.position.x, q.position.y, q.size.x, q.size.y};
  const bool horizontal = letters[0].position.y == letters[1].position.y;
  const int quarter = pictures / 4;
  const size_t last = letters.size() - 1;

  auto side = [&](int rule, ArrowPlacement::Kind kind, size_t target, bool topBottom) {
    ArrowPlacement a;
    a.rule = rule;
    a.kind = kind;
    a.target = static_cast<int>(target);
    Vec2i o = clue.Offset(letters[target].position);
    a.topBottom = topBottom;
    if (topBottom) {
      a.side = {0, o.y >= 0 ? 1 : -1};
      a.negative = o.y >= 0;  // above
    } else {
      a.side = {o.x < 0 ? -1 : 1, 0};
      a.negative = o.x < 0;  // left
    }
    // An arrow that runs along the word uses the straight picture whichever letter it enters;
    // otherwise the bent picture depends on the kind. With 24 pictures a quarter is 6, so a
    // vertical word starting above the clue gets 0 + 6 + 12 = 18.
    bool straight = (topBottom && !horizontal) || (!topBottom && horizontal);
    int index = straight                              ? 0
                : kind == ArrowPlacement::Kind::Start ? 1
                : kind == ArrowPlacement::Kind::End   ? 2
                                                      : 3;
    a.sprite = index + (a.negative ? quarter : 0) + (topBottom ? 2 * quarter : 0);
    SideGeometry(a, o, c, s);
    return a;
  };
  auto diagonal = [&](int rule, ArrowPlacement::Kind kind, size_t target) {
    ArrowPlacement a;
    a.rule = rule;
    a.kind = kind;
    a.diagonal = true;
    a.target = static_cast<int>(target);
    Vec2i o = clue.Offset(letters[target].position);
    a.side = {Sign(o.x), Sign(o.y)};
    // For corners this flag tells the two diagonals apart, and start and end arrows read it in
    // opposite ways.
    a.negative = kind == ArrowPlacement::Kind::Start ? a.side.x == a.side.y : a.side.x != a.side.y;
    a.sprite = (kind == ArrowPlacement::Kind::Start ? 4 : 5) + (a.negative ? quarter : 0) +
               (horizontal ? 2 * quarter : 0);
    DiagonalGeometry(a, o, c, s);
    return a;
  };

  const Vec2i first = letters[0].position, lastPos = letters[last].position;
  if (clue.AboveOrBelow(first)) return side(1, ArrowPlacement::Kind::Start, 0, true);
  if (clue.LeftOrRight(first)) return side(2, ArrowPlacement::Kind::Start, 0, false);
  if (clue.AboveOrBelow(lastPos)) return side(3, ArrowPlacement::Kind::End, last, true);
  if (clue.LeftOrRight(lastPos)) return side(4, ArrowPlacement::Kind::End, last, false);
  // Only the crosswise contact is tested: a middle letter touching the clue along the word's own
  // direction would have a neighbour inside the clue.
  for (size_t i = 1; i < letters.size(); ++i) {
    Vec2i p = letters[i].position;
    if (horizontal ? clue.AboveOrBelow(p) : clue.LeftOrRight(p))
      return side(5, ArrowPlacement::Kind::Middle, i, horizontal);
  }
  if (clue.Diagonal(first)) return diagonal(6, ArrowPlacement::Kind::Start, 0);
  if (clue.Diagonal(lastPos)) return diagonal(7, ArrowPlacement::Kind::End, last);
  return std::nullopt;
}

}  // namespace strilka
