#pragma once

// The play board's own clue cell laid over a studio board: the same arrows and text fitting as the
// player sees, drawn only (the board's cells below take the pointer).

#include <string>

namespace strilka {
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

}  // namespace strilka::studio
