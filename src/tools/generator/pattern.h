#pragma once

// Patterns: a crossword's layout without its letters and clues, the answer slots and their clue areas,
// kept by name in one file per board size ("Generator/[P] 9x12" under the content root) as
// {"array":[{"Name":…,"words":[{"wPoses":[…],"qPoses":[…]}]}]}.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "tools/generator/layout.h"

namespace strilka::Generator {

struct PatternWord {
  std::vector<Vec2i> wPoses;  // the slot's cells, reading order
  std::vector<Vec2i> qPoses;  // its clue area's cells, x outer and y inner
};

struct Pattern {
  std::string Name;
  std::vector<PatternWord> words;
};

// "Generator/[P] 9x12": the file key of a board size's patterns.
std::string PatternFileKey(Vec2i boardSize);

// Throws std::runtime_error naming what is wrong with a file that is not a pattern collection.
std::vector<Pattern> ReadPatterns(std::string_view json);
std::string WritePatterns(const std::vector<Pattern>& patterns);

// The first pattern of that name (names compare exactly), or none.
const Pattern* FindPattern(const std::vector<Pattern>& patterns, std::string_view name);
// A layout's slots and clue areas as a pattern.
Pattern PatternOf(const Layout& layout, std::string name);
// The rules an author's layout keeps: those of generated layouts but for the share of letters, the
// size and the shape of clue areas.
LayoutRules AuthorRules(const Layout& layout);
// The layout a pattern draws on a board of `size`; none, with the reasons in `problems`, when it is not
// one the generator can fill (AuthorRules).
std::optional<Layout> LayoutOf(const Pattern& pattern, Vec2i size, std::string* problems);

}  // namespace strilka::Generator
