#pragma once

// Text helpers of the dictionary tools: case, the letter test, the sort order of a language, and a line
// reader that survives damaged files.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/cross_id.h"

namespace strilka::Generator {

// The wildcard of a pattern: a cell without a letter yet. It never occurs in a list.
struct GenData {
  static constexpr char16_t DOT = u'.';
};

char16_t LowerChar(char16_t c);
std::u16string Lower(std::u16string_view s);
std::u16string Upper(std::u16string_view s);
std::string LowerUtf8(std::string_view s);

// Letters only, apostrophes taken out: the word without them, or false when any other character is in it.
bool LetterTest(std::string_view word, std::string& out);

// Sorts by the language's alphabet (a native reader's order: Ґ after Г, Є after Е, І and Ї after И in
// Ukrainian; Ё with Е in Russian), then stably by length, shortest first.
void SortWords(std::vector<std::string>& words, Language language);

// Reads a text file line by line, "\n" or "\r\n", empty lines dropped. A line that is not UTF-8, holds a
// NUL byte or is longer than `maxLineBytes` is skipped and counted; such a line is never held whole.
struct LineStats {
  size_t lines = 0, bad = 0;
};
bool ReadLines(const std::string& path, size_t maxLineBytes,
               const std::function<void(std::string_view)>& onLine, LineStats& stats);
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace strilka::Generator
