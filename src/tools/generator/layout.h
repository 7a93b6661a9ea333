#pragma once

// Arrow-word layouts: every cell a letter or a clue, every maximal run of two or more letters an answer,
// each answer led by a clue area of its own (a rectangle of clue cells) beside its first letter (so the
// clue's arrow points into it), every clue cell in one area, every letter in one or two answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace strilka::Generator {

struct Slot {
  std::vector<Vec2i> cells;  // reading order
  Vec2i clue;                // the upper-left cell of its clue area
  Vec2i clueSize{1, 1};      // a clue cell that leads no answer of its own widens a neighbour's area
  bool horizontal = true;
};

struct Layout {
  Vec2i size;
  std::vector<uint8_t> clue;  // by y * size.x + x: 1 for a clue cell
  std::vector<Slot> slots;

  bool IsClue(Vec2i p) const { return clue[static_cast<size_t>(p.y * size.x + p.x)] != 0; }
  double LetterShare() const;
};

struct LayoutRules {
  int maxLength = 12;           // the longest answer the word lists hold
  int maxAnswers = 30;          // the play board has 30 clue areas
  double minLetterShare = 0.7;  // at least this share of the cells are letters
  double twoLetterWeight = 10;  // how much a two-letter answer costs (they are hard to fill and to clue)
  int longLength = 8;           // answers longer than this cost…
  double longWeight = 2;        // …this much for every letter past it (long crossings are hard to fill)
  int maxClueCells = 2;         // the largest clue area, a rectangle of this many cells
  bool tallAreas = false;       // whether an area past two cells may be taller than wide (an author's)
  double maxThreeShare = 1;     // at most this share of the answers have three letters
};

// A layout of `size`, or none when the search gave up; the same seed gives the same layout.
std::optional<Layout> MakeLayout(Vec2i size, uint64_t seed, const LayoutRules& rules = {});
// The slots of a grid of clue cells: the maximal runs with a clue cell for each; none when some run has
// no clue cell of its own to lead it.
std::optional<std::vector<Slot>> SlotsOf(Vec2i size, const std::vector<uint8_t>& clue, int maxClueCells = 2);
// Every rule the layout breaks, one per line; empty when it keeps them all (the arrows checked with the
// play board's own arrow rules).
std::string CheckLayout(const Layout& layout, const LayoutRules& rules = {});
// The grid drawn in text: '#' a clue, '.' a letter.
std::string DrawLayout(const Layout& layout);

}  // namespace strilka::Generator
