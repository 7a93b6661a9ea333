#pragma once

// A whole crossword from nothing: a layout of the stage's board, its fill from the words that have
// clues, and a clue for every answer, as the crossword file holds them.

#include <functional>
#include <optional>

#include "model/crossword.h"
#include "tools/generator/autofill.h"
#include "tools/generator/clues.h"

namespace strilka::Generator {

struct GateContext;

struct MakeOptions {
  Language language = Language::UA;
  Stage stage = Stage::Easy;
  int number = 0;
  uint64_t seed = 1;
  int layouts = 8;               // layouts tried before giving up
  double secondsPerLayout = 10;  // the fill's limit on each
  // An author's layout (a pattern) to fill, with a new fill order for each try, in place of new layouts.
  const Layout* layout = nullptr;
  // Whether a clue's text fits a clue area of that many cells on the play board; when given, every
  // answer gets a clue that fits its area.
  std::function<bool(const std::string& clue, Vec2i area)> clueFits;
  // The team's picture clues: answers that have one may go in without a text clue, and the first
  // `maxPictures` of them that have both show their picture.
  const PictureLexicon* pictures = nullptr;
  int maxPictures = 2;
  // The gates of a shipped crossword: when given, only answers and clues that pass them go in, every
  // clue fits its area, and a layout that breaks them is given up for the next.
  const GateContext* gates = nullptr;
};

struct MakeReport {
  int layoutsTried = 0;
  double seconds = 0, letterShare = 0;
};

// A lexicon's clue as a board shows it: its first letter in upper case.
std::string Capitalised(const std::string& clue);

// The letters of a clue's longest word: what decides whether it fits a narrow cell.
size_t LongestWord(const std::string& clue);

// A stage's layout rules. The play board holds 30 clues, so a larger board keeps its answers crossing
// and fillable by giving up letters to wider clue areas rather than by lengthening every answer.
LayoutRules LayoutRulesFor(Stage stage);

// The seed of a layout for a language's crossword: no two languages ever draw the same layout.
uint64_t LayoutSeed(Language language, uint64_t seed);

// The crossword named as the bucket wants it (UA_Easy_3), or none when no layout could be filled.
// Easy boards take the most familiar words first and keep answers shorter; the harder the stage, the
// longer the answers it allows.
std::optional<Crossword> MakeCrossword(const MakeOptions& options, const WordFind& words,
                                       const ClueLexicon& clues, MakeReport* report = nullptr);

// Every rule a generated crossword must keep, one per line: its layout's rules, every answer in the
// word list and clued, no clue holding its answer; empty when it keeps them all.
// `rules`: those of the layout it was made on, when not its stage's own (an author's pattern); `gates`:
// the gates of a shipped crossword too; `list`: the word list the answers must be in.
std::string CheckCrossword(const Crossword& crossword, const WordFind& words, const ClueLexicon& clues,
                           const LayoutRules* rules = nullptr, const GateContext* gates = nullptr,
                           WordFilterType list = WordFilterType::noun);

}  // namespace strilka::Generator
