// Filling whole arrow-word boards: for each stage's board and its layout rules, 20 seeds of layout and
// fill from the clued nouns of each language; median and worst fill time and the share filled. Goal: an Extra
// board filled in under 1 s median, every attempt filled or given up within 10 s.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

int main(int argc, char** argv) {
  // `--seeds N`; every other argument (the flags the other benchmarks take) is ignored.
  int seeds = 20;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--seeds") seeds = std::clamp(std::atoi(argv[i + 1]), 1, 1000);
  }
  WordFind find;
  find.folder = STRILKA_WORDS_DIR;
  find.RefreshWordData();
  std::printf("%-4s %-6s %9s %11s %11s %11s %8s %8s\n", "lang", "stage", "letters", "layout ms",
              "fill med ms", "fill max ms", "filled", "answers");
  for (Language language : {Language::UA, Language::EN, Language::RU}) {
    ClueLexicon clues;
    clues.Load(std::string(STRILKA_WORDS_DIR) + "/content-src/clues/" + std::string(LanguageName(language)) +
               ".tsv");
    for (int stage = 0; stage < kStageCount; ++stage) {
      const Vec2i size = Crossword::sizes[static_cast<size_t>(stage)];
      std::vector<double> fills, layouts;
      int filled = 0;
      double share = 0;
      size_t answers = 0;
      for (int seed = 1; seed <= seeds; ++seed) {
        const auto t0 = Clock::now();
        const auto layout =
            MakeLayout(size, static_cast<uint64_t>(seed), LayoutRulesFor(static_cast<Stage>(stage)));
        layouts.push_back(bench::Seconds(Clock::now() - t0) * 1000);
        if (!layout) continue;
        share += layout->LetterShare();
        answers += layout->slots.size();
        FillOptions options;
        options.filter = {language, WordFilterType::noun, {0, 100}};
        options.seed = static_cast<uint64_t>(seed);
        options.allowed = [&clues](const std::u16string& w) { return clues.Has(w); };
        FillStats stats;
        filled += AutoFill(*layout, find, options, &stats) ? 1 : 0;
        fills.push_back(stats.seconds * 1000);
      }
      std::sort(fills.begin(), fills.end());
      std::sort(layouts.begin(), layouts.end());
      std::printf("%-4s %-6s %8.0f%% %11.0f %11.0f %11.0f %5d/%-2d %8.0f\n",
                  std::string(LanguageName(language)).c_str(),
                  std::string(StageName(static_cast<Stage>(stage))).c_str(), share * 100 / seeds,
                  layouts[layouts.size() / 2], fills.empty() ? 0 : fills[fills.size() / 2],
                  fills.empty() ? 0 : fills.back(), filled, seeds, static_cast<double>(answers) / seeds);
      std::fflush(stdout);
    }
  }
  return 0;
}
