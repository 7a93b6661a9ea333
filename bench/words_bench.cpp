// Pattern search over the largest base list: the whole-bucket scan, the letter index, and grep -x of
// the same pattern over the list file as a process of its own; and loading all three languages.
// Goals: the index 20× the scan with two or more letters fixed, 100× grep; loading under 0.5 s.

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
using Clock = std::chrono::steady_clock;

int main() {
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
  std::printf("%-7s %-6s %10s %10s %10s %9s %9s %8s\n", "letters", "fixed", "scan µs", "index µs", "grep µs",
              "scan/idx", "grep/idx", "found");
  for (size_t n : {5u, 8u, 12u}) {
    for (int fixed = 0; fixed <= 3; ++fixed) {
      const int patterns = 20;
      double scan = 0, index = 0, grep = 0;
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
        const std::string command =
            "LC_ALL=C.UTF-8 grep -c -i -x '" + text::Utf16ToUtf8(pattern) + "' '" + file + "' > /dev/null";
        auto g0 = Clock::now();
        if (std::system(command.c_str()) == -1) return 1;
        grep += bench::Seconds(Clock::now() - g0);
      }
      scan /= patterns, index /= patterns, grep /= patterns;
      std::printf("%-7zu %-6d %10.1f %10.1f %10.0f %8.0f× %8.0f× %8zu\n", n, fixed, scan * 1e6, index * 1e6,
                  grep * 1e6, scan / index, grep / index, found / patterns);
    }
  }
  std::printf(
      "\n(bucket sizes: 5 letters %zu, 8 letters %zu, 12 letters %zu words; found: words per pattern)\n",
      words[5].size(), words[8].size(), words[12].size());
  return 0;
}
