#include "tools/cli/generate.h"

#include <chrono>

#include "model/converter.h"
#include "model/crossword.h"
#include "platform/base/text.h"
#include "platform/services/files.h"
#include "tools/generator/autofill.h"
#include "tools/generator/crossword_maker.h"
#include "tools/generator/layout.h"

namespace strilka::cli {

using namespace Generator;

const char* const kGenerateLayoutHelp =
    "usage: strilka-tools generate layout --stage Easy|Normal|Hard|Extra [--seed S] [--count N]\n"
    "\n"
    "Makes arrow-word layouts of the stage's board and draws them ('#' a clue, '.' a letter) with their\n"
    "share of letters and their answers. The same seed gives the same layout.\n";

const char* const kGenerateFillHelp =
    "usage: strilka-tools generate fill --lang UA|EN|RU --stage STAGE [--seed S] [--kind base|noun|most]\n"
    "                                   [--lists DIR]\n"
    "\n"
    "Makes a layout of the stage's board and fills every answer from the word list (default: nouns), the\n"
    "least used words first; prints the filled board and the answers.\n";

const char* const kGenerateHelp =
    "usage: strilka-tools generate --lang UA|EN|RU --stage STAGE --number N [--seed S] -o FILE.bytes\n"
    "                              [--lists DIR] [--clues FILE.tsv]\n"
    "\n"
    "Makes a whole crossword: a layout of the stage's board, filled with nouns that the clue lexicon\n"
    "(default: content-src/clues/<LANG>.tsv) has clues for, and a clue for every answer. The file is\n"
    "named as the bucket wants it (LANG_Stage_N.bytes). Prints what it made; exits 1 when no layout\n"
    "could be filled.\n";

namespace {

Stage ParseStage(const Args& a) {
  const std::string s = a.Required("--stage");
  for (Stage st : {Stage::Easy, Stage::Normal, Stage::Hard, Stage::Extra}) {
    if (s == StageName(st)) return st;
  }
  throw UsageError("--stage must be Easy, Normal, Hard or Extra");
}

}  // namespace

int GenerateLayout(const Args& a, std::ostream& out) {
  a.ExpectPositionals(0, "strilka-tools generate layout --stage STAGE [--seed S] [--count N]");
  const Stage stage = ParseStage(a);
  const int seed = ParseInt(a.Value("--seed").value_or("1"), "--seed", 0, 1 << 30);
  const int count = ParseInt(a.Value("--count").value_or("1"), "--count", 1, 1000);
  const Vec2i size = Crossword::sizes[static_cast<size_t>(stage)];
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto layout = MakeLayout(size, static_cast<uint64_t>(seed + i));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!layout) {
      out << "seed " << seed + i << ": no layout found (" << static_cast<int>(ms) << " ms)\n";
      ++failed;
      continue;
    }
    int two = 0;
    for (const Slot& s : layout->slots)
      two += s.cells.size() == 2;
    out << "seed " << seed + i << ": " << static_cast<int>(layout->LetterShare() * 100 + 0.5)
        << " % letters, " << layout->slots.size() << " answers (" << two << " of two letters), "
        << static_cast<int>(ms) << " ms\n"
        << DrawLayout(*layout);
  }
  return failed ? 1 : 0;
}

