#pragma once

// Where a clue's arrow goes: the first of eight rules that applies, and the arrow's plate, icon and
// picture from fixed proportions of the cell size.

#include <optional>
#include <vector>

#include "model/crossword.h"
#include "platform/base/types.h"

namespace strilka {

struct ArrowPlacement {
  enum class Kind { Start, End, Middle };
  int rule = 0;  // 1..7
  Kind kind = Kind::Start;
  bool diagonal = false;
  Vec2i side;              // towards the target letter: ±1 on one axis (side arrows) or both (diagonal)
  bool negative = false;   // the target lies left of or above the clue
  bool topBottom = false;  // a side arrow leaving through the top or bottom edge
  int sprite = 0;          // index into the N arrow pictures
  int target = 0;          // index of the letter the arrow points into
  // The plate: centre relative to the clue's top-left corner (x right, y up) and size.
  Vec2 plateCenter, plateSize;
  // The icon: pivot, and its corners' offsets from the plate's lower-left and upper-right corners.
  Vec2 iconPivot, iconOffsetMin, iconOffsetMax;
  int diagonalBack = 0;  // which of the two diagonal backs (diagonal arrows only)
};

struct ArrowConstants {
  static constexpr float FRAC_LOW = 0.25f;
  static constexpr float FRAC_BIG = 0.5f;
  static constexpr float EXTRA_OFFSET = 8.0f;
  static constexpr float FRAC_D = 0.4f;
  static constexpr float LOW_OFFSET_D = 1.0f;
  static constexpr float BIG_OFFSET_D = 26.0f;
  // The cell side for which the offsets above are given; smaller cells scale them down.
  static constexpr float REFERENCE_CELL = 100.0f;
};

// None when no rule applies (the arrow stays as it was). `c` is the cell side, `s` the spacing,
// `pictures` the number of arrow pictures (a multiple of four).
std::optional<ArrowPlacement> PlaceArrow(const Question& question, const std::vector<Letter>& letters,
                                         float c, float s, int pictures);

}  // namespace strilka
