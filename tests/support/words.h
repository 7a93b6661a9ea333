#pragma once

// Words of test crosswords, laid out from a start cell in steps.

#include <string>
#include <vector>

#include "model/crossword.h"

namespace strilka::testing {

inline Word W(Vec2i start, Vec2i step, std::u16string letters) {
  std::vector<Letter> ls;
  for (size_t i = 0; i < letters.size(); ++i) {
    ls.emplace_back(Vec2i{start.x + step.x * static_cast<int>(i), start.y + step.y * static_cast<int>(i)},
                    letters[i]);
  }
  return Word(Question({0, 0}, {1, 1}, Question::Type::Text, "q"), ls);
}

}  // namespace strilka::testing
