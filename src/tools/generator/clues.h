#pragma once

// The clue lexicon of a language: for each answer a few clues with their source, read from
// content-src/clues/<LANG>.tsv (answer, clue, source; a header line first).

#include <string>
#include <unordered_map>
#include <vector>

namespace strilka::Generator {

struct ClueEntry {
  std::string text, source;
};

class ClueLexicon {
 public:
  // Throws std::runtime_error for a file that cannot be read; lines that break the rules are skipped and
  // counted in `skipped`.
  void Load(const std::string& path);
  bool Has(const std::u16string& answer) const;
  const std::vector<ClueEntry>* Find(const std::u16string& answer) const;
  // Drops every clue whose source is not one of `sources`, and the answers left without a clue.
  void KeepSources(const std::vector<std::string>& sources);
  size_t size() const { return clues_.size(); }
  size_t skipped = 0;

 private:
  std::unordered_map<std::u16string, std::vector<ClueEntry>> clues_;
};

// The lexicon's clues for an answer (any case) in the order an author wants them offered: the team's own
// first, then the shorter (in letters), then as the file lists them. Empty for an answer it lacks.
std::vector<ClueEntry> RankedClues(const ClueLexicon& lexicon, const std::u16string& answer);

// A picture clue: a drawing made for the project, the answer it shows and its file.
struct PictureClue {
  std::string name;   // the picture's name in a crossword file
  std::string title;  // the answer as the credits show it
  std::string png;    // its PNG file
};

// The picture clues of a language: `folder`/pictures.tsv (picture, UA, EN, RU: the answer in each, "-"
// for none, a header line first) and the PNGs in `folder`/png/.
class PictureLexicon {
 public:
  // Throws std::runtime_error for a file that cannot be read; `column` is 1 for UA, 2 for EN, 3 for RU.
  void Load(const std::string& folder, int column);
  const PictureClue* Find(const std::u16string& answer) const;
  size_t size() const { return pictures_.size(); }

 private:
  std::unordered_map<std::u16string, PictureClue> pictures_;
};

// A picture clue's content: the picture, then its credits (title, author, changes, licence).
std::string PictureContent(const PictureClue& picture);

// Whether a clue gives its answer away: it holds the answer, or a word of it begins as a word of the
// answer does (four letters, or all but the last of a shorter word).
bool ClueHoldsAnswer(const std::u16string& answer, const std::u16string& clue);

}  // namespace strilka::Generator
