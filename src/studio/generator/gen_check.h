#pragma once

// The workbench's check: the board as the crossword it would save, against the rules every crossword of
// the catalogue keeps, each problem with the slot it is about.

#include <string>
#include <vector>

#include "model/crossword.h"
#include "tools/generator/word_find.h"

namespace strilka::Generator {

class GenManager;
struct GateContext;

struct CheckLine {
  std::string text;
  int slot = -1;  // index into GenManager::Words(); -1: about the whole board
};

// Every problem of a whole crossword as the workbench's check names it (CheckCrossword with the gates;
// the author's own clues need no entry in the clue lexicon), one line each.
std::vector<std::string> CheckCrosswordLines(const Crossword& crossword, const WordFind& words,
                                             WordFilterType list, const GateContext* gates);

// Every problem of the board saved as `name`, one line each; empty when it keeps every rule. `words`:
// the loaded word lists the answers must come from, `list` the one of them the word inspector searches;
// `gates`: the gates `bucket check` applies too (the blocklist, the dictionary, rare words, pictures,
// repeats across the catalogue, clues fitting the phone's board).
std::vector<CheckLine> CheckBoard(const GenManager& manager, const std::string& name, const WordFind& words,
                                  WordFilterType list = WordFilterType::noun,
                                  const GateContext* gates = nullptr);

}  // namespace strilka::Generator
