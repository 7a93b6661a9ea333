#pragma once

// A crossword printed: an A4 page of the grid drawn as vectors, and optionally its solution page.

#include <map>
#include <string>
#include <vector>

#include "gameplay/arrow.h"
#include "model/crossword.h"
#include "platform/formats/picture.h"

namespace strilka {

struct PrintFonts {
  std::string regular, bold;  // TrueType files
};

// The line of a clue's arrow on the page (y down), from the plate centred at `plate` on a board of
// `cell` sides: out of the clue through the plate's side, then turning into the answer's direction
// (`step`, grid cells: y down) where the two differ. The arrow head sits on the last point.
std::vector<Vec2> ArrowStroke(const ArrowPlacement& arrow, Vec2i step, Vec2 plate, double cell);

// Writes the PDF to `path` (replaced whole, never left half-written). Throws std::runtime_error with a
// readable message for a crossword the board cannot hold or a file that cannot be written.
void WriteCrosswordPdf(const Crossword& crossword, const std::map<std::string, Picture>& pictures,
                       const PrintFonts& fonts, bool solution, const std::string& path);

}  // namespace strilka
