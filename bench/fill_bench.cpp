// Filling whole arrow-word boards: for each language and stage, 20 layouts of the stage's board (each
// language its own) filled from the clued nouns, the team's clues weighed ahead as the maker does, within
// 10 s each. Prints, for the first layout of each board, how many filled and how many the fill proved to
// have no fill from these words, with median and worst time to either answer; then the boards filled
// within 10 s when, as the maker does, a layout without a fill gives way to the next; and the peak memory
// of each language (its lists loaded and filled). Beside them the layouts the previous engine filled in
// 10 s on one core. Goal: every stage of every language 18 of 20 or more within 10 s; memory on UA well
// under 300 MB.
//
// `--seeds N` layouts a stage, `--threads N` attempts side by side (1: one core); other flags ignored.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "model/crossword.h"
#include "tools/generator/autofill.h"
#include "tools/generator/clues.h"
#include "tools/generator/crossword_maker.h"
#include "tools/generator/layout.h"

using namespace strilka;
using namespace strilka::Generator;
using Clock = std::chrono::steady_clock;

namespace {

// The process's peak resident memory in MB since the last reset.
double PeakMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  }
  return 0;
}

void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Filled of 20 within 10 s by the previous engine with the clued lists, one core (EN not measured).
const char* Reference(Language language, int stage) {
  static const char* ua[] = {"4/20", "1/20", "0/20", "1/20"};
  static const char* ru[] = {"11/20", "3/20", "2/20", "2/20"};
  if (language == Language::UA) return ua[stage];
  if (language == Language::RU) return ru[stage];
  return "-";
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 20, threads = 1;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--seeds") seeds = std::clamp(std::atoi(argv[i + 1]), 1, 1000);
    if (std::string_view(argv[i]) == "--threads") threads = std::clamp(std::atoi(argv[i + 1]), 1, 64);
  }
  std::printf("threads %d; reference: the previous engine, one core (UA list then 790-940 MB)\n", threads);
  std::printf("%-4s %-6s %7s %7s %7s %8s %8s %7s %9s | %8s %8s %8s   %s\n", "lang", "stage", "letters",
              "answers", "layout", "filled", "no fill", "median", "worst", "boards", "median", "worst",
              "(reference: filled)");
  std::printf("%-4s %-6s %7s %7s %7s %8s %8s %7s %9s | %8s %8s %8s\n", "", "", "", "", "ms", "", "proven",
              "s", "s", "in 10 s", "s", "s");
  for (Language language : {Language::UA, Language::EN, Language::RU}) {
    ResetPeak();
    WordFind find;
    find.folder = STRILKA_WORDS_DIR;
    find.Load(language);
    ClueLexicon clues;
    clues.Load(std::string(STRILKA_WORDS_DIR) + "/content-src/clues/" + std::string(LanguageName(language)) +
               ".tsv");
    auto team = [&clues](const std::u16string& w) {
      const auto* options = clues.Find(w);
      return options && std::any_of(options->begin(), options->end(),
                                    [](const ClueEntry& e) { return e.source == "team"; });
    };
    for (int stage = 0; stage < kStageCount; ++stage) {
      const Vec2i size = Crossword::sizes[static_cast<size_t>(stage)];
      std::vector<double> fills, layouts;
      int filled = 0, proven = 0;
      double share = 0;
      size_t answers = 0;
      std::vector<double> boards;  // seconds to a filled board, layouts tried in turn
      int boardsFilled = 0;
      for (int seed = 1; seed <= seeds; ++seed) {
        // As the maker does: a layout, its fill; a layout proven to have none gives way to the next.
        const auto board0 = Clock::now();
        bool boardFilled = false;
        for (int next = 0; !boardFilled && bench::Seconds(Clock::now() - board0) < 10; ++next) {
          const auto t0 = Clock::now();
          const auto layout =
              MakeLayout(size, LayoutSeed(language, static_cast<uint64_t>(seed * 1000 + next)),
                         LayoutRulesFor(static_cast<Stage>(stage)));
          if (next == 0) layouts.push_back(bench::Seconds(Clock::now() - t0) * 1000);
          if (!layout) continue;
          FillOptions options;
          options.filter = {language, WordFilterType::noun, {0, 100}};
          options.seed = static_cast<uint64_t>(seed);
          options.allowed = [&clues](const std::u16string& w) { return clues.Has(w); };
          options.weight = [&team](const std::u16string& w) { return team(w) ? 10.0 : 1.0; };
          options.threads = threads;
          options.timeLimitSeconds = std::max(0.0, 10 - bench::Seconds(Clock::now() - board0));
          FillStats stats;
          boardFilled = AutoFill(*layout, find, options, &stats).has_value();
          if (next > 0) continue;
          share += layout->LetterShare();
          answers += layout->slots.size();
          filled += boardFilled ? 1 : 0;
          proven += stats.proven ? 1 : 0;
          fills.push_back(stats.seconds);
        }
        boardsFilled += boardFilled ? 1 : 0;
        boards.push_back(boardFilled ? bench::Seconds(Clock::now() - board0) : 10);
      }
      std::sort(boards.begin(), boards.end());
      std::sort(fills.begin(), fills.end());
      std::sort(layouts.begin(), layouts.end());
      std::printf(
          "%-4s %-6s %6.0f%% %7.0f %7.0f %5d/%-2d %5d/%-2d %7.2f %9.2f | %5d/%-2d %8.2f %8.2f   (%s)\n",
          std::string(LanguageName(language)).c_str(),
          std::string(StageName(static_cast<Stage>(stage))).c_str(), share * 100 / seeds,
          static_cast<double>(answers) / seeds, layouts[layouts.size() / 2], filled, seeds, proven, seeds,
          fills.empty() ? 0 : fills[fills.size() / 2], fills.empty() ? 0 : fills.back(), boardsFilled, seeds,
          boards[boards.size() / 2], boards.back(), Reference(language, stage));
      std::fflush(stdout);
    }
    std::printf("%-4s peak memory %.0f MB\n", std::string(LanguageName(language)).c_str(), PeakMb());
  }
  return 0;
}
