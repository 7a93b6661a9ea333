#pragma once

// Filling a layout's answers from the word lists: crossings agree, no answer twice, only words the
// caller allows (those with clues), letters already on the board kept. The words' letter sets are built
// once per fill and shared by every attempt and thread; each open slot keeps the set of words it may
// still take and each cell the letters it may still hold, narrowed together after every choice (arc
// consistency). The slot with the fewest words goes first, a dead end jumps back to the choice that
// caused it, and attempts restart with a new random order of equally good words, on several threads
// when asked, the first fill found winning. Deterministic for a seed on one thread.

#include <atomic>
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
  // area). Asked once per fill for each word of a length and clue area.
  std::function<bool(const Slot&, const std::u16string&)> allowedIn;
  // These words are tried before the others (for example the familiar ones on an easy board).
  std::function<bool(const std::u16string&)> preferred;
  // How strongly a word is favoured among the words that fit equally well (for example 10 for one with
  // a trusted clue); empty: 1 for all. A word already used n times weighs 1 / (1 + n) of that.
  std::function<double(const std::u16string&)> weight;
  // The letters already on the board, by y * size.x + x; 0 or GenData::DOT where none. Empty: none.
  std::u16string letters;
  // Set from another thread to stop the fill early (it then reports no fill).
  const std::atomic<bool>* cancel = nullptr;
  // The calls above are made on the caller's thread before any search starts.
  int nodesPerAttempt = 2000;  // the first attempt's choices; each later attempt gets more
  double timeLimitSeconds = 10;
  // How many of a slot's words, best first, are ranked by the room they leave their crossings.
  int breadth = 12;
  // Attempts run side by side on this many threads; 0: one per core.
  int threads = 1;
};

struct FillStats {
  int attempts = 0;
  long long nodes = 0;
  double seconds = 0;
  bool proven = false;  // no fill exists: every way was tried, none kept every rule
};

// The answers in the layout's slot order, lower case as the lists hold them; none when no fill was
// found within the limits.
std::optional<std::vector<std::u16string>> AutoFill(const Layout& layout, const WordFind& words,
                                                    const FillOptions& options, FillStats* stats = nullptr);

}  // namespace strilka::Generator
