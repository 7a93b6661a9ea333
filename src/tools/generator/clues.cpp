/*
 * Loads a language's clue and picture tables into maps keyed by the lower-case answer, and serves
 * lookups from them. Each Load drops what was held, then takes the tab-separated rows after the
 * header, leaving out those that break its rules. Lookups lower the case of the word they get, so
 * callers may pass either case. The pointers they return lead into the maps and must not be kept
 * across another Load or, for clues, KeepSources.
 */
#include "tools/generator/clues.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/base/text.h"
#include "tools/generator/word_text.h"

namespace strilka::Generator {

namespace {

// Runs of separators give no empty words, and ClueHoldsAnswer relies on that: its a.size() - 1
// would wrap around for an empty one.
std::vector<std::u16string> WordsOf(const std::u16string& s) {
  std::vector<std::u16string> out;
  std::u16string w;
  for (char16_t c : s) {
    if (c == u' ' || c == u'-' || c == u',' || c == u'.') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

}  // namespace

bool ClueHoldsAnswer(const std::u16string& answerIn, const std::u16string& clueIn) {
  const std::u16string answer = Lower(answerIn), clue = Lower(clueIn);
  // An empty clue is found in every answer and so counts as giving it away; CheckCrossword tests
  // for empty text before it asks.
  if (clue.find(answer) != std::u16string::npos || answer.find(clue) != std::u16string::npos) return true;
  for (const std::u16string& a : WordsOf(answer)) {
    for (const std::u16string& c : WordsOf(clue)) {
      // The stem: four letters, or all but the ending of a shorter word (вода, водяна).
      const size_t n = std::min<size_t>({4, a.size() - 1, c.size()});
      // A three-letter answer word gives n = 2 and is never matched by its stem, only by the
      // whole-text search above. For садок and садівник n is 4, and садо differs from саді, so
      // that clue passes.
      if (n >= 3 && a.compare(0, n, c, 0, n) == 0) return true;
    }
  }
  return false;
}

void ClueLexicon::Load(const std::string& path) {
  clues_.clear();
  skipped = 0;
  LineStats stats;
  bool header = true;
  if (!ReadLines(
          path, 1024,
          [&](std::string_view line) {
            if (header) {
              header = false;
              return;
            }
            const size_t a = line.find('\t'), b = a == std::string_view::npos ? a : line.find('\t', a + 1);
            // Fewer than two tabs, an empty answer or an empty clue. The source may be empty, and
            // it takes the rest of the line, further tabs included.
            if (b == std::string_view::npos || a == 0 || b == a + 1) {
              ++skipped;
              return;
            }
            const std::u16string answer = Lower(text::Utf8ToUtf16(line.substr(0, a)));
            const std::string clue(line.substr(a + 1, b - a - 1));
            if (ClueHoldsAnswer(answer, text::Utf8ToUtf16(clue))) {
              ++skipped;
              return;
            }
            // Rows of the same answer add up in file order, which RankedClues keeps for its ties.
            clues_[answer].push_back({clue, std::string(line.substr(b + 1))});
          },
          stats)) {
    throw std::runtime_error("cannot read " + path);
  }
  skipped += stats.bad;
}

void ClueLexicon::KeepSources(const std::vector<std::string>& sources) {
  for (auto it = clues_.begin(); it != clues_.end();) {
    std::erase_if(it->second, [&](const ClueEntry& e) {
      return std::find(sources.begin(), sources.end(), e.source) == sources.end();
    });
    // An answer left with no clues has to go too, since Has looks only at the key. Erasing returns
    // the next iterator, so the loop header does not advance.
    it = it->second.empty() ? clues_.erase(it) : std::next(it);
  }
}

bool ClueLexicon::Has(const std::u16string& answer) const {
  return clues_.count(Lower(answer)) != 0;
}

void PictureLexicon::Load(const std::string& folder, int column) {
  pictures_.clear();
  LineStats stats;
  bool header = true;
  if (!ReadLines(
          folder + "/pictures.tsv", 1024,
          [&](std::string_view line) {
            if (header) {
              header = false;
              return;
            }
            std::vector<std::string> cells;
            size_t start = 0;
            for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
              cells.emplace_back(line.substr(start, tab - start));
            cells.emplace_back(line.substr(start));
            // The size test comes first: it keeps columns 1 to 3 within the row for the reads that
            // follow.
            if (cells.size() < 4 || cells[0].empty() || cells[static_cast<size_t>(column)] == "-") return;
            // A picture's name is a file name of ours: letters, digits and '-' only.
            if (!std::all_of(cells[0].begin(), cells[0].end(),
                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }))
              return;
            std::u16string answer = Lower(text::Utf8ToUtf16(cells[static_cast<size_t>(column)]));
            std::u16string title = answer;
            // The board's letters hold no apostrophe (м'яч fills as мяч); the title keeps it.
            std::erase_if(answer, [](char16_t c) { return c == u'\'' || c == u'’' || c == u'ʼ'; });
            if (!title.empty()) title[0] = Upper(title.substr(0, 1))[0];
            // A later row with the same answer replaces the earlier one, so each answer has one
            // picture.
            pictures_[answer] = {cells[0], text::Utf16ToUtf8(title), folder + "/png/" + cells[0] + ".png"};
          },
          stats)) {
    throw std::runtime_error("cannot read " + folder + "/pictures.tsv");
  }
}

// Only the case is adjusted here. Keys are stored without apostrophes, so the answer must come as
// the board spells it.
const PictureClue* PictureLexicon::Find(const std::u16string& answer) const {
  auto it = pictures_.find(Lower(answer));
  return it == pictures_.end() ? nullptr : &it->second;
}

std::string PictureContent(const PictureClue& picture) {
  return picture.name + "*|\n" + picture.title + "|\nStrilka, own work|\nnone|\nCC0 1.0|";
}

const std::vector<ClueEntry>* ClueLexicon::Find(const std::u16string& answer) const {
  auto it = clues_.find(Lower(answer));
  return it == clues_.end() ? nullptr : &it->second;
}

std::vector<ClueEntry> RankedClues(const ClueLexicon& lexicon, const std::u16string& answer) {
  const std::vector<ClueEntry>* found = lexicon.Find(answer);
  if (!found) return {};
  // Sorts a copy, leaving the lexicon in file order.
  std::vector<ClueEntry> out = *found;
  std::ranges::stable_sort(out, [](const ClueEntry& a, const ClueEntry& b) {
    const bool teamA = a.source == "team", teamB = b.source == "team";
    if (teamA != teamB) return teamA;
    // Measured in UTF-16 because a Cyrillic letter takes two bytes in UTF-8, which would make such
    // a clue seem twice as long as a Latin one.
    return text::Utf8ToUtf16(a.text).size() < text::Utf8ToUtf16(b.text).size();
  });
  return out;
}

}  // namespace strilka::Generator
