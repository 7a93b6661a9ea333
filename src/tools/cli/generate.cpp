/*
 * Makes board layouts, fills them with words and builds whole crosswords, in three commands that
 * each go one step further. A stage gives the board size and the layout rules, and a seed makes
 * the layout; the fill takes words from the lists loaded into a WordFind. The whole crossword adds
 * a clue lexicon, pictures and gates, and is checked once more before it is written. Layouts can
 * be saved as named patterns in a file per board size, and the last command can take one from
 * there in place of a made layout.
 */
#include "tools/cli/generate.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "model/cross_id.h"
#include "model/crossword.h"
#include "model/loader.h"
#include "platform/base/text.h"
#include "platform/services/files.h"
#include "tools/cli/maker.h"
#include "tools/cli/words.h"
#include "tools/generator/autofill.h"
#include "tools/generator/crossword_maker.h"
#include "tools/generator/gates.h"
#include "tools/generator/layout.h"
#include "tools/generator/pattern.h"
#include "tools/generator/word_text.h"

namespace strilka::cli {

using namespace Generator;

const char* const kGenerateLayoutHelp =
    "usage: strilka-tools generate layout --stage Easy|Normal|Hard|Extra [--seed S] [--count N]\n"
    "                                     [--save-pattern NAME [--override] [--patterns FILE]]\n"
    "\n"
    "Makes arrow-word layouts of the stage's board and draws them ('#' a clue, '.' a letter) with their\n"
    "share of letters and their answers. The same seed gives the same layout. --save-pattern adds the\n"
    "layout (one: --count 1) to the board size's pattern file (default: Generator/[P] WxH.txt under the\n"
    "data folder's Content/), replacing a pattern of that name only with --override.\n";

const char* const kGenerateFillHelp =
    "usage: strilka-tools generate fill --lang UA|EN|RU --stage STAGE [--seed S] [--kind base|noun|most]\n"
    "                                   [--lists DIR] [--threads N]\n"
    "\n"
    "Makes a layout of the stage's board and fills every answer from the word list (default: nouns), the\n"
    "least used words first; prints the filled board and the answers. --threads N: attempts side by side\n"
    "(0: one per core; 1, the default, fills the same for a seed).\n";

const char* const kGenerateHelp =
    "usage: strilka-tools generate --lang UA|EN|RU --stage STAGE --number N [--seed S] -o FILE.bytes\n"
    "                              [--pattern NAME [--patterns FILE]] [--lists DIR] [--clues FILE.tsv]\n"
    "\n"
    "Makes a whole crossword: a layout of the stage's board, filled with nouns that the clue lexicon\n"
    "(default: content-src/clues/<LANG>.tsv) has clues for, and a clue for every answer, all through the\n"
    "gates that bucket check applies (blocked words, shared roots, the language's words, familiar words\n"
    "on Easy and Normal, clues that fit their cells, repeats within the crossword). The file is\n"
    "named as the bucket wants it (LANG_Stage_N.bytes). With --pattern, the layout is the author's\n"
    "pattern of that name from the board size's pattern file. Prints what it made; exits 1 when no\n"
    "layout could be filled.\n";

namespace {

Stage ParseStage(const Args& a) {
  return StageOption(a.Required("--stage"));
}

// The default depends on the board size, so patterns for boards of different sizes do not meet in
// one file unless --patterns names it.
std::string PatternPath(const Args& a, Vec2i size) {
  return a.Value("--patterns")
      .value_or(Loader::FullPath(Loader::PathType::Root, Loader::PatternType::txt, PatternFileKey(size)));
}

// The patterns of a file; none when it does not exist yet.
std::vector<Pattern> LoadPatterns(const std::string& path) {
  // An empty list, not an error, so that the first saved pattern can start the file. A lookup by
  // name then simply finds nothing.
  if (!std::filesystem::exists(path)) return {};
  try {
    return ReadPatterns(files::ReadText(path));
  } catch (const std::runtime_error& e) {
    // Puts the path before the reader's message, which is made from the text alone.
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace

// Makes count layouts from consecutive seeds. A seed without a layout is reported and the rest
// still run, but the exit code is then 1.
int GenerateLayout(const Args& a, std::ostream& out) {
  a.ExpectPositionals(0, "strilka-tools generate layout --stage STAGE [--seed S] [--count N]");
  const Stage stage = ParseStage(a);
  // The upper limit leaves room for the additions below: 1073741824 plus 999 still fits a 32-bit
  // int.
  const int seed = ParseInt(a.Value("--seed").value_or("1"), "--seed", 0, 1 << 30);
  const int count = ParseInt(a.Value("--count").value_or("1"), "--count", 1, 1000);
  // The stage's numeric value is the index into the table of board sizes, so the two must keep the
  // same order.
  const Vec2i size = Crossword::sizes[static_cast<size_t>(stage)];
  const auto saveAs = a.Value("--save-pattern");
  // Several layouts under one name would replace each other, so saving demands a single one, and
  // the name must not be empty.
  if (saveAs && (saveAs->empty() || count != 1))
    throw UsageError("--save-pattern takes a name and one layout (--count 1)");
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // Each layout has a seed of its own: "--seed 5 --count 3" uses 5, 6 and 7, and any of them can
    // be made again alone with that seed.
    const auto layout = MakeLayout(size, static_cast<uint64_t>(seed + i), LayoutRulesFor(stage));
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
    // Adding 0.5 before the cut to a whole number rounds the share: 0.626 becomes 63.1 and is
    // printed as 63.
    out << "seed " << seed + i << ": " << static_cast<int>(layout->LetterShare() * 100 + 0.5)
        << " % letters, " << layout->slots.size() << " answers (" << two << " of two letters), "
        << static_cast<int>(ms) << " ms\n"
        << DrawLayout(*layout);
    if (saveAs) {
      const std::string path = PatternPath(a, size);
      // The whole file is read, changed in memory and written back, so the other patterns are
      // kept.
      std::vector<Pattern> patterns = LoadPatterns(path);
      Pattern made = PatternOf(*layout, *saveAs);
      auto same =
          std::find_if(patterns.begin(), patterns.end(), [&](const Pattern& p) { return p.Name == *saveAs; });
      if (same != patterns.end()) {
        if (!a.Flag("--override"))
          throw std::runtime_error(path + " already has a pattern named " + *saveAs +
                                   " (--override replaces it)");
        // Replaces the words only; the pattern keeps its name and its place in the file.
        same->words = std::move(made.words);
      } else {
        patterns.push_back(std::move(made));
      }
      // The folder may not exist yet when the first pattern is saved.
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      files::WriteAtomic(path, WritePatterns(patterns));
      out << "pattern " << *saveAs << " saved to " << path << "\n";
    }
  }
  return failed ? 1 : 0;
}

// Makes one layout and tries to fill it; unlike the whole-crossword command, it does not go on to
// another layout. The seed serves both the layout and the fill.
int GenerateFill(const Args& a, std::ostream& out, std::ostream& err) {
  a.ExpectPositionals(0, "strilka-tools generate fill --lang L --stage STAGE [--seed S] [--threads N]");
  const Stage stage = ParseStage(a);
  FillOptions options;
  options.filter.language = LanguageOption(a);
  options.filter.type = KindOption(a, "noun");
  const int seed = ParseInt(a.Value("--seed").value_or("1"), "--seed", 0, 1 << 30);
  options.seed = static_cast<uint64_t>(seed);
  // Attempts side by side, the first fill found winning; 1 (the default) fills the same for a seed.
  options.threads = ParseInt(a.Value("--threads").value_or("1"), "--threads", 0, 64);
  WordFind find;
  LoadLists(a, find, options.filter.language);
  const Vec2i size = Crossword::sizes[static_cast<size_t>(stage)];
  const auto layout = MakeLayout(size, options.seed, LayoutRulesFor(stage));
  if (!layout) {
    err << "error: no layout found for seed " << seed << "\n";
    return 1;
  }
  FillStats stats;
  const auto answers = AutoFill(*layout, find, options, &stats);
  // Printed before the result is looked at, so the layout can be seen even when no fill was found.
  out << DrawLayout(*layout);
  if (!answers) {
    err << "error: no fill found in " << stats.attempts << " attempts, " << stats.nodes << " steps, "
        << static_cast<int>(stats.seconds * 1000) << " ms\n";
    return 1;
  }
  // One string per cell, row by row, starting as a clue mark; cells that no answer covers keep it.
  // Strings are used instead of single characters because Upper and the UTF-8 conversion work on
  // strings.
  std::vector<std::u16string> board(static_cast<size_t>(size.x * size.y), std::u16string(u"#"));
  for (size_t s = 0; s < layout->slots.size(); ++s) {
    for (size_t k = 0; k < layout->slots[s].cells.size(); ++k) {
      const Vec2i p = layout->slots[s].cells[k];
      // Answer s belongs to slot s, and its letter k to the slot's cell k. A cell shared by two
      // answers is written once for each. On a board 9 wide, (2, 3) is index 29.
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
  // Each answer is listed with the position of its clue cell, x before y, counted from 0.
  for (size_t s = 0; s < answers->size(); ++s)
    out << "(" << layout->slots[s].clue.x << "," << layout->slots[s].clue.y << ") "
        << text::Utf16ToUtf8((*answers)[s]) << "\n";
  out << stats.attempts << " attempts, " << stats.nodes << " steps, "
      << static_cast<int>(stats.seconds * 1000) << " ms\n";
  return 0;
}

// Collects everything MakeOne needs, makes the crossword, checks it and writes it last, so no file
// is written when making or checking fails. The options hold pointers to objects local to this
// function, which must therefore stay in place until the last check is done.
int Generate(const Args& a, std::ostream& out, std::ostream& err) {
  a.ExpectPositionals(0, "strilka-tools generate --lang L --stage STAGE --number N -o FILE.bytes");
  MakeOptions o;
  // The text is kept beside the parsed language because it names the default clue file: "EN" leads
  // to "EN.tsv".
  const std::string lang = a.Required("--lang");
  o.language = LanguageOption(lang);
  o.stage = ParseStage(a);
  o.number = ParseInt(a.Required("--number"), "--number", 0, 9999);
  o.seed = static_cast<uint64_t>(ParseInt(a.Value("--seed").value_or("1"), "--seed", 0, 1 << 30));
  const std::string outPath = a.Required("-o");
  WordFind find;
  LoadLists(a, find, o.language);
  ClueLexicon clues;
  clues.Load(
      a.Value("--clues").value_or(std::string(STRILKA_WORDS_DIR) + "/content-src/clues/" + lang + ".tsv"));
  // An author's pattern in place of generated layouts: it is checked before any filling.
  std::optional<Layout> pattern;
  if (const auto name = a.Value("--pattern")) {
    const Vec2i size = Crossword::sizes[static_cast<size_t>(o.stage)];
    const std::string path = PatternPath(a, size);
    const std::vector<Pattern> patterns = LoadPatterns(path);
    const Pattern* p = FindPattern(patterns, *name);
    if (!p) throw std::runtime_error(path + " has no pattern named " + *name);
    std::string problems;
    // Gives nothing when the pattern cannot be used, with the reasons in problems.
    pattern = LayoutOf(*p, size, &problems);
    if (!pattern) throw std::runtime_error("the pattern " + *name + " is not a layout to fill:\n" + problems);
    o.layout = &*pattern;
  }
  const PictureLexicon pictures = LoadPictures(o.language);
  o.pictures = &pictures;
  ClueFitter fitter(o.language, o.stage);
  // The gates of a shipped crossword; the repeats across the catalogue are catalogue build's.
  const GateLists lists = LoadGateLists(o.language, STRILKA_WORDS_DIR);
  GateContext gates;
  gates.lists = &lists;
  gates.pictures = &pictures;
  // The fitter is captured by reference and so must outlive the gates. The same one is given to
  // MakeOne, so both judge clues by the same measure.
  gates.clueFits = [&fitter](const std::string& clue, Vec2i area) { return fitter(clue, area); };
  o.gates = &gates;
  const Made made = MakeOne(o, find, clues, fitter);
  const MakeReport& report = made.report;
  const auto& crossword = made.crossword;
  if (!crossword) {
    err << "error: no layout of " << report.layoutsTried << " could be filled ("
        << static_cast<int>(report.seconds) << " s)\n";
    return 1;
  }
  // An author's pattern is checked by rules taken from the pattern itself. Without a pattern the
  // empty rules are not used: a null pointer is passed in their place.
  const LayoutRules authorRules = pattern ? AuthorRules(*pattern) : LayoutRules{};
  // The finished crossword is checked with the same lists and gates it was made with. An empty
  // text means that nothing was found; otherwise the problems are printed and no file is written.
  const std::string problems =
      CheckCrossword(*crossword, find, clues, pattern ? &authorRules : nullptr, &gates);
  if (!problems.empty()) {
    err << "error: the crossword made breaks its rules:\n" << problems;
    return 1;
  }
  // Unlike broken rules, these clues do not keep the file from being written.
  for (const std::string& clue : made.unfit)
    err << "warning: the clue \"" << clue << "\" is too long for its cell at the smallest readable size\n";
  WriteCrossword(*crossword, outPath, pictures);
  out << crossword->name << ": " << crossword->words.size() << " answers, "
      << static_cast<int>(report.letterShare * 100 + 0.5) << " % letters, " << report.layoutsTried
      << " layouts tried, " << static_cast<int>(report.seconds * 1000) << " ms\n";
  for (const Word& w : crossword->words)
    out << "  " << text::Utf16ToUtf8(w.Value()) << " — " << w.question.content << "\n";
  return 0;
}

}  // namespace strilka::cli
