#pragma once

// Where a word of a content language may be broken across lines, from the hyphenation patterns Debian
// ships (hyphen-uk, hyphen-ru, hyphen-en-us).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/cross_id.h"

namespace strilka {

class Hyphenator {
 public:
  // Patterns are read from `folder` (by default /usr/share/hyphen) when first needed.
  explicit Hyphenator(std::string folder = "/usr/share/hyphen");
  ~Hyphenator();
  Hyphenator(const Hyphenator&) = delete;
  Hyphenator& operator=(const Hyphenator&) = delete;

  // The code-point counts after which `word` (UTF-8, one word, any case) may be broken; empty when the
  // language has no patterns here or the word has no such point.
  std::vector<size_t> BreakPoints(Language language, std::string_view word);
  // Whether patterns for the language could be read.
  bool Has(Language language);

 private:
  struct Dictionary;
  Dictionary* Load(Language language);
  std::string folder_;
  std::unique_ptr<Dictionary> dictionaries_[3];
  bool tried_[3] = {false, false, false};
};

}  // namespace strilka
