/*
 * Maps the nine alignments to their names and to fractions that callers multiply by the free
 * space.
 */
#include "platform/ui/text_align.h"

namespace strilka {

const std::vector<std::pair<const char*, TextAlign>>& AlignNames() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<std::pair<const char*, TextAlign>> names = {
      {"TopLeft", TextAlign::TopLeft},        {"Top", TextAlign::Top},
      {"TopRight", TextAlign::TopRight},      {"Left", TextAlign::Left},
      {"Center", TextAlign::Center},          {"Right", TextAlign::Right},
      {"BottomLeft", TextAlign::BottomLeft},  {"Bottom", TextAlign::Bottom},
      {"BottomRight", TextAlign::BottomRight}};
  return names;
}

// With 200 units of free space, 0.5 shifts by 100 and 1 by 200.
float AlignX(TextAlign a) {
  switch (a) {
    case TextAlign::TopLeft:
    case TextAlign::Left:
    case TextAlign::BottomLeft:
      return 0;
    case TextAlign::TopRight:
    case TextAlign::Right:
    case TextAlign::BottomRight:
      return 1;
    default:
      return 0.5f;
  }
}
// Measured from the top down, so a caller whose y grows upwards has to subtract the shift.
float AlignY(TextAlign a) {
  switch (a) {
    case TextAlign::TopLeft:
    case TextAlign::Top:
    case TextAlign::TopRight:
      return 0;
    case TextAlign::BottomLeft:
    case TextAlign::Bottom:
    case TextAlign::BottomRight:
      return 1;
    // Left, Center and Right share the middle height.
    default:
      return 0.5f;
  }
}

}  // namespace strilka
