#pragma once

// The workbench's check: the board as the crossword it would save, against the rules every crossword of
// the catalogue keeps, each problem with the slot it is about.

#include <string>
#include <vector>

namespace strilka::Generator {

class GenManager;
class WordFind;

struct CheckLine {
  std::string text;
  int slot = -1;  // index into GenManager::Words(); -1: about the whole board
};

// Every problem of the board saved as `name`, one line each; empty when it keeps every rule. `words`:
// the loaded word lists the answers must come from.
std::vector<CheckLine> CheckBoard(const GenManager& manager, const std::string& name, const WordFind& words);

}  // namespace strilka::Generator
