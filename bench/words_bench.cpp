// Pattern search over the largest base list. In this process: the whole-bucket scan against the letter
// index (goal: the index 20× the scan with two or more letters fixed) and the loading of all three
// languages (goal under 0.5 s). As processes, what a user runs: `strilka-tools words find PATTERN --lang
// UA` against `grep -x -i PATTERN` over the same list file, started in turn (A B / B A) after a warm-up
// run of each (goal: ours faster than grep).
// usage: words_bench   (flags are ignored)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/base/text.h"
#include "tools/generator/word_find.h"

using namespace strilka;
using namespace strilka::Generator;

int main() {
  using bench::Clock;
  WordFind find;
  find.folder = STRILKA_WORDS_DIR;
  const auto loadStart = Clock::now();
  find.RefreshWordData();
  const double load = bench::Seconds(Clock::now() - loadStart);
  size_t total = 0;
  for (const auto* d : {&find.wDataUA, &find.wDataEN, &find.wDataRU})
    for (const auto& b : d->wordsAll)
      total += b.size();
  std::printf(
      "loading UA, EN and RU (4 lists each, %zu base words, indexes built): %.0f ms (goal < 500 ms)\n\n",
      total, load * 1000);

  const std::string file = std::string(STRILKA_WORDS_DIR) + "/WordFinder/words_UA_base.txt";
  const Buckets& words = find.wDataUA.wordsAll;
  const WordFilter filter{Language::UA, WordFilterType::all, {0, 100}};
  std::mt19937 random(11);
  std::printf("%-7s %-6s %10s %10s %9s %8s\n", "letters", "fixed", "scan µs", "index µs", "scan/idx",
              "found");
  std::vector<std::string> processPatterns;
  for (size_t n : {5u, 8u, 12u}) {
    for (int fixed = 0; fixed <= 3; ++fixed) {
      const int patterns = 20;
      double scan = 0, index = 0;
      size_t found = 0;
      for (int k = 0; k < patterns; ++k) {
        const std::u16string& sample = words[n][random() % words[n].size()];
        std::u16string pattern(n, GenData::DOT);
        std::vector<size_t> positions(n);
        for (size_t p = 0; p < n; ++p)
          positions[p] = p;
        std::shuffle(positions.begin(), positions.end(), random);
        for (int f = 0; f < fixed; ++f)
          pattern[positions[static_cast<size_t>(f)]] = sample[positions[static_cast<size_t>(f)]];
        std::vector<std::u16string> a, b;
        const int reps = 20;
        auto t0 = Clock::now();
        for (int r = 0; r < reps; ++r)
          find.SelectInto(pattern, filter, a, false);
        auto t1 = Clock::now();
        for (int r = 0; r < reps; ++r)
          find.SelectInto(pattern, filter, b, true);
        auto t2 = Clock::now();
        if (a != b) {
          std::printf("the index and the scan disagree on %s\n", text::Utf16ToUtf8(pattern).c_str());
          return 1;
        }
        scan += bench::Seconds(t1 - t0) / reps;
        index += bench::Seconds(t2 - t1) / reps;
        found += a.size();
        if (fixed == 2 && k < 7) processPatterns.push_back(text::Utf16ToUtf8(pattern));
      }
      scan /= patterns, index /= patterns;
      std::printf("%-7zu %-6d %10.1f %10.1f %8.0f× %8zu\n", n, fixed, scan * 1e6, index * 1e6, scan / index,
                  found / patterns);
    }
  }
  std::printf(
      "\n(bucket sizes: 5 letters %zu, 8 letters %zu, 12 letters %zu words; found: words per pattern)\n",
      words[5].size(), words[8].size(), words[12].size());

  // grep's dot is any one character as ours is; both read the same UTF-8 list.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  std::printf("\nreference: grep -x -i PATTERN over %s as a process (%zu patterns, 2 letters fixed)\n\n",
              file.c_str(), processPatterns.size());
  bench::Header();
  std::vector<double> ours, reference, ratios;
  for (const std::string& pattern : processPatterns) {
    const std::vector<std::string> tools = {STRILKA_TOOLS, "words", "find",    pattern,
                                            "--lang",      "UA",    "--lists", STRILKA_WORDS_DIR};
    const std::vector<std::string> grep = {"grep", "-x", "-i", pattern, file};
    bench::ProcessSeconds(tools);
    bench::ProcessSeconds(grep);
    const bench::Paired p = bench::Alternate(
        4, [&] { return bench::ProcessSeconds(tools); }, [&] { return bench::ProcessSeconds(grep); });
    if (p.ours <= 0 || p.reference <= 0) {
      std::printf("a process failed on %s\n", pattern.c_str());
      return 1;
    }
    ours.push_back(p.ours * 1e3);
    reference.push_back(p.reference * 1e3);
    ratios.push_back(p.ratio);
  }
  bench::Row("words find as a process (median pattern)", bench::Median(ours), bench::Median(reference), "ms",
             bench::Median(ratios), "> 1×");
  const size_t worst = static_cast<size_t>(std::min_element(ratios.begin(), ratios.end()) - ratios.begin());
  bench::Row("  worst: " + processPatterns[worst], ours[worst], reference[worst], "ms", ratios[worst], "");
  return 0;
}
