#include "tools/generator/word_text.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/base/text.h"

namespace strilka::Generator {

bool LetterTest(std::string_view word, std::string& out) {
  out.clear();
  for (int32_t i = 0; i < static_cast<int32_t>(word.size());) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(word.data(), i, static_cast<int32_t>(word.size()), c);
    if (c == '\'') continue;
    if (c < 0 || !u_isalpha(c)) return false;
    out.append(word.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
  }
  return true;
}

void SortWords(std::vector<std::string>& words, Language language) {
  const char* locale = language == Language::UA ? "uk" : language == Language::RU ? "ru" : "en";
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale), status));
  if (U_FAILURE(status)) throw std::runtime_error(std::string("no collation for ") + locale);
  // Sort keys once per word: comparing keys is a byte comparison.
  struct Keyed {
    std::string key;
    std::string word;
    size_t length;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(words.size());
  for (std::string& w : words) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(w);
    std::string key(static_cast<size_t>(collator->getSortKey(u, nullptr, 0)), '\0');
    collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    keyed.push_back({std::move(key), std::move(w), static_cast<size_t>(u.length())});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.length < b.length; });
  for (size_t i = 0; i < keyed.size(); ++i)
    words[i] = std::move(keyed[i].word);
}

bool ReadLines(const std::string& path, size_t maxLineBytes,
               const std::function<void(std::string_view)>& onLine, LineStats& stats) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool tooLong = false;
  auto finish = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (tooLong) {
      ++stats.lines;
      ++stats.bad;
    } else if (!line.empty()) {
      ++stats.lines;
      if (line.find('\0') != std::string::npos || text::FirstInvalidUtf8(line) != std::string::npos)
        ++stats.bad;
      else
        onLine(line);
    }
    line.clear();
    tooLong = false;
  };
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    size_t at = 0;
    while (at < got) {
      const char* nl = static_cast<const char*>(std::memchr(buffer.data() + at, '\n', got - at));
      const size_t end = nl ? static_cast<size_t>(nl - buffer.data()) : got;
      if (!tooLong) {
        if (line.size() + (end - at) > maxLineBytes + 1) {  // + 1 for a "\r"
          tooLong = true;
          line.clear();
        } else {
          line.append(buffer.data() + at, end - at);
        }
      }
      at = end;
      if (nl) {
        finish();
        ++at;
      }
    }
  }
  if (!line.empty() || tooLong) finish();
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) out.emplace_back(line);
    at = nl + 1;
  }
  return out;
}

}  // namespace strilka::Generator
