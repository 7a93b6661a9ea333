#pragma once

// Line breaks for clue texts that are too long for their cell: a word wider than a line is broken at
// its hyphenation points, with a hyphen at the end of each broken line.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace strilka {

// `measure` gives a text's width; `points` the code-point counts after which a word may break. Lines
// already broken ("\n", as the clue's "--" marks give) stay broken. Returns the text with the breaks.
std::string BreakToWidth(const std::string& text, float width,
                         const std::function<float(const std::string&)>& measure,
                         const std::function<std::vector<size_t>(std::string_view)>& points);

}  // namespace strilka
