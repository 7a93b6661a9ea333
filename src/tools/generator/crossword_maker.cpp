#include "tools/generator/crossword_maker.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>

#include "model/cross_id.h"
#include "platform/base/text.h"
#include "tools/generator/gates.h"
#include "tools/generator/word_text.h"

namespace strilka::Generator {

std::string Capitalised(const std::string& clue) {
  std::u16string u = text::Utf8ToUtf16(clue);
  if (!u.empty()) u[0] = Upper(u.substr(0, 1))[0];
  return text::Utf16ToUtf8(u);
}

size_t LongestWord(const std::string& clue) {
  size_t longest = 0, run = 0;
  for (char16_t c : text::Utf8ToUtf16(clue)) {
    run = c == u' ' ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

LayoutRules LayoutRulesFor(Stage stage) {
  // Letters' share and the largest clue area by stage, from the fill rates of the bench.
  static constexpr double kShare[kStageCount] = {0.64, 0.62, 0.58, 0.55};
  static constexpr int kAreaCells[kStageCount] = {4, 4, 6, 6};
  LayoutRules rules;
  rules.longLength = 7 + static_cast<int>(stage);
  rules.minLetterShare = kShare[static_cast<int>(stage)];
  rules.maxClueCells = kAreaCells[static_cast<int>(stage)];
  rules.maxThreeShare = 0.25;
  return rules;
}

uint64_t LayoutSeed(Language language, uint64_t seed) {
  return seed * 4 + static_cast<uint64_t>(language);
}

std::optional<Crossword> MakeCrossword(const MakeOptions& o, const WordFind& words, const ClueLexicon& clues,
                                       MakeReport* report) {
  const auto start = std::chrono::steady_clock::now();
  MakeReport local;
  MakeReport& r = report ? *report : local;
  r = {};
  const Vec2i size = Crossword::sizes[static_cast<size_t>(o.stage)];
  const LayoutRules rules = LayoutRulesFor(o.stage);
  auto [ok, data] = words.TryGetWData(o.language);
  if (!ok) return std::nullopt;
  std::set<std::u16string> familiar;
  for (const auto& bucket : data->wordsMost)
    familiar.insert(bucket.begin(), bucket.end());
  FillOptions fill;
  fill.filter = {o.language, WordFilterType::noun, {0, 100}};
  const GateContext* gates = o.gates;
  // The drawing an answer may show: one the stage has not shown yet (a player meets each once a stage).
  auto picture = [&o, gates](const std::u16string& w) -> const PictureClue* {
    const PictureClue* p = o.pictures ? o.pictures->Find(w) : nullptr;
    if (p && gates && gates->others && !gates->others->PictureShownIn(o.stage, p->name).empty())
      return nullptr;
    return p;
  };
  // An answer the gates let in: not blocked, a word of the language, familiar enough for the stage, not
  // already used up by the catalogue.
  auto gateAnswer = [&](const std::u16string& w) {
    return !gates || (AnswerProblem(*gates->lists, o.stage, w).empty() &&
                      (!gates->others || gates->others->AnswerUses(w) < CatalogueTally::kMaxAnswerUses));
  };
  // A clue the gates let in for that answer, and not the same pair as in another crossword.
  auto gateClue = [&](const std::u16string& w, const ClueEntry& e) {
    if (!gates) return true;
    const std::string shown = Capitalised(e.text);
    return ClueProblem(*gates->lists, w, shown).empty() &&
           (!gates->others || !gates->others->PairUsed(w, shown));
  };
  fill.allowed = [&](const std::u16string& w) { return (clues.Has(w) || picture(w)) && gateAnswer(w); };
  // Familiar words first on Easy; and on every stage a picture no crossword of the stage has shown yet
  // (without the catalogue's tally: no crossword at all), so that the drawings spread over the catalogue.
  auto freshPicture = [&](const std::u16string& w) {
    return picture(w) && ((gates && gates->others) || words.UsedTimes(w, fill.filter) == 0);
  };
  fill.preferred = [&, easy = o.stage == Stage::Easy](const std::u16string& w) {
    return (easy && familiar.count(w) != 0) || freshPicture(w);
  };
  // The team's own clues are the trusted ones: their answers weigh ten times the others in the fill.
  auto team = [&](const std::u16string& w) {
    const auto* options = clues.Find(w);
    return options && std::any_of(options->begin(), options->end(),
                                  [&](const ClueEntry& e) { return e.source == "team" && gateClue(w, e); });
  };
  // A fresh picture answer weighs more again: about one drawing a crossword is the aim, and most clue
  // areas are square.
  fill.weight = [&](const std::u16string& w) {
    return (team(w) ? 10.0 : 1.0) * (freshPicture(w) ? 20.0 : 1.0);
  };
  fill.timeLimitSeconds = o.secondsPerLayout;
  // A picture keeps its proportions: it clues from a square area only (one cell, or two by two).
  auto square = [](Vec2i area) { return area.x == area.y; };
  // Whether an answer has a clue for an area: a picture for a square one, or a text that fits it. The
  // first half of the layouts asks for a fitting text, the rest (for a language with few clued words)
  // takes any text, and the tools report the ones too long. Remembered: the fill asks for every word.
  bool strict = static_cast<bool>(o.clueFits);
  std::map<std::tuple<std::u16string, int, int, bool>, bool> fitting;
  auto fitsTruly = [&](const ClueEntry& e, Vec2i area) {
    return !o.clueFits || o.clueFits(Capitalised(e.text), area);
  };
  auto fits = [&](const ClueEntry& e, Vec2i area) { return !strict || fitsTruly(e, area); };
  std::map<std::pair<std::u16string, std::string>, bool> gated;
  auto passes = [&](const std::u16string& w, const ClueEntry& e) {
    auto [it, fresh] = gated.try_emplace({w, e.text}, false);
    if (fresh) it->second = gateClue(w, e);
    return it->second;
  };
  fill.allowedIn = [&](const Slot& slot, const std::u16string& w) {
    auto [it, fresh] = fitting.try_emplace({w, slot.clueSize.x, slot.clueSize.y, strict}, false);
    if (fresh) {
      const auto* options = clues.Find(w);
      it->second = (picture(w) && square(slot.clueSize)) ||
                   (options && std::any_of(options->begin(), options->end(), [&](const ClueEntry& e) {
                      return fits(e, slot.clueSize) && passes(w, e);
                    }));
    }
    return it->second;
  };
  for (int i = 0; i < o.layouts; ++i) {
    ++r.layoutsTried;
    const uint64_t seed = o.seed * 1000 + static_cast<uint64_t>(i);
    std::optional<Layout> made;
    if (!o.layout) made = MakeLayout(size, LayoutSeed(o.language, seed), rules);
    const Layout* layout = o.layout ? o.layout : made ? &*made : nullptr;
    if (!layout || layout->size != size) continue;
    fill.seed = seed;
    // A shipped crossword has at most a quarter of its answers of three letters, and its stage's
    // fewest answers.
    if (gates && (std::count_if(layout->slots.begin(), layout->slots.end(),
                                [](const Slot& s) { return s.cells.size() == 3; }) *
                          4 >
                      static_cast<std::ptrdiff_t>(layout->slots.size()) ||
                  static_cast<int>(layout->slots.size()) < AnswerFloor(o.stage)))
      continue;
    // Without the gates, the second half of the layouts lets any clue do (the tools report the long ones).
    if (i == (o.layouts + 1) / 2 && !gates) strict = false;
    const auto answers = AutoFill(*layout, words, fill);
    if (!answers) continue;
    Crossword c;
    c.name = CrossId(o.language, o.stage, o.number).FileName();
    c.size = size;
    int pictures = 0;
    std::set<std::string> shown;
    for (size_t s = 0; s < answers->size(); ++s) {
      const Slot& slot = layout->slots[s];
      std::vector<Letter> letters;
      const std::u16string upper = Upper((*answers)[s]);
      for (size_t k = 0; k < slot.cells.size(); ++k)
        letters.emplace_back(slot.cells[k], upper[k]);
      const std::vector<ClueEntry>* texts = clues.Find((*answers)[s]);
      const PictureClue* p = picture((*answers)[s]);
      if (p && square(slot.clueSize) && (!texts || pictures < o.maxPictures)) {
        ++pictures;
        c.words.emplace_back(Question(slot.clue, slot.clueSize, Question::Type::Image, PictureContent(*p)),
                             std::move(letters));
        continue;
      }
      if (!texts) break;  // a picture-only answer off a square area: this layout does not do
      // The clues the gates let in, and not one this crossword shows already.
      std::vector<ClueEntry> options;
      for (const ClueEntry& e : *texts) {
        if (passes((*answers)[s], e) && !shown.count(LowerUtf8(e.text))) options.push_back(e);
      }
      if (options.empty()) break;
      // A team clue that fits its area goes before any other.
      std::vector<ClueEntry> trusted;
      for (const ClueEntry& e : options) {
        if (e.source == "team" && fitsTruly(e, slot.clueSize)) trusted.push_back(e);
      }
      if (!trusted.empty()) options = std::move(trusted);
      const ClueEntry* pick = &options[(seed + s) % options.size()];
      // A clue that fits its area (even where the fill let any clue do); in one cell, a few short lines,
      // the shortest longest word fits best.
      for (const ClueEntry& e : options) {
        const bool better = slot.clueSize == Vec2i{1, 1} && LongestWord(e.text) < LongestWord(pick->text);
        if (!fitsTruly(*pick, slot.clueSize) ? fitsTruly(e, slot.clueSize)
                                             : better && fitsTruly(e, slot.clueSize))
          pick = &e;
      }
      const ClueEntry& clue = *pick;
      if (gates && !fitsTruly(clue, slot.clueSize)) break;  // a clue cut off in play is never shipped
      shown.insert(LowerUtf8(clue.text));
      c.words.emplace_back(Question(slot.clue, slot.clueSize, Question::Type::Text, Capitalised(clue.text)),
                           std::move(letters));
    }
    if (c.words.size() != answers->size()) continue;
    if (gates && !CheckGates(c, *gates).empty()) continue;
    r.letterShare = layout->LetterShare();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return c;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return std::nullopt;
}

std::string CheckCrossword(const Crossword& crossword, const WordFind& words, const ClueLexicon& clues,
                           const LayoutRules* rules, const GateContext* gates, WordFilterType list) {
  std::ostringstream problems;
  Layout layout;
  layout.size = crossword.size;
  layout.clue.assign(static_cast<size_t>(crossword.size.x * crossword.size.y), 1);
  const auto id = CrossIdFromFileName(crossword.name);
  if (!id) problems << "the name " << crossword.name << " is not a crossword's name\n";
  std::set<std::u16string> nouns, seen;
  // A board not named yet is of the gates' language.
  const Language language = id                      ? id->Language
                            : gates && gates->lists ? gates->lists->language
                                                    : Language::NONE;
  if (auto [ok, data] = words.TryGetWData(language); ok) {
    for (const auto& bucket : data->GetWords(list))
      nouns.insert(bucket.begin(), bucket.end());
  }
  for (const Word& w : crossword.words) {
    Slot s;
    s.clue = w.question.position;
    s.clueSize = w.question.size;
    s.horizontal = w.letters.size() > 1 && w.letters[0].position.y == w.letters[1].position.y;
    std::u16string answer;
    for (const Letter& l : w.letters) {
      s.cells.push_back(l.position);
      answer += l.value;
      if (l.position.x >= 0 && l.position.y >= 0 && l.position.x < layout.size.x &&
          l.position.y < layout.size.y)
        layout.clue[static_cast<size_t>(l.position.y * layout.size.x + l.position.x)] = 0;
    }
    layout.slots.push_back(s);
    const std::u16string lower = Lower(answer);
    const std::string shown = text::Utf16ToUtf8(answer);
    if (!nouns.count(lower)) problems << shown << " is not in the word list\n";
    if (!seen.insert(lower).second) problems << shown << " is an answer twice\n";
    if (w.question.content.empty()) problems << shown << " has an empty clue\n";
    // A picture is its own clue; its credits name the answer, shown only in the credits.
    if (w.question.type == Question::Type::Image) {
      if (w.question.size.x != w.question.size.y)
        problems << "the picture of " << shown << " is in a clue area that is not square\n";
      continue;
    }
    if (!clues.Has(lower)) problems << shown << " has no clue in the lexicon\n";
    // An empty clue is named above; it gives nothing away.
    if (!w.question.content.empty() && ClueHoldsAnswer(lower, text::Utf8ToUtf16(w.question.content)))
      problems << "the clue \"" << w.question.content << "\" gives " << shown << " away\n";
  }
  problems << CheckLayout(layout, rules ? *rules : id ? LayoutRulesFor(id->Stage) : LayoutRules{});
  if (gates) problems << CheckGates(crossword, *gates);
  return problems.str();
}

}  // namespace strilka::Generator
