#pragma once

// Where text and a layout's children sit in their box, and the names files use for it.

#include <utility>
#include <vector>

namespace strilka {

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Names as scene files write them ("TopLeft" … "BottomRight").
const std::vector<std::pair<const char*, TextAlign>>& AlignNames();
// Horizontal and vertical placement: 0 start (left / top), 0.5 middle, 1 end.
float AlignX(TextAlign a);
float AlignY(TextAlign a);

}  // namespace strilka
