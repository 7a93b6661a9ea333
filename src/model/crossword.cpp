/*
 * Builds the upper-case text of letters and answers, and finds a crossword's stage by its grid
 * size, so 10 by 13 gives Normal.
 */
#include "model/crossword.h"

#include "platform/base/text.h"

namespace strilka {

char16_t Letter::Value() const {
  return text::ToUpper(value);
}

std::u16string Word::Value() const {
  std::u16string out;
  out.reserve(letters.size());
  for (const auto& l : letters)
    out += l.Value();
  return out;
}

Stage Crossword::difficulty() const {
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] == size) return static_cast<Stage>(i);
  }
  return Stage::Easy;
}

}  // namespace strilka
