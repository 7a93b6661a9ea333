#pragma once

// The dictionary side of the generator: per-language word lists by length, pattern queries filtered by
// list kind and by how often a word is already an answer, and an index that answers them without a scan.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/cross_id.h"
#include "platform/base/types.h"
#include "tools/generator/word_text.h"

namespace strilka::Generator {

enum class WordFilterType : uint8_t { all = 0, noun = 1, most = 2 };

struct WordFilter {
  Language language = Language::UA;
  WordFilterType type = WordFilterType::all;
  // Accepted use counts, both ends included; a y of 100 or more switches the filter off.
  Vec2i wasUsed{0, 100};
  friend bool operator==(const WordFilter&, const WordFilter&) = default;
};

using Buckets = std::vector<std::vector<std::u16string>>;  // entry n: the words of length n, file order

// Per length, position and lower-case letter, the set of words that have it there: a pattern's words are
// the intersection of its fixed letters' sets, in the list's order.
class PatternIndex {
 public:
  void Build(const Buckets& buckets);
  // Indices into bucket `lowered.size()` of the words matching, ascending.
  void Match(std::u16string_view lowered, std::vector<uint32_t>& out) const;

 private:
  struct Length {
    size_t count = 0;
    std::vector<std::unordered_map<char16_t, std::vector<uint64_t>>> positions;
  };
  std::vector<Length> lengths_;
};

class WordFind {
 public:
  struct WData {
    Buckets wordsAll, wordsNoun, wordsMost;
    std::vector<std::unordered_map<std::u16string, int>> wordsUses;
    std::array<PatternIndex, 3> index;  // by WordFilterType
    bool loaded = false;
    const Buckets& GetWords(WordFilterType type) const;
  };

  int maxWordLength = 16;
  bool loadOnAwake = true;
  // Where "WordFinder/words_<LANG>_<kind>.txt" lie; empty: the content root.
  std::string folder;
  // Search through the index; off, the whole bucket is scanned (the same words, in the same order).
  bool useIndex = true;
  WData wDataUA, wDataEN, wDataRU;
  std::vector<std::u16string> result;
  // One line per damaged list file, also written to the debug log.
  std::vector<std::string> warnings;

  void Awake();
  void RefreshWordData();
  void LoadWordSet(Language language, WData& data);
  // Loads one language into its own data (UA, EN or RU; others load nothing).
  void Load(Language language);
  // That data, to read or to update (the use counts); none for another language.
  WData* Data(Language language);

  // The matching words; the list returned is `result`, refilled by every call.
  const std::vector<std::u16string>& Select(std::u16string_view pattern, const WordFilter& filter);
  // The same into a list of the caller's (safe from several threads once loaded).
  void SelectInto(std::u16string_view pattern, const WordFilter& filter, std::vector<std::u16string>& out,
                  bool indexed) const;
  int UsedTimes(std::u16string_view word, const WordFilter& filter) const;
  std::pair<bool, const WData*> TryGetWData(Language language) const;

  // "WordFinder/words_UA_base.txt"
  static std::string FileName(Language language, std::string_view kind) {
    return "WordFinder/words_" + std::string(LanguageName(language)) + "_" + std::string(kind) + ".txt";
  }

 private:
  WData empty_;
};

}  // namespace strilka::Generator
