#pragma once

// A whole crossword from nothing: a layout of the stage's board, its fill from the words that have
// clues, and a clue for every answer, as the crossword file holds them.

#include <optional>

#include "model/crossword.h"
#include "tools/generator/autofill.h"
#include "tools/generator/clues.h"

namespace strilka::Generator {

struct MakeOptions {
  Language language = Language::UA;
  Stage stage = Stage::Easy;
  int number = 0;
  uint64_t seed = 1;
  int layouts = 8;               // layouts tried before giving up
  double secondsPerLayout = 10;  // the fill's limit on each
};

struct MakeReport {
  int layoutsTried = 0;
  double seconds = 0, letterShare = 0;
};

// A stage's layout rules. The play board holds 30 clues, so a larger board keeps its answers crossing
// and fillable by giving up letters to wider clue areas rather than by lengthening every answer.
LayoutRules LayoutRulesFor(Stage stage);

// The crossword named as the bucket wants it (UA_Easy_3), or none when no layout could be filled.
// Easy boards take the most familiar words first and keep answers shorter; the harder the stage, the
// longer the answers it allows.
std::optional<Crossword> MakeCrossword(const MakeOptions& options, const WordFind& words,
                                       const ClueLexicon& clues, MakeReport* report = nullptr);

// Every rule a generated crossword must keep, one per line: its layout's rules, every answer in the
// word list and clued, no clue holding its answer; empty when it keeps them all.
std::string CheckCrossword(const Crossword& crossword, const WordFind& words, const ClueLexicon& clues);

}  // namespace strilka::Generator
