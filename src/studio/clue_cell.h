#pragma once

// The play board's own clue cell laid over a studio board: the same arrows and text fitting as the
// player sees, drawn only (the board's cells below take the pointer).

#include <optional>
#include <string>

#include "model/cross_id.h"
#include "platform/base/types.h"

namespace strilka {
class Hyphenator;
class Node;
struct Picture;
struct Word;
}  // namespace strilka

namespace strilka::studio {

// A clue cell for `word` (its question's position and size in cells) under `parent`, at a board of
// `cell` units a side with `spacing` between; a picture clue shows `picture` (none: the empty frame).
// `word` must outlive the cell. None when the scene library has no clue cell.
Node* PlaceClueCell(Node& parent, const std::string& name, const Word& word, const Picture* picture,
                    float cell, float spacing);

// The play screen's board area on a 540 × 960 phone, in its layout units, with its cell spacing and
// largest cell: where a clue is measured for the "does not fit" mark.
struct PhoneBoard {
  Vec2 area{1040, 1680};
  float spacing = 4, maxCell = 120;
};

// Whether a text clue of `area` cells fits its cell on a board of `boardSize` on the phone at the
// smallest clue text, measured with the font of a clue cell placed under `clues`; none while there is
// no clue cell there to measure with.
std::optional<bool> ClueFitsOnPhone(Node& clues, Hyphenator& hyphenator, Language language, Vec2i boardSize,
                                    const std::string& content, Vec2i area, const PhoneBoard& phone = {});

}  // namespace strilka::studio