int GenerateFill(const Args& a, std::ostream& out, std::ostream& err) {
  a.ExpectPositionals(0, "strilka-tools generate fill --lang L --stage STAGE [--seed S]");
  const Stage stage = ParseStage(a);
  const std::string lang = a.Required("--lang");
  FillOptions options;
  options.filter.language = lang == "UA"   ? Language::UA
                            : lang == "EN" ? Language::EN
                            : lang == "RU" ? Language::RU
                                           : throw UsageError("--lang must be UA, EN or RU");
  const std::string kind = a.Value("--kind").value_or("noun");
  options.filter.type = kind == "base"   ? WordFilterType::all
                        : kind == "noun" ? WordFilterType::noun
                        : kind == "most" ? WordFilterType::most
                                         : throw UsageError("--kind must be base, noun or most");
  const int seed = ParseInt(a.Value("--seed").value_or("1"), "--seed", 0, 1 << 30);
  options.seed = static_cast<uint64_t>(seed);
  WordFind find;
  find.folder = a.Value("--lists").value_or(STRILKA_WORDS_DIR);
  find.LoadWordSet(options.filter.language, options.filter.language == Language::UA   ? find.wDataUA
                                            : options.filter.language == Language::EN ? find.wDataEN
                                                                                      : find.wDataRU);
  const Vec2i size = Crossword::sizes[static_cast<size_t>(stage)];
  const auto layout = MakeLayout(size, options.seed);
  if (!layout) {
    err << "error: no layout found for seed " << seed << "\n";
    return 1;
  }
  FillStats stats;
  const auto answers = AutoFill(*layout, find, options, &stats);
  out << DrawLayout(*layout);
  if (!answers) {
    err << "error: no fill found in " << stats.attempts << " attempts, " << stats.nodes << " steps, "
        << static_cast<int>(stats.seconds * 1000) << " ms\n";
    return 1;
  }
  std::vector<std::u16string> board(static_cast<size_t>(size.x * size.y), std::u16string(u"#"));
  for (size_t s = 0; s < layout->slots.size(); ++s) {
    for (size_t k = 0; k < layout->slots[s].cells.size(); ++k) {
      const Vec2i p = layout->slots[s].cells[k];
      board[static_cast<size_t>(p.y * size.x + p.x)] = Upper(std::u16string(1, (*answers)[s][k]));
    }
  }
  out << "\n";
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x)
      out << text::Utf16ToUtf8(board[static_cast<size_t>(y * size.x + x)]);
    out << "\n";
  }
  out << "\n";
  for (size_t s = 0; s < answers->size(); ++s)
    out << "(" << layout->slots[s].clue.x << "," << layout->slots[s].clue.y << ") "
        << text::Utf16ToUtf8((*answers)[s]) << "\n";
  out << stats.attempts << " attempts, " << stats.nodes << " steps, "
      << static_cast<int>(stats.seconds * 1000) << " ms\n";
  return 0;
}

int Generate(const Args& a, std::ostream& out, std::ostream& err) {
  a.ExpectPositionals(0, "strilka-tools generate --lang L --stage STAGE --number N -o FILE.bytes");
  MakeOptions o;
  const std::string lang = a.Required("--lang");
  const auto language = ParseLanguage(lang);
  if (!language || *language == Language::NONE) throw UsageError("--lang must be UA, EN or RU");
  o.language = *language;
  o.stage = ParseStage(a);
  o.number = ParseInt(a.Required("--number"), "--number", 0, 9999);
  o.seed = static_cast<uint64_t>(ParseInt(a.Value("--seed").value_or("1"), "--seed", 0, 1 << 30));
  const std::string outPath = a.Required("-o");
  WordFind find;
  find.folder = a.Value("--lists").value_or(STRILKA_WORDS_DIR);
  find.LoadWordSet(o.language, o.language == Language::UA   ? find.wDataUA
                               : o.language == Language::EN ? find.wDataEN
                                                            : find.wDataRU);
  ClueLexicon clues;
  clues.Load(
      a.Value("--clues").value_or(std::string(STRILKA_WORDS_DIR) + "/content-src/clues/" + lang + ".tsv"));
  MakeReport report;
  const auto crossword = MakeCrossword(o, find, clues, &report);
  if (!crossword) {
    err << "error: no layout of " << report.layoutsTried << " could be filled ("
        << static_cast<int>(report.seconds) << " s)\n";
    return 1;
  }
  const std::string problems = CheckCrossword(*crossword, find, clues);
  if (!problems.empty()) {
    err << "error: the crossword made breaks its rules:\n" << problems;
    return 1;
  }
  Cross cross;
  cross.version = 1;
  cross.text = {Converter::ToJson(*crossword)};
  files::WriteAtomic(outPath, Converter::ToBytes(cross));
  out << crossword->name << ": " << crossword->words.size() << " answers, "
      << static_cast<int>(report.letterShare * 100 + 0.5) << " % letters, " << report.layoutsTried
      << " layouts tried, " << static_cast<int>(report.seconds * 1000) << " ms\n";
  for (const Word& w : crossword->words)
    out << "  " << text::Utf16ToUtf8(w.Value()) << " — " << w.question.content << "\n";
  return 0;
}

}  // namespace strilka::cli
