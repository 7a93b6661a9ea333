#pragma once

// The gates every shipped crossword passes: the maker keeps to them while it fills and clues, and the
// bucket's check refuses a crossword that breaks one. One implementation, so the two never disagree.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/cross_id.h"
#include "platform/base/types.h"

namespace strilka {
struct Crossword;
}

namespace strilka::Generator {

class PictureLexicon;

// Words that never go on a board. "root X" anywhere inside a word; "word X" the word itself and its
// forms (its stem with an inflection: сука, суки, сукою; but not сукня).
class Blocklist {
 public:
  // Throws std::runtime_error for a file that cannot be read.
  void Load(const std::string& path);
  void Add(std::string_view line);
  // The first blocked word of a text, or empty.
  std::u16string Find(std::u16string_view text) const;

 private:
  std::vector<std::u16string> roots_, words_;
};

// What a language's gates read.
struct GateLists {
  Language language = Language::UA;
  Blocklist block;
  // Every word form of the language's dictionary (UA: wukrainian), sorted; empty: not checked.
  std::vector<std::string> forms;
  std::set<std::u16string> foreign;   // Russian forms that Ukrainian dictionaries also list
  std::set<std::u16string> rare;      // dialect, archaic, slang and obscure words
  std::set<std::u16string> familiar;  // the most familiar nouns
  bool Known(std::u16string_view word) const;
};

// The lists of a language from the repository (`root`): content-src/wordlists/blocklist.txt, rare.txt and
// ua_russian.txt, and the most familiar nouns of WordFinder/; for UA the dictionary `ukrainianForms`.
// Throws std::runtime_error naming a file that is missing or cannot be read.
GateLists LoadGateLists(Language language, const std::string& root,
                        const std::string& ukrainianForms = "/usr/share/dict/ukrainian");

// A word's letters in lower case, with the language's variant letters as one (ё as е, ґ as г) and no
// apostrophes.
std::u16string Folded(std::u16string_view word);

// The words of a clue, folded.
std::vector<std::u16string> ClueWords(std::u16string_view text);

// Whether a clue shares its answer's root: either holds the other, or, with a common prefix taken off
// either (у and в: учинок, вчинок; з, спро: змога, спромога), a short word's letters start the other, a
// vowel for any vowel (окоп, окіп; кіш, кошик; лор, ларинголог), or a longer word's first three
// consonants run alike from the same first letter.
bool SameRoot(std::u16string_view answer, std::u16string_view clue, Language language);

// The answers, answer-and-clue pairs and pictures of a language's crosswords, for the repeats across the
// catalogue.
class CatalogueTally {
 public:
  static constexpr int kMaxAnswerUses = 3;
  // `where` names the crossword in a repeat found later (its file); empty: its name.
  void Add(const Crossword& crossword, const std::string& where = {});
  int AnswerUses(const std::u16string& answer) const;
  bool PairUsed(const std::u16string& answer, const std::string& clue) const;
  // The crossword of the stage that shows that picture already, or empty: a player meets a drawing once
  // per stage.
  std::string PictureShownIn(Stage stage, const std::string& picture) const;

 private:
  std::map<std::u16string, int> answers_;
  std::set<std::pair<std::u16string, std::string>> pairs_;
  std::map<std::pair<Stage, std::string>, std::string> pictures_;
};

// The fewest answers of a stage's crossword.
int AnswerFloor(Stage stage);

// Why an answer may not go on a board of the stage (blocked, not a word of the language, a rare word on
// Easy or Normal); empty when it may.
std::string AnswerProblem(const GateLists& lists, Stage stage, const std::u16string& answer);

// Why a text clue may not clue that answer (blocked, empty, sharing its root, a word not of the language);
// empty when it may.
std::string ClueProblem(const GateLists& lists, const std::u16string& answer, const std::string& clue);

struct GateContext {
  const GateLists* lists = nullptr;
  // The pictures of the language: a picture clue shows its answer's own drawing. None: its credits'
  // title names the answer.
  const PictureLexicon* pictures = nullptr;
  // Whether a clue fits an area of that many cells on the phone's board; none: not checked.
  std::function<bool(const std::string& clue, Vec2i area)> clueFits;
  // The language's other crosswords; none: the repeats across the catalogue are not checked.
  const CatalogueTally* others = nullptr;
};

// Every gate the crossword breaks, one line each; empty when it passes them all.
std::string CheckGates(const Crossword& crossword, const GateContext& context);

}  // namespace strilka::Generator
