#pragma once

// Filling a layout's answers from the word lists: crossings agree, no answer twice, only words the
// caller allows (those with clues), the least used words first. Most-constrained slot first, the
// pattern index for candidates, forward checking of the crossing slots, restarts when stuck;
// deterministic for a seed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/generator/layout.h"
#include "tools/generator/word_find.h"

namespace strilka::Generator {

struct FillOptions {
  WordFilter filter;  // language, list and use range
  uint64_t seed = 1;
  // Only these words may be answers (for example, those the clue lexicon has); empty: any.
  std::function<bool(const std::u16string&)> allowed;
  // Whether a slot may take a word, beyond `allowed` (for example: one of its clues fits the slot's clue
  // area). Asked once per attempt for each word of a length and clue area.
  std::function<bool(const Slot&, const std::u16string&)> allowedIn;
  // These words are tried before the others (for example the familiar ones on an easy board).
  std::function<bool(const std::u16string&)> preferred;
  int nodesPerAttempt = 2000;
  double timeLimitSeconds = 10;
  // How many of a slot's candidates, best first, are tried before giving up on it.
  int breadth = 12;
};

struct FillStats {
  int attempts = 0;
  long long nodes = 0;
  double seconds = 0;
};

// The answers in the layout's slot order, lower case as the lists hold them; none when no fill was
// found within the limits.
std::optional<std::vector<std::u16string>> AutoFill(const Layout& layout, const WordFind& words,
                                                    const FillOptions& options, FillStats* stats = nullptr);

}  // namespace strilka::Generator
