// An author's pattern file ("Generator/[P] 9x12.txt"): read, written back and read again, and each
// pattern turned into a layout of the board and checked, as `generate --pattern` does.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "model/crossword.h"
#include "tools/generator/crossword_maker.h"
#include "tools/generator/layout.h"
#include "tools/generator/pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace G = strilka::Generator;
  try {
    const auto patterns = G::ReadPatterns(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto again = G::ReadPatterns(G::WritePatterns(patterns));
    if (again.size() != patterns.size()) __builtin_trap();
    for (const G::Pattern& p : patterns) {
      std::string problems;
      if (auto layout = G::LayoutOf(p, strilka::Crossword::sizes[0], &problems))
        (void)G::CheckLayout(*layout, G::LayoutRulesFor(strilka::Stage::Easy));
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
