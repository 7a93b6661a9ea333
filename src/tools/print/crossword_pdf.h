#pragma once

// A crossword printed: an A4 page of the grid drawn as vectors, and optionally its solution page.

#include <map>
#include <string>

#include "model/crossword.h"
#include "platform/formats/picture.h"

namespace strilka {

struct PrintFonts {
  std::string regular, bold;  // TrueType files
};

// Writes the PDF to `path` (replaced whole, never left half-written). Throws std::runtime_error with a
// readable message for a crossword the board cannot hold or a file that cannot be written.
void WriteCrosswordPdf(const Crossword& crossword, const std::map<std::string, Picture>& pictures,
                       const PrintFonts& fonts, bool solution, const std::string& path);

}  // namespace strilka
