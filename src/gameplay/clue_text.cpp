#include "gameplay/clue_text.h"

#include <algorithm>

namespace strilka {
namespace {

// The byte offset of the n-th code point of a UTF-8 word.
size_t ByteOf(const std::string& word, size_t codePoints) {
  size_t seen = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    if ((static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) {
      if (seen == codePoints) return i;
      ++seen;
    }
  }
  return word.size();
}

std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t at = s.find(by, start);
    out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

}  // namespace

std::string BreakToWidth(const std::string& text, float width,
                         const std::function<float(const std::string&)>& measure,
                         const std::function<std::vector<size_t>(std::string_view)>& points) {
  std::vector<std::string> lines;
  for (const std::string& given : Split(text, '\n')) {
    std::string line;
    for (const std::string& raw : Split(given, ' ')) {
      if (raw.empty()) continue;
      std::string candidate = line.empty() ? raw : line + " " + raw;
      if (measure(candidate) <= width) {
        line = candidate;
        continue;
      }
      if (measure(raw) <= width) {  // fits a line of its own
        if (!line.empty()) lines.push_back(line);
        line = raw;
        continue;
      }
      // Wider than a line: broken at the last point whose piece fits, first on what is left of this line.
      std::string word = raw;
      std::vector<size_t> at = points(word);
      size_t used = 0;  // code points of the word already placed
      while (measure(word) > width) {
        const std::string lead = line.empty() ? "" : line + " ";
        size_t best = 0;
        for (size_t p : at) {
          if (p <= used) continue;
          size_t from = ByteOf(raw, used), to = ByteOf(raw, p);
          if (measure(lead + raw.substr(from, to - from) + "-") <= width) best = p;
        }
        if (best == 0) {
          if (!line.empty()) {  // try again at the start of a line of its own
            lines.push_back(line);
            line.clear();
            continue;
          }
          break;  // no point fits: the word stays as it is
        }
        size_t from = ByteOf(raw, used), to = ByteOf(raw, best);
        lines.push_back(lead + raw.substr(from, to - from) + "-");
        line.clear();
        used = best;
        word = raw.substr(to);
      }
      line = line.empty() ? word : line + " " + word;
    }
    lines.push_back(line);
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i)
    out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace strilka
