#include "studio/generator/gen_check.h"

#include <algorithm>
#include <sstream>

#include "platform/base/text.h"
#include "studio/generator/gen_board.h"
#include "studio/generator/gen_cross.h"
#include "tools/generator/clues.h"
#include "tools/generator/crossword_maker.h"

namespace strilka::Generator {
namespace {

// The slot a problem line is about: the first cell it names, else the first answer it names.
int SlotOf(const GenManager& manager, const std::string& line) {
  const auto& words = manager.Words();
  const size_t open = line.find('(');
  if (open != std::string::npos) {
    int x = 0, y = 0;
    char comma = 0, close = 0;
    std::istringstream at(line.substr(open + 1));
    if (at >> x >> comma >> y >> close && comma == ',' && close == ')') {
      for (size_t i = 0; i < words.size(); ++i) {
        const GenWord& w = *words[i];
        if (w.IsContainPos({x, y}) || std::ranges::find(w.CellsQPos, Vec2i{x, y}) != w.CellsQPos.end())
          return static_cast<int>(i);
      }
    }
  }
  // A clue it quotes: the last slot with that clue.
  if (const size_t quote = line.find('"'); quote != std::string::npos) {
    const size_t end = line.find('"', quote + 1);
    const std::string clue =
        end == std::string::npos ? std::string() : line.substr(quote + 1, end - quote - 1);
    for (size_t i = words.size(); !clue.empty() && i-- > 0;)
      if (!words[i]->qInfo.isImage && words[i]->qInfo.text == clue) return static_cast<int>(i);
  }
  // The last slot it names: a repeat is named where it is met again.
  for (size_t i = words.size(); i-- > 0;) {
    const std::string answer = text::Utf16ToUtf8(manager.WordText(*words[i]));
    for (size_t at = line.find(answer); !answer.empty() && at != std::string::npos;
         at = line.find(answer, at + 1)) {
      const size_t end = at + answer.size();
      // A whole answer, not a piece of a longer one.
      const bool before = at == 0 || line[at - 1] == ' ' || line[at - 1] == '"';
      const bool after = end == line.size() || line[end] == ' ';
      if (before && after) return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

std::vector<std::string> CheckCrosswordLines(const Crossword& crossword, const WordFind& words,
                                             WordFilterType list, const GateContext* gates) {
  // The author writes the clues: an answer the clue lexicon lacks is no fault here.
  const ClueLexicon none;
  std::istringstream found(CheckCrossword(crossword, words, none, nullptr, gates, list));
  std::vector<std::string> lines;
  for (std::string line; std::getline(found, line);) {
    // The gates name some faults as the crossword's own rules do (an empty clue): once.
    if (!line.ends_with(" has no clue in the lexicon") && std::ranges::find(lines, line) == lines.end())
      lines.push_back(line);
  }
  return lines;
}

std::vector<CheckLine> CheckBoard(const GenManager& manager, const std::string& name, const WordFind& words,
                                  WordFilterType list, const GateContext* gates) {
  std::vector<CheckLine> lines;
  std::vector<Word> crosswordWords;
  // A slot that cannot be a word yet is one line, and so are its open cells; the rest are checked as
  // the crossword they make.
  for (size_t i = 0; i < manager.Words().size(); ++i) {
    const GenWord& w = *manager.Words()[i];
    const int slot = static_cast<int>(i);
    const std::string named = "slot " + std::to_string(i + 1);
    if (!w.HasQuestion()) {
      lines.push_back({named + " has no clue area", slot});
      continue;
    }
    int open = 0;
    auto report = [&](const std::string& e) {
      if (e.starts_with("[Word] bad char"))
        ++open;
      else
        lines.push_back({e, slot});
    };
    Word word;
    if (TryGetCrossWord(manager, w, word, report)) crosswordWords.push_back(std::move(word));
    if (open > 0)
      lines.push_back(
          {named + " has " + std::to_string(open) + (open == 1 ? " open cell" : " open cells"), slot});
  }
  const Crossword crossword(name, manager.boardSize(), std::move(crosswordWords));
  // A board in the making has many free cells: one line for them all, not one each.
  const std::string freeCell = "the clue cell ", freeEnd = " is in 0 clue areas, not 1";
  int free = 0;
  std::string firstFree;
  for (const std::string& line : CheckCrosswordLines(crossword, words, list, gates)) {
    if (line.starts_with(freeCell) && line.ends_with(freeEnd)) {
      if (free++ == 0)
        firstFree = line.substr(freeCell.size(), line.size() - freeCell.size() - freeEnd.size());
      continue;
    }
    if (std::ranges::none_of(lines, [&](const CheckLine& l) { return l.text == line; }))
      lines.push_back({line, SlotOf(manager, line)});
  }
  if (free > 0)
    lines.push_back(
        {std::to_string(free) + " cells are neither letters nor clues, the first " + firstFree, -1});
  return lines;
}

}  // namespace strilka::Generator
